#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "agent/agent_state.h"
#include "agent/data_files.h"
#include "base/result.h"
#include "platform/platform.h"

namespace agent {

class PlaybackTasks;

// A start that hands its Windows work to the UI thread and waits for the answer.
struct StartOperation {
    Mode mode;                     // set in the same locked step that claims the agent
    std::uint32_t message;         // posted to the UI thread
    ReplySlot AgentState::*slot;   // where the UI thread finds the reply queue
    std::string_view timeoutText;  // the failure when no answer comes in time
    bool playback;                 // a failed playback start also winds down playbackActive
};

inline constexpr StartOperation kStartRecord{Mode::Recording, msgStartRecording,
                                             &AgentState::recordAck,
                                             "Windows 녹화 준비 시간이 초과되었습니다", false};
inline constexpr StartOperation kStartOverlay{Mode::Overlay, msgOpenOverlay,
                                              &AgentState::overlayAck,
                                              "좌표 배치 화면을 열지 못했습니다", false};
inline constexpr StartOperation kStartPlay{Mode::Playing, msgShowIndicator,
                                           &AgentState::indicatorAck,
                                           "긴급 중지 단축키를 준비하지 못했습니다", true};

inline constexpr std::chrono::milliseconds kStartAnswerTimeout{3000};

// The refusal of a start while something else runs or a playback winds down.
inline constexpr std::string_view kBusyText = "다른 작업이 진행 중입니다";

// The run state and the process-wide operations every other part uses on it. One per process;
// it is handed to the parts that need it, never reached through a global.
class Agent {
public:
    explicit Agent(platform::Platform& platform);
    // Ends the background tasks the agent owns (a pending delayed quit) and waits for them.
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    AgentState state;
    // Serialises saves of workspace.json; taken before stateLock when both are held.
    std::mutex workspaceSaveLock;
    // Serialises changes of the F7 settings with their file: taken before stateLock, so that the
    // value written is the value in force.
    std::mutex shortcutSaveLock;
    // The same for the UI language and its file.
    std::mutex languageSaveLock;

    platform::Platform& platform() { return platform_; }
    // The playback task and the F7 starters.
    PlaybackTasks& playbackTasks() { return *playbackTasks_; }
    // The monotonic clock the recorder times actions with; tests hand in their own.
    std::function<input::RecordClock::time_point()> recordingNow = [] {
        return input::RecordClock::now();
    };

    // Sets `exePath` and the data locations beside it. Called once, before the HTTP server and
    // the background tasks start; both are read without a lock afterwards.
    void setExePath(std::string exePath);
    const DataPaths& paths() const { return paths_; }

    // At start, before the HTTP server runs: the F7 settings, then the working macro. A file
    // that cannot be read leaves the default in place and its error in lastError.
    void loadDataFiles();
    // Saves the working macro to workspace.json. A failure is recorded in lastError, never
    // returned: the callers' own work has succeeded by then.
    void persistActive();

    // Records a background failure for the status reply; a success does nothing.
    void markErr(const base::Status& status);
    void markErr(const base::Error& error);
    // lastError when one is recorded, else `fallback`. lastError stays as it is.
    base::Error currentError(std::string_view fallback) const;
    // Answers a start at most once: takes the queue out of its slot and puts the answer in it.
    void acknowledge(ReplySlot AgentState::*slot, base::Status answer);
    // The one way to stop everything that runs.
    void stopAll();
    // Posts a thread message to the UI thread once it exists; before that, nothing is sent.
    // True when the message was handed to the UI thread's queue.
    bool post(std::uint32_t message);
    // Posts msgQuit after `delay`, from a task the agent owns: the reply that asked for it goes
    // out first. A quit already pending is not started twice.
    void quitAfter(std::chrono::milliseconds delay);

    // Asks Windows to repaint the overlay's markers and the indicator, whichever exist. Safe
    // from a request task: the handles are read atomically and the repaint is delivered to the
    // UI thread by Windows.
    void repaintAgentWindows();

    // The start-and-answer protocol. `claim` runs under stateLock: it tests that the agent may
    // start (returning the caller's refusal otherwise) and sets the operation's own fields; the
    // mode and a fresh reply queue are set here in the same locked step.
    [[nodiscard]] base::Status startAndAnswer(
        const StartOperation& operation, const std::function<base::Status(AgentState&)>& claim,
        std::chrono::milliseconds timeout = kStartAnswerTimeout);

private:
    platform::Platform& platform_;
    DataPaths paths_;
    std::mutex quitLock_;
    std::jthread delayedQuit_;
    // Last: stopped and joined first, while the state its tasks use still exists.
    std::unique_ptr<PlaybackTasks> playbackTasks_;
};

// 32 bytes of cryptographic randomness as 64 lower-case hexadecimal digits.
[[nodiscard]] base::Result<std::string> newToken(platform::System& system);

}  // namespace agent
