#pragma once

// The simulated desktop's thread message queues. Plain C++ with no Linux in it, so the tests of
// the Windows build use it as well.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

// A queue per thread, like Windows: a thread has one once it asked for it (or posted a
// message to itself), and a post to a thread without one fails.
class SimMessageQueue final : public MessageQueue {
public:
    std::uint32_t currentThreadId() override;
    void createQueue() override;
    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override;
    bool getMessage(Message& out) override;
    void dispatchMessage(const Message& message) override;

    // The most recent accepted posts (at most kJournalLimit), in order, for tests. An agent that
    // runs for days posts without end; the journal must not grow with it.
    static constexpr std::size_t kJournalLimit = 4096;
    std::vector<std::pair<std::uint32_t, Message>> posted() const;
    void clearPosted();

    // ---- set-up by tests
    // Called on the posting thread after every accepted post, once the message is queued and the
    // queue's lock is free again, so that it may post in turn: a test reacts to a post at once,
    // as the thread that owns the queue would later.
    using PostObserver = std::function<void(std::uint32_t threadId, const Message& message)>;
    void observePosts(PostObserver observer);
    // Called on the posting thread before a post is queued, with no lock held. True keeps the
    // message out of the queue for now (the post still succeeds): the test queues it later with
    // `deliver`, as though the posting thread had been slow to post. A test chooses the order in
    // which the posts of several threads reach the queue this way.
    using PostDelay = std::function<bool(std::uint32_t threadId, const Message& message)>;
    void delayPosts(PostDelay delay);
    // Queues a post that `delayPosts` kept back, as the post itself would have; false when the
    // thread has no queue.
    bool deliver(std::uint32_t threadId, const Message& message);
    // Receives what dispatchMessage is given, in place of the window procedures the simulated
    // desktop does not have; it runs on the dispatching thread.
    using Dispatcher = std::function<void(const Message& message)>;
    void setDispatcher(Dispatcher dispatcher);

private:
    struct Queue {
        std::deque<Message> messages;
        std::condition_variable ready;
    };

    mutable std::mutex lock_;
    std::map<std::uint32_t, std::shared_ptr<Queue>> queues_;
    std::deque<std::pair<std::uint32_t, Message>> posted_;
    PostObserver observer_;
    PostDelay delay_;
    Dispatcher dispatcher_;
};

}  // namespace platform::sim
