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

// Thread messages to the UI thread. Other tasks never touch hooks, hotkeys or windows; they
// post one of these and the UI thread acts on it.
inline constexpr std::uint32_t msgStartRecording = platform::kWmApp + 0x11;
inline constexpr std::uint32_t msgStopInput = platform::kWmApp + 0x12;
inline constexpr std::uint32_t msgOpenOverlay = platform::kWmApp + 0x13;
inline constexpr std::uint32_t msgQuit = platform::kWmApp + 0x14;
inline constexpr std::uint32_t msgShowIndicator = platform::kWmApp + 0x15;
inline constexpr std::uint32_t msgRefreshIndicator = platform::kWmApp + 0x16;
inline constexpr std::uint32_t msgArmStartHotkey = platform::kWmApp + 0x17;
inline constexpr std::uint32_t msgDisarmStartHotkey = platform::kWmApp + 0x18;

// What the agent is busy with. A text only where it is written to JSON (modeName).
enum class Mode { Idle, Recording, Playing, Overlay };

// "idle", "recording", "playing" or "overlay".
std::string_view modeName(Mode mode);

// A one-slot queue that carries the UI thread's answer to one start. The writer never blocks:
// an answer that nobody waits for any more stays in the slot and is dropped with the queue.
class ReplyQueue {
public:
    void put(base::Status answer);
    // The answer, or nothing when none arrived within `timeout`.
    std::optional<base::Status> waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::optional<base::Status> answer_;
};

using ReplySlot = std::shared_ptr<ReplyQueue>;

// Everything the agent knows at run time. Fields below `stateLock` are read and written only
// while holding it; apiToken and exePath are written once before the HTTP server starts and
// read without a lock afterwards (exePath through Agent::setExePath). uiThreadId is also written
// once, but a Linux signal can ask for a post at any moment, so it is an atomic.
struct AgentState {
    mutable std::mutex stateLock;

    Mode mode = Mode::Idle;
    bool playbackActive = false;
    bool continuous = false;
    timeline::Timeline events;
    std::string lastError;
    bool autoStart = false;
    std::string language = "ko";
    shortcuts::Config startShortcut = shortcuts::Default();
    ReplySlot recordAck;
    ReplySlot indicatorAck;
    ReplySlot overlayAck;
    std::function<void()> cancelPlay;
    // The open browser tabs; the Tracker has its own lock, taken after stateLock when both are.
    sessions::Tracker sessionTracker;

    std::string apiToken;
    std::string exePath;
    std::atomic<std::uint32_t> uiThreadId{0};

    overlay::WindowHandles windows;

    // The recorder's timing, and which recording this is: a reader that copies the working
    // macro in slices while it records notices that a new recording has started meanwhile.
    input::RecordingClock recordingClock;
    std::uint64_t recordingSerial = 0;

    // The agent may start work or replace `events`. Call with `stateLock` held.
    bool isFree() const { return mode == Mode::Idle && !playbackActive; }
};

}  // namespace agent
