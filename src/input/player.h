#pragma once

// The playback engine over plain values: one run of a macro (countdown, passes, release of
// everything it held), the pauses between actions and the dispatch of one action to the
// injection layer. The agent claims the run and owns the task; this part only plays.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/timers.h"
#include "timeline/timeline.h"

namespace input {

struct RunSettings {
    std::int64_t repeat = 1;     // passes when not continuous
    std::int64_t countdown = 0;  // seconds before the first pass, not scaled by speed
    bool continuous = false;     // passes until stopped
    double speed = 1.0;          // every pause of the macro is divided by it
    // Human pacing: each pause moves by up to this many ms either way, each pointer position by
    // up to this many pixels on each axis; 0 replays exactly.
    std::int64_t jitterMs = 0;
    std::int64_t jitterPx = 0;
    // The person's own key or mouse move stops the run (the agent watches its hooks for it).
    bool stopOnInput = false;
};

// The ranges of the pacing settings.
inline constexpr std::int64_t kMaxJitterMs = 1000;
inline constexpr std::int64_t kMaxJitterPx = 50;

// The pause between two passes of a continuous run, whatever the speed.
inline constexpr std::int64_t kPassGapMs = 30;
// How much lateness of earlier pauses later ones may make up (see Pacer).
inline constexpr std::chrono::milliseconds kMaxCatchUp{50};

// The button an event names ("left", "right", "middle"); nothing for any other name, which
// validation keeps out of every macro.
std::optional<platform::Button> buttonNamed(std::string_view button);

// A pause of the macro at `speed`, truncated toward zero to whole milliseconds.
std::int64_t scaledPause(std::int64_t ms, double speed);

// Performs one action through the injection layer; "wait" and unknown types send nothing.
[[nodiscard]] base::Status playEvent(platform::Input& input, const timeline::Event& event);

// The pauses of one run. Each pause is relative to the end of the action before it, so the time
// spent sending input adds to the run's length; but a timer that wakes late does not make the
// whole run late: each pause ends at the previous pause's planned end, plus the time the actions
// since took to send (measured around the sending itself, see `send`), plus its own length.
// Whatever else passes between two pauses (the engine's own few microseconds per action, a
// scheduler's stall) is taken off the next pause, so that a long macro does not fall behind by
// that much per action. A pause that comes to nothing starts no timer. Lateness beyond
// kMaxCatchUp (a machine that stalled) is not made up, so that a hiccup never turns into a burst
// of actions.
class Pacer {
public:
    using Clock = platform::PauseClock;

    explicit Pacer(
        platform::PauseTimer& timer,
        std::function<Clock::time_point()> now = [] { return Clock::now(); })
        : timer_(timer), now_(std::move(now)) {}

    // waitContext: true when the whole pause passed, false when the stop signal was raised
    // (before or during it).
    bool wait(std::int64_t ms);

    // The pauses' clock.
    Clock::time_point now() const { return now_(); }

    // Sends input between two pauses: `send` returns a base::Status, and the time it takes
    // counts as sending time.
    template <class Send>
    base::Status send(Send&& send) {
        const auto began = now_();
        base::Status sent = std::forward<Send>(send)();
        sending_ += now_() - began;
        return sent;
    }

private:
    platform::PauseTimer& timer_;
    std::function<Clock::time_point()> now_;
    std::optional<Clock::time_point> plannedEnd_;  // where the previous pause was meant to end
    Clock::duration sending_{};                    // time spent sending since then
};

// The keys and buttons a run pressed and has not released yet.
class HeldInput {
public:
    // Follows a successfully played action: key_down/mouse_down add, key_up/mouse_up remove.
    // Clicks and hotkeys release what they press.
    void track(const timeline::Event& event);
    // Releases everything held, each independently; failures are ignored.
    void release(platform::Input& input);
    bool empty() const { return keys_.empty() && buttons_.empty(); }

private:
    std::set<std::int64_t> keys_;
    std::set<std::string> buttons_;
};

// The random variation of a run's pauses and pointer positions. A pause moves by a uniform
// whole number of ms in ±jitterMs, but never by more than its own length: the range stays
// symmetric, so the mean pause is the written one and a run never drifts, and no pause goes
// below zero. A position moves by a uniform whole number of pixels in ±jitterPx on each axis and
// stays inside the virtual screen; a button's release gets the offset of its press, so that a
// press and release never turn into a drag. With both at 0 it changes nothing and draws nothing.
class Jitter {
public:
    // `screen` only counts when jitterPx is above 0.
    Jitter(const RunSettings& settings, platform::ScreenRect screen, std::uint64_t seed);

    bool active() const { return ms_ > 0 || px_ > 0; }
    // A pause of the run (already divided by the speed), varied.
    std::int64_t pause(std::int64_t ms);
    // `event` with its position varied, for the actions that place the pointer; any other action
    // as it is. The answer lives until the next call.
    const timeline::Event& place(const timeline::Event& event);

private:
    struct Offset {
        std::int64_t dx = 0;
        std::int64_t dy = 0;
    };
    Offset draw();

    std::int64_t ms_;
    std::int64_t px_;
    platform::ScreenRect screen_;
    std::mt19937_64 random_;
    std::map<std::string, Offset, std::less<>> pressed_;  // by button, until its release
    timeline::Event placed_;
};

// A seed from the system's random source, for the jitter of one run.
std::uint64_t systemSeed();
// How often a colour wait looks at its point: the next action follows within this of the colour
// coming (or going).
inline constexpr std::chrono::milliseconds kColorSamplePeriod{10};

// How a colour wait ended when it did not fail.
enum class ColorWaitEnd { Matched, Stopped };

// The wait of the "wait_color" action `event`, at 1-based `position` in its macro: reads the
// point now and then every kColorSamplePeriod (on `timer`, so a stop ends the wait at once) until
// it shows the colour within the tolerance ("shown") or no longer does ("gone"). The time-out,
// event.ms from the start of the wait, is not scaled by the speed: a slow program is as slow at
// any speed. At the time-out, or when the screen cannot be read, fails with a text that names
// the position.
[[nodiscard]] base::Result<ColorWaitEnd> waitForColor(
    platform::Screen* screen, platform::PauseTimer& timer, const timeline::Event& event,
    std::size_t position, const std::function<platform::PauseClock::time_point()>& now);

// One whole run over `events`: countdown, passes while repeatmode::shouldRun, the release at
// the end of each pass and, on every way out, of whatever is still held. Ends early when the
// timer's stop signal is raised. Returns the failure of an action that could not be played
// (which ends the run), else none. Colour waits read `screen`; without one they fail.
[[nodiscard]] base::Status playRun(platform::Input& input, platform::PauseTimer& timer,
                                   const RunSettings& settings, const timeline::Timeline& events,
                                   Pacer& pacer, platform::Screen* screen = nullptr);
// The same with the run's jitter given (tests hand in a seeded one); the overload above makes
// one from the settings, seeded by systemSeed.
[[nodiscard]] base::Status playRun(platform::Input& input, platform::PauseTimer& timer,
                                   const RunSettings& settings, const timeline::Timeline& events,
                                   Pacer& pacer, Jitter& jitter,
                                   platform::Screen* screen = nullptr);

}  // namespace input
