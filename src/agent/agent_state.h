#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "input/recorder.h"
#include "overlay/window_handles.h"
#include "platform/platform.h"
#include "sessions/tracker.h"
#include "shortcuts/settings.h"
#include "timeline/timeline.h"

namespace agent {

// Notifications to the UI thread (UiTasks::post). Other tasks never touch hooks, hotkeys or
// windows; they post one of these, or a task (kMsgRunTask), and the UI thread acts on it.
inline constexpr std::uint32_t kMsgStopInput = platform::kWmApp + 0x12;
inline constexpr std::uint32_t kMsgQuit = platform::kWmApp + 0x14;
inline constexpr std::uint32_t kMsgRefreshIndicator = platform::kWmApp + 0x16;
inline constexpr std::uint32_t kMsgArmStartHotkey = platform::kWmApp + 0x17;
inline constexpr std::uint32_t kMsgDisarmStartHotkey = platform::kWmApp + 0x18;
// From the hook thread's watch: the session was locked.
inline constexpr std::uint32_t kMsgDesktopLocked = platform::kWmApp + 0x19;

// What the agent is busy with. A text only where it is written to JSON (modeName).
enum class Mode { Idle, Recording, Playing, Overlay };

// "idle", "recording", "playing" or "overlay".
std::string_view modeName(Mode mode);

// A start between its claim and the UI thread's answer. The mode is entered only once the UI
// thread has put in place what the mode needs, and only for the start that is still wanted:
// a stop or a requester that gave up forgets it, and its late set-up is undone.
struct StartInFlight {
    std::uint64_t id = 0;
    Mode mode = Mode::Idle;
};

// Everything the agent knows at run time. Fields below `stateLock` are read and written only
// while holding it; apiToken and exePath are written once before the HTTP server starts and
// read without a lock afterwards (exePath through Agent::setExePath).
struct AgentState {
    mutable std::mutex stateLock;

    Mode mode = Mode::Idle;
    bool playbackActive = false;
    bool continuous = false;
    timeline::Timeline events;
    std::string lastError;
    bool autoStart = false;
    std::string language = "ko";
    shortcuts::Config startShortcut = shortcuts::defaultConfig();
    std::optional<StartInFlight> starting;
    std::uint64_t lastStartId = 0;
    std::function<void()> cancelPlay;
    // The open browser tabs; the Tracker keeps its own lock, never taken with stateLock held.
    sessions::Tracker sessionTracker;

    std::string apiToken;
    std::string exePath;

    overlay::WindowHandles windows;

    // The recorder's timing, and which recording this is: a reader that copies the working
    // macro in slices while it records notices that a new recording has started meanwhile.
    input::RecordingClock recordingClock;
    std::uint64_t recordingSerial = 0;

    // The agent may start work or replace `events`. Call with `stateLock` held.
    bool isFree() const { return mode == Mode::Idle && !playbackActive && !starting; }
    // The mode in force, or the one a start in flight is about to enter.
    Mode modeOrStarting() const { return starting ? starting->mode : mode; }
};

}  // namespace agent
