#pragma once

// The simulated desktop's global hotkeys. A registration belongs to the thread that made it;
// when the simulated user presses a registered key, WM_HOTKEY goes to that thread's queue, as
// Windows does for hotkeys registered without a window. Another process may hold a key, and then
// nobody else can register it.

#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/sim/sim_journal.h"
#include "platform/sim/sim_message_queue.h"

namespace platform::sim {

// The system's message for ERROR_HOTKEY_ALREADY_REGISTERED (1409).
inline constexpr std::string_view kHotkeyAlreadyRegistered = "Hot key is already registered.";

class SimHotkeys final : public Hotkeys {
public:
    // WM_HOTKEY is posted through `messages`, whose thread ids the registrations carry.
    explicit SimHotkeys(SimMessageQueue& messages) : messages_(messages) {}

    base::Status registerHotKey(std::int32_t id, std::uint32_t modifiers,
                                std::uint32_t virtualKey) override;
    bool unregisterHotKey(std::int32_t id) override;

    struct Registration {
        std::uint32_t thread = 0;
        std::int32_t id = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t virtualKey = 0;
        bool operator==(const Registration&) const = default;
    };

    // One call that reached the system, successful or not.
    struct Call {
        bool registering = false;  // RegisterHotKey, else UnregisterHotKey
        std::uint32_t thread = 0;
        std::int32_t id = 0;
        std::uint32_t modifiers = 0;   // 0 for UnregisterHotKey
        std::uint32_t virtualKey = 0;  // 0 for UnregisterHotKey
        bool operator==(const Call&) const = default;
    };

    // ---- set-up by tests
    // Another program holds the key with these modifiers (MOD_NOREPEAT aside).
    void holdInOtherProcess(std::uint32_t modifiers, std::uint32_t virtualKey);
    void releaseInOtherProcess(std::uint32_t modifiers, std::uint32_t virtualKey);

    // The user presses a key, or the keyboard repeats it while it is held down. Returns true when
    // a WM_HOTKEY was posted to a registering thread of this process.
    bool keyDown(std::uint32_t virtualKey, std::uint32_t modifiers = 0);
    void keyUp(std::uint32_t virtualKey);

    // ---- what the system saw
    std::vector<Registration> registrations() const;
    // The most recent Journal::kLimit calls, oldest first.
    std::vector<Call> calls() const;

private:
    mutable std::mutex lock_;
    SimMessageQueue& messages_;
    std::vector<Registration> registrations_;
    Journal<Call> calls_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere_;  // (modifiers, key)
    std::set<std::uint32_t> keysDown_;
};

}  // namespace platform::sim
