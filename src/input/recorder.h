#pragma once

// Recording: the hooks' records become actions of the working macro. The hook procedures only
// stamp and queue (input/hook_thread.h); what a record stands for is `keyboardAction` and
// `mouseAction`, and the rule that keeps or drops an action and times it by its stamp is
// `addEvent`, all over plain values, so that they run the same on the simulated desktop.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/hooks.h"
#include "timeline/timeline.h"

namespace input {

using RecordClock = std::chrono::steady_clock;

// Mouse moves closer together than this are dropped: about 28 moves a second are kept.
inline constexpr std::chrono::milliseconds kMoveInterval{35};
// The longest pause an action records; a longer idle stretch is cut to it.
inline constexpr std::int64_t kMaxRecordedPauseMs = 600000;

// The recorder's timing, guarded by the same lock as the working macro.
struct RecordingClock {
    // Reference for the next action's pause: the claim of the recording, then every append.
    RecordClock::time_point lastEventAt{};
    // The last kept move; nothing before the first, so that the first move is always kept.
    std::optional<RecordClock::time_point> lastMoveAt;
};

// A new recording starts at `now`.
void startRecordingClock(RecordingClock& clock, RecordClock::time_point now);

// Appends `action`, which happened at `now`, to `events` with the time since the previous
// action as its pause, unless the macro is full or the action is a move too close to the last
// kept one. Call while recording, with the lock that guards both `events` and `clock` held.
// True when appended.
bool addEvent(timeline::Timeline& events, RecordingClock& clock, const timeline::Event& action,
              RecordClock::time_point now);

// The action a keyboard hook record stands for: key presses and releases (Alt combinations
// included) of real input; nothing for injected input, F7 and F8.
std::optional<timeline::Event> keyboardAction(const platform::KeyboardHookRecord& record);
// The action a mouse hook record stands for: moves, left/right/middle buttons and the vertical
// wheel of real input, at the hook's point; nothing for injected input, the X buttons and the
// horizontal wheel.
std::optional<timeline::Event> mouseAction(const platform::MouseHookRecord& record);

}  // namespace input
