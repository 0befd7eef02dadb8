#pragma once

// The failsafe of a run: the person's own key or mouse move takes control back. The hooks see
// the agent's input as well as the person's, and the system's injected flag cannot tell them
// apart (remote desktops and accessibility tools inject too), so a key counts as ours only by
// the agent's own mark on what it sent (platform::Seen::ours), and a move by where the agent
// put the cursor: a move that lands near a point the agent placed it at lately is the echo of
// that placement.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/input_events.h"

namespace input {

// How far from the agent's placement the pointer may be before a move is the person's.
inline constexpr std::int32_t kPersonMoveSlack = 8;
// How long a placement's echo may take to come back from the hooks. Placements older than this
// no longer excuse a move, except the last one, where the cursor stays until the next.
inline constexpr std::chrono::milliseconds kPlacementEcho{500};
// The stop key has its own reason: its press is not the person's input here.
inline constexpr std::uint32_t kStopKeyCode = 0x77;  // VK_F8

class PersonInputWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Starts watching (or stops, with false) and forgets earlier placements.
    void arm(bool armed);
    bool armed() const;
    // The virtual screen, to which the system clamps every placement.
    void useScreen(platform::ScreenRect screen);
    // The agent is about to put the cursor at (x, y).
    void placed(std::int32_t x, std::int32_t y, Clock::time_point now = Clock::now());
    // True, once per arming, for the first input of the person while armed: a key press without
    // the agent's mark, or a move more than kPersonMoveSlack pixels (on either axis) from every
    // recent placement. Before the agent has placed the cursor at all, the first move seen is
    // where the person's pointer rests.
    bool personal(const platform::Seen& seen, Clock::time_point now = Clock::now());

private:
    struct Placement {
        std::int32_t x = 0;
        std::int32_t y = 0;
        Clock::time_point at{};
    };
    bool nearPlacement(std::int32_t x, std::int32_t y, Clock::time_point now) const;

    mutable std::mutex lock_;
    bool armed_ = false;
    bool fired_ = false;
    platform::ScreenRect screen_;
    std::deque<Placement> placements_;  // oldest first
};

}  // namespace input
