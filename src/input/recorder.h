#pragma once

// Recording: the hooks' records become actions of the working macro. The hook procedures only
// stamp and queue (input/hook_thread.h); what a record stands for is `recordedAction`, and the
// rule that keeps or drops an action and times it by its stamp is
// `addEvent`, all over plain values, so that they run the same on the simulated desktop.

#include <chrono>
#include <cstdint>
#include <functional>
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

// What a recording could not see or keep, each with a count; kept after the recording ends
// until the next one begins.
struct RecordingWarnings {
    // Elevated windows that came to the foreground: the system keeps their input from our hooks.
    std::uint64_t elevatedTarget = 0;
    // Hook records the full queue dropped.
    std::uint64_t inputDropped = 0;
    // Presses and wheel turns no macro stores: the X buttons, the horizontal wheel, keys 0 and
    // 255.
    std::uint64_t notRecordable = 0;
    // Times the hooks were put in again while recording: input may be lost while they are out.
    std::uint64_t hooksReinstalled = 0;
    bool operator==(const RecordingWarnings&) const = default;
};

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
    RecordingWarnings warnings;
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

// The same, while the recording goes on, for each held key and button whose release `comesUp`
// (a "key_up" or "mouse_up") is true for: the last press first, no pause, buttons at the last
// point seen. Its room was kept when it went down.
void releaseHeld(timeline::Timeline& events, RecordingClock& clock,
                 const std::function<bool(const timeline::Event& release)>& comesUp);

// The macro action of what a hook saw: key presses and releases (Alt combinations included),
// moves, left/right/middle buttons and the vertical wheel, of real input; nothing for injected
// input, F7, F8, key codes outside 1-254, which no macro can store (a key's press and release are
// dropped alike), text units, the X buttons and the horizontal wheel. Mouse actions are at the
// point the hook saw.
std::optional<timeline::Event> recordedAction(const platform::Seen& seen);

// Whether what a hook saw is real input the person made that no macro can store, and counts as
// one: a press of an X button, a turn of the horizontal wheel, a press of key 0 or 255. Their
// releases are not counted again.
bool notRecordable(const platform::Seen& seen);

// The press of a held key or button, as the system's key state is asked about it, for its
// release as the recording keeps it ("key_up" or "mouse_up").
std::optional<platform::Action> pressOf(const timeline::Event& release);

}  // namespace input
