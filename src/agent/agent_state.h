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
#include "platform/platform.h"
#include "sessions/tracker.h"
#include "shortcuts/settings.h"
#include "timeline/timeline.h"

namespace agent {

inline constexpr std::string_view agentVersion = "17.6.0-rc6";

// Thread messages to the UI thread: WM_APP + 0x11 ... WM_APP + 0x18.
inline constexpr std::uint32_t msgStartRecording = 32785;
inline constexpr std::uint32_t msgStopInput = 32786;
inline constexpr std::uint32_t msgOpenOverlay = 32787;
inline constexpr std::uint32_t msgQuit = 32788;
inline constexpr std::uint32_t msgShowIndicator = 32789;
inline constexpr std::uint32_t msgRefreshIndicator = 32790;
inline constexpr std::uint32_t msgArmStartHotkey = 32791;
inline constexpr std::uint32_t msgDisarmStartHotkey = 32792;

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

// Fields owned by the UI thread. Only the window handles that the language endpoint reads to ask
// for a repaint are atomic; everything else is touched by the UI thread alone.
struct UiThreadState {
    std::uintptr_t keyboardHook = 0;
    std::uintptr_t mouseHook = 0;
    bool stopHotkeyArmed = false;
    bool startHotkeyArmed = false;
    std::atomic<std::uintptr_t> indicatorWindow{0};
    std::uintptr_t overlayWindow = 0;
    std::atomic<std::uintptr_t> markerWindow{0};
};

// Everything the agent knows at run time. Fields below `stateLock` are read and written only
// while holding it; apiToken and exePath are written once before the HTTP server starts and
// read without a lock afterwards. uiThreadId is also written once, but a Linux signal can ask
// for a post at any moment, so it is an atomic.
struct AgentState {
    mutable std::mutex stateLock;

    std::string mode = "idle";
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

    UiThreadState ui;

    // The agent may start work or replace `events`. Call with `stateLock` held.
    bool isFree() const { return mode == "idle" && !playbackActive; }
};

}  // namespace agent
