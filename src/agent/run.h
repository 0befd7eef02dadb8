#pragma once

// The run: what the agent is busy with (its mode), the start in flight between its claim and
// the UI thread's answer, a playback winding down, and the last failure the status reply shows.
// One lock guards it all, so that "the agent is free" and what is done because of it happen in
// one step. The run is the outermost lock of the agent: the working macro and the settings are
// changed inside it, never the other way round (neither knows the run).

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/platform.h"

namespace agent {

// Notifications to the UI thread (UiTasks::post). Other tasks never touch hooks, hotkeys or
// windows; they post one of these, or a task (kMsgRunTask), and the UI thread acts on it.
// kMsgStopInput and kMsgRefreshIndicator carry the identity of the run they are about in wParam
// (0: none): the UI thread takes down only what that run set up.
inline constexpr std::uint32_t kMsgStopInput = platform::kWmApp + 0x12;
inline constexpr std::uint32_t kMsgQuit = platform::kWmApp + 0x14;
inline constexpr std::uint32_t kMsgRefreshIndicator = platform::kWmApp + 0x16;
inline constexpr std::uint32_t kMsgArmStartHotkey = platform::kWmApp + 0x17;
inline constexpr std::uint32_t kMsgDisarmStartHotkey = platform::kWmApp + 0x18;
// From the hook thread's watch: the session was locked, or, with wParam kSecureDesktopSwitch, the
// secure desktop took the input.
inline constexpr std::uint32_t kMsgDesktopLocked = platform::kWmApp + 0x19;
inline constexpr std::uintptr_t kSecureDesktopSwitch = 1;
// From the hook thread: a re-install could not put the recording's hooks back (lastError says
// why); the recording ends, saved.
inline constexpr std::uint32_t kMsgHooksLost = platform::kWmApp + 0x1A;
// From the hook thread's key filter: the open overlay's key (Enter, Escape or F8, in wParam),
// taken while another program may have the foreground.
inline constexpr std::uint32_t kMsgOverlayKey = platform::kWmApp + 0x1C;

// What the agent is busy with. A text only where it is written to JSON (modeName).
enum class Mode { Idle, Recording, Playing, Overlay };

// "idle", "recording", "playing" or "overlay".
std::string_view modeName(Mode mode);

// Why a run ended: by itself, at the editor's stop, by F8, by the person's own input, with the
// last editor tab, with the desktop's lock, or because something failed.
enum class StopReason { End, Api, StopHotkey, PersonInput, LastTabClosed, DesktopLocked, Error };

// "end", "api", "stopHotkey", "personInput", "lastTabClosed", "desktopLocked" or "error".
std::string_view stopReasonName(StopReason reason);

// The last end of a run: its reason and when it came (milliseconds since 1970).
struct LastStop {
    StopReason reason = StopReason::End;
    std::int64_t atUnixMs = 0;
    bool operator==(const LastStop&) const = default;
};

class Run {
public:
    // What a start may do in its claim, while the run's lock is held: look whether the agent is
    // free, and set up its own part of the run. Lives only for the claim.
    class Claim {
    public:
        bool free() const { return run_.freeLocked(); }
        void clearError() { run_.lastError_.clear(); }
        // A playback: `cancel` stops its timer (called by a stop), and it keeps the agent busy
        // until its task has released what it holds (endPlayback).
        void beginPlayback(std::function<void()> cancel, bool continuous);

    private:
        friend class Run;
        explicit Claim(Run& run) : run_(run) {}
        Run& run_;
    };

    // What a stop ended.
    struct Stopped {
        Mode ending = Mode::Idle;  // the mode in force, or the one a start was setting up
        // That run's identity (its start's), or 0 when nothing ran: the UI thread takes down
        // what this run set up and nothing of a later one.
        std::uint64_t run = 0;
    };

    // The fields of the status reply that belong to the run, copied in one step.
    struct Status {
        bool autoStart = false;
        bool continuous = false;
        std::string lastError;
        Mode mode = Mode::Idle;
    };

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The agent may start work or replace the working macro: idle, no playback winding down,
    // no start in flight.
    bool free() const;
    Mode mode() const;
    // The mode in force, or the one a start in flight is about to enter.
    Mode indicatedMode() const;
    Status status() const;
    // Runs `work` while the agent is free, in the same locked step as the check; false, and
    // nothing run, otherwise. `work` may change the macro or the settings, nothing else.
    bool whileFree(const std::function<void()>& work) const;
    // Runs `read` in one locked step with the run, for a reply that must not see the run and
    // the macro from two different moments.
    void inOneStep(const std::function<void(const Status&)>& read) const;

    // A start: `claim` runs with the lock held and refuses or sets up its part; then the start
    // is in flight under an identity of its own, returned here.
    base::Result<std::uint64_t> claim(Mode mode, const std::function<base::Status(Claim&)>& claim);
    // The start `id` is still in flight: no stop and no requester that gave up has forgotten it.
    bool inFlight(std::uint64_t id) const;
    // The start `id` enters its mode, unless a stop or a requester that gave up has forgotten
    // it. False then, and nothing changed.
    bool enter(std::uint64_t id);
    // The start `id`, if still in flight, is forgotten; the agent is free again. The mode it
    // was about to enter, if it was still in flight.
    std::optional<Mode> forget(std::uint64_t id);

    // The one way a run ends from outside: the start in flight is forgotten, a playback's timer
    // is cancelled, the mode is idle. `whileStopping` runs in the same locked step (the macro
    // closes its recording there, so that nothing recorded slips in after the stop). A
    // playback stays busy until its task calls endPlayback.
    // A stop of something that runs or starts is kept as the last stop, with `reason`.
    Stopped stop(StopReason reason, std::int64_t atUnixMs,
                 const std::function<void()>& whileStopping);
    // The playback task has released what it held: the agent is free again. A playback that
    // nothing stopped ended by itself, for `reason` (the end, or an error). The identity of
    // that playback's run, whose indicator and F8 the UI thread may now take down.
    std::uint64_t endPlayback(StopReason reason, std::int64_t atUnixMs);
    // A start of a playback that failed or timed out before its task ran.
    void windDownPlayback();
    // The overlay's windows are gone; an overlay that nothing stopped was closed by its keys.
    void endOverlay(std::int64_t atUnixMs);
    std::optional<LastStop> lastStop() const;
    // True while a playback runs or winds down, or a start of one is in flight.
    bool playing() const;

    void setError(std::string text);
    std::string error() const;
    void setAutoStart(bool enabled);

private:
    // Tests put the run into states that only a real desktop would reach.
    friend class AgentProbe;

    struct StartInFlight {
        std::uint64_t id = 0;
        Mode mode = Mode::Idle;
    };
    bool freeLocked() const { return mode_ == Mode::Idle && !playbackActive_ && !starting_; }
    Mode indicatedLocked() const { return starting_ ? starting_->mode : mode_; }
    Status statusLocked() const { return Status{autoStart_, continuous_, lastError_, mode_}; }

    mutable std::mutex lock_;
    Mode mode_ = Mode::Idle;
    bool playbackActive_ = false;
    bool continuous_ = false;
    bool autoStart_ = false;
    std::string lastError_;
    std::optional<StartInFlight> starting_;
    std::uint64_t lastStartId_ = 0;
    std::uint64_t current_ = 0;   // the run in force, while mode_ is not idle
    std::uint64_t playback_ = 0;  // the playback that keeps the agent busy, until endPlayback
    std::function<void()> cancelPlay_;
    bool playbackStopped_ = false;  // the playback winding down was stopped from outside
    std::optional<LastStop> lastStop_;
};

}  // namespace agent
