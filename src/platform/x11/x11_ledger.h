#pragma once

// What the agent itself sent through XTest, so that the recording can tell it apart. On X, a
// person's input may come through XTest too (remote desktops, input sharing, xdotool), so "came
// from the XTEST device" does not mean "ours". Each raw event from the XTEST device is matched
// against what the agent sent, in order, within a short window; a match is ours, everything else
// is the person's.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform::x11 {

class InjectionLedger {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind : std::uint8_t { Key, Button, Motion };

    // How long a sent event waits for its raw event. The server answers in microseconds; the
    // margin is for a loaded machine, short enough that a person's event rarely finds a stale
    // entry of the same kind and key.
    static constexpr std::chrono::milliseconds kWindow{1000};
    // Past this many unmatched entries the oldest go (an agent sending faster than the server
    // answers), so the ledger never grows without end.
    static constexpr std::size_t kLimit = 4096;

    // Called just before the event goes to the server, so that its raw event always finds it.
    void sent(Kind kind, std::uint32_t detail, bool press, Clock::time_point now);
    // True when a raw event from the XTEST device is one the agent sent: the oldest unexpired
    // entry of the same kind, detail (keycode or button; 0 for motion) and direction is taken.
    // Entries older than the window are dropped on the way.
    bool claim(Kind kind, std::uint32_t detail, bool press, Clock::time_point now);
    // Drops every entry: what was sent while no raw events were selected never gets its raw
    // event, and would otherwise take a person's same key for the agent's for a while.
    void forget();
    std::size_t pending() const;

    // While a grabbed hotkey is held, X hands the whole keyboard to the grab: what the agent
    // types meanwhile reaches the agent and not the program (F7 starting a run with no
    // countdown). The desktop says when such a press starts and ends; the input side waits
    // before a key until it has ended, or until `limit` after the press.
    void hotkeyHeld(bool held, Clock::time_point at);
    void waitHotkeyReleased(std::chrono::milliseconds limit);

private:
    struct Entry {
        Kind kind;
        std::uint32_t detail;
        bool press;
        Clock::time_point at;
    };
    mutable std::mutex lock_;
    std::deque<Entry> entries_;
    std::mutex holdLock_;
    std::condition_variable holdEnded_;
    bool held_ = false;
    Clock::time_point heldSince_{};
};

}  // namespace platform::x11
