#pragma once

// Recording: the hooks' records become actions of the working macro. The hook procedures only
// stamp and queue (input/hook_thread.h); what a record stands for is `recordedAction`, and the
// rule that keeps or drops an action and times it by its stamp is
// `addEvent`, all over plain values, so that they run the same on the simulated desktop.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/hooks.h"
#include "timeline/timeline.h"

namespace input {

using RecordClock = std::chrono::steady_clock;

// Mouse moves closer together than this are dropped: about 28 moves a second are kept.
inline constexpr std::chrono::milliseconds kMoveInterval{35};
// The longest pause an action records; a longer idle stretch is cut to it.
inline constexpr std::int64_t kMaxRecordedPauseMs = 600000;

// The recorder's timing and what the recording holds down, guarded by the same lock as the
// working macro.
struct RecordingClock {
    // Reference for the next action's pause: the claim of the recording, then every append.
    RecordClock::time_point lastEventAt{};
    // The last kept move; nothing before the first, so that the first move is always kept.
    std::optional<RecordClock::time_point> lastMoveAt;
    // The release of every key and button the recording saw go down and not come up, in the
    // order they went down. A recording can end while keys are held (F8 pressed with Shift, the
    // secure desktop of Win+L swallowing the key-ups); its end appends these, so that playing it
    // never leaves a key down.
    std::vector<timeline::Event> pendingReleases;
    // Where the pointer was last seen: a button still held is released there.
    std::int64_t lastX = 0;
    std::int64_t lastY = 0;
};

// A new recording starts at `now`.
void startRecordingClock(RecordingClock& clock, RecordClock::time_point now);

// Appends `action`, which happened at `now`, to `events` with the time since the previous
// action as its pause, unless the macro is full or the action is a move too close to the last
// kept one. Call while recording, with the lock that guards both `events` and `clock` held.
// True when appended.
//
// What is appended always passes timeline::validate: a wheel turn beyond the largest stored
// amount (a high-resolution wheel) becomes several scroll actions of the same total, and a
// point is held within the coordinate range. Room is kept for the release of everything held:
// a press that would leave no room for its own release is dropped like any action past the cap.
bool addEvent(timeline::Timeline& events, RecordingClock& clock, const timeline::Event& action,
              RecordClock::time_point now);

// The end of a recording, however it ends: appends the release of every key and button still
// held (no pause before them; buttons at the last point seen) and forgets them.
void closeRecording(timeline::Timeline& events, RecordingClock& clock);

// The macro action of what a hook saw: key presses and releases (Alt combinations included),
// moves, left/right/middle buttons and the vertical wheel, of real input; nothing for injected
// input, F7, F8, key codes outside 1-254, which no macro can store (a key's press and release are
// dropped alike), text units, the X buttons and the horizontal wheel. Mouse actions are at the
// point the hook saw.
std::optional<timeline::Event> recordedAction(const platform::Seen& seen);

}  // namespace input
