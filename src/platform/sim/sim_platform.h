#pragma once

// The simulated desktop of the Linux build. Tests build these directly to look inside.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimSystem final : public System {
public:
    base::Status randomBytes(std::span<std::uint8_t> out) override;
    Sha256Digest sha256(std::string_view data) override;
    base::Result<std::string> ownExePath() override;
    std::optional<std::string> environment(std::string_view name) override;
};

// A queue per thread, like Windows: a thread has one once it asked for it (or posted a
// message to itself), and a post to a thread without one fails.
class SimMessageQueue final : public MessageQueue {
public:
    static constexpr std::uint32_t kQuit = 0x0012;  // WM_QUIT

    std::uint32_t currentThreadId() override;
    void createQueue() override;
    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override;
    bool getMessage(Message& out) override;
    void dispatchMessage(const Message& message) override;

    // Every accepted post, in order, for tests.
    std::vector<std::pair<std::uint32_t, Message>> posted() const;

private:
    struct Queue {
        std::deque<Message> messages;
        std::condition_variable ready;
    };

    mutable std::mutex lock_;
    std::map<std::uint32_t, std::shared_ptr<Queue>> queues_;
    std::vector<std::pair<std::uint32_t, Message>> posted_;
};

}  // namespace platform::sim
