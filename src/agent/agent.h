#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "agent/data_files.h"
#include "agent/preferences.h"
#include "agent/recording.h"
#include "agent/run.h"
#include "agent/ui_tasks.h"
#include "agent/working_macro.h"
#include "base/result.h"
#include "base/stop_signal.h"
#include "input/hook_thread.h"
#include "input/person_watch.h"
#include "overlay/window_handles.h"
#include "platform/platform.h"
#include "sessions/tracker.h"

namespace agent {

class PlaybackTasks;

// A start that hands its Windows work to the UI thread and waits for the answer.
struct StartOperation {
    Mode mode;                     // entered once the UI thread has set up what it needs
    std::string_view timeoutText;  // the failure when no answer comes in time
    std::string_view failedText;   // the failure when the start did not come about and
                                   // lastError does not say why
    bool playback;                 // a failed playback start also winds down playbackActive
};

inline constexpr StartOperation kStartRecord{
    Mode::Recording, "Windows 녹화 준비 시간이 초과되었습니다", "녹화 시작 실패", false};
inline constexpr StartOperation kStartOverlay{Mode::Overlay, "좌표 배치 화면을 열지 못했습니다",
                                              "좌표 배치 시작 실패", false};
inline constexpr StartOperation kStartPlay{Mode::Playing, "긴급 중지 단축키를 준비하지 못했습니다",
                                           "긴급 중지 단축키를 준비하지 못했습니다", true};

// The UI thread's half of a start: F8 and what the mode shows or installs. Implemented by the
// UI thread of the process; every call runs on that thread.
class StartSide {
public:
    virtual ~StartSide() = default;
    // Puts in place what run `run` of `mode` needs. Whatever an earlier run still holds there is
    // taken down first: the agent has claimed a new run, so that one is over. On failure it has
    // taken down what it put in place and returns the answer for the requester.
    virtual base::Status setUp(Mode mode, std::uint64_t run) = 0;
    // Takes down whatever the UI thread holds for run `run` (a start that was stopped or given
    // up while it was being set up); nothing when what it holds belongs to another run.
    virtual void tearDown(std::uint64_t run) = 0;
};

// What the UI thread really has in place, as it last saw it: the recording hooks, F8, the run
// indicator and the overlay. Published by the UI thread after every message it handles.
struct Held {
    bool hooks = false;
    bool stopHotkey = false;
    bool indicator = false;
    bool overlay = false;
    bool operator==(const Held&) const = default;
};

inline constexpr std::chrono::milliseconds kStartAnswerTimeout{3000};

// How long the end of a session waits for a stopped playback to release its keys and buttons.
inline constexpr std::chrono::milliseconds kSessionEndRelease{2000};
// Why a playback stopped by itself when the desktop was locked.
inline constexpr std::string_view kDesktopLockedText = "화면이 잠겨 재생을 중지했습니다";

// The refusal of a start while something else runs or a playback winds down.
inline constexpr std::string_view kBusyText = "다른 작업이 진행 중입니다";

// The agent's state and the process-wide operations every other part uses on it. One per
// process; it is handed to the parts that need it, never reached through a global. The state
// has owners of its own, each with its lock (the run, the working macro, the preferences, the
// open tabs); the lock order is the run's first, and the agent's operations keep to it.
class Agent {
public:
    explicit Agent(platform::Platform& platform);
    // Ends the background tasks the agent owns (a pending delayed quit) and waits for them.
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    platform::Platform& platform() { return platform_; }
    // The playback task and the F7 starters.
    PlaybackTasks& playbackTasks() { return *playbackTasks_; }
    // The monotonic clock the recorder times actions with; tests hand in their own before
    // anything records.
    input::RecordClock::time_point recordingNow() const { return recordingNow_(); }
    void setRecordingClock(std::function<input::RecordClock::time_point()> now) {
        recordingNow_ = std::move(now);
    }

    // Sets the executable's path and the data locations beside it. Called once, before the HTTP
    // server and the background tasks start; both are read without a lock afterwards.
    void setExePath(std::string exePath);
    const DataPaths& paths() const { return paths_; }

    // At start, before the HTTP server runs: the F7 settings, then the working macro. A file
    // that cannot be read leaves the default in place and its error in lastError.
    void loadDataFiles();
    // Saves the working macro to workspace.json. A failure is recorded in lastError, never
    // returned: the callers' own work has succeeded by then.
    void persistActive();

    // Records a background failure for the status reply (lastError); a success does nothing.
    void markErr(const base::Status& status);
    void markErr(const base::Error& error);
    // lastError when one is recorded, else `fallback`. lastError stays as it is.
    base::Error currentError(std::string_view fallback) const;
    // The one way to stop everything that runs; `reason` is kept as the last stop when
    // something ran.
    void stopAll(StopReason reason);
    // The user's desktop was locked (Win+L, Ctrl+Alt+Del, a switch of user; the secure desktop
    // now hides every key-up and button-up from the hooks): a recording
    // ends, balanced and saved; a playback stops, releases what it holds and says why in
    // lastError. Called on the UI thread when the system reports the lock.
    void desktopLocked();
    // The secure desktop took the input (a UAC prompt, Ctrl+Alt+Del), on the UI thread: a
    // playback stops as at a lock, since what it sends reaches nothing; a recording goes on (it
    // has released what it held at the switch, in order with its input).
    void secureDesktop();
    // The user's session ends (log off, restart, shut down), on the UI thread when Windows asks:
    // a recording or an overlay edit stops and is saved, as a stop does; a playback stops, and
    // has released what it held when this returns (or kSessionEndRelease has passed), because
    // the process may be ended at any moment afterwards.
    void endSession();
    // Posts a thread message to the UI thread once it exists; before that, nothing is sent.
    // True when the message was handed to the UI thread's queue.
    bool post(std::uint32_t message, std::uintptr_t wParam = 0) {
        return uiTasks_.post(message, wParam);
    }
    // The way onto the UI thread; the UI thread attaches its id and runs the tasks.
    UiTasks& uiTasks() { return uiTasks_; }
    // The UI thread's half of every start; set by the UI thread before the server starts, and
    // cleared (nullptr) when it goes.
    void attachStartSide(StartSide* side) { startSide_ = side; }
    // The UI thread's report of what it holds (Held); read by the diagnostics reply.
    void publishHeld(const Held& held);
    Held held() const;
    // Posts kMsgQuit after `delay`, from a task the agent owns: the reply that asked for it goes
    // out first. A quit already pending is not started twice.
    void quitAfter(std::chrono::milliseconds delay);

    // ---- recorded input
    // The queue the hook procedures fill, and what the hook thread reports about itself.
    input::HookQueue& hookQueue() { return hookQueue_; }
    input::HookHealth& hookHealth() { return hookHealth_; }
    // Moves what the hooks have queued into the working macro while a recording runs, each
    // action timed by its own stamp; outside a recording the entries are dropped. During a
    // playback that the person's input stops, the entries are looked at for it first, and the
    // person's input stops the run. Any thread; one drains at a time.
    void drainRecordedInput();
    // The failsafe of the playback in force: armed by its start when the person's input is to
    // stop it; told by the playback task where the agent puts the cursor.
    input::PersonInputWatch& personWatch() { return personWatch_; }

    // Whether the foreground window's process runs at a higher integrity level than ours (an
    // elevated program: Windows ignores the input we send it). Nothing when either level
    // cannot be read. Any thread.
    std::optional<bool> foregroundElevated();
    // The same for `window`.
    std::optional<bool> windowElevated(platform::WindowHandle window);

    // The read-only diagnostics reply.
    struct Diagnostics {
        input::HookHealth::Snapshot hooks;
        std::optional<bool> foregroundElevated;
        std::string desktop;        // "Windows", "X11" or "simulated"
        std::string desktopReason;  // why that one
        Held held;
        std::optional<LastStop> lastStop;
        // The open recording's warnings, or the last one's until the next begins.
        input::RecordingWarnings recordingWarnings;
    };
    Diagnostics diagnostics();
    // Which desktop the agent acts on and why it was chosen. Written once before the HTTP
    // server starts and read without a lock afterwards.
    void setDesktop(std::string name, std::string reason) {
        desktop_ = std::move(name);
        desktopReason_ = std::move(reason);
    }

    // Asks Windows to repaint the overlay's markers and the indicator, whichever exist. Safe
    // from a request task: the handles are read atomically and the repaint is delivered to the
    // UI thread by Windows.
    void repaintAgentWindows();

    // ---- what the API and the UI thread ask of the state. Each operation takes the locks it
    // needs itself: nothing outside agent/ ever holds one, so no caller can get the order wrong.

    // The fields of the status reply, copied in one step.
    struct StatusSnapshot {
        bool autoStart = false;
        bool continuous = false;
        std::size_t count = 0;
        std::string lastError;
        Mode mode = Mode::Idle;
    };
    StatusSnapshot statusSnapshot() const;
    Mode mode() const;
    // Nothing runs, winds down or starts: the agent may start work or replace the macro.
    bool isFree() const;
    // What the indicator says: the mode in force, or the one a start is setting up.
    Mode indicatedMode() const;
    // How a replacement of the working macro went, and the revision it is at afterwards.
    enum class Replaced { Done, Busy, Stale };
    struct Replacement {
        Replaced outcome = Replaced::Done;
        std::uint64_t revision = 0;
    };
    // Replaces the working macro while the agent is free (Busy, and nothing changed,
    // otherwise). With `from`, only while the macro is still at that revision (Stale, and
    // nothing changed, otherwise): an editor's push made from an older macro.
    [[nodiscard]] Replacement replaceWorkingMacro(timeline::Timeline events,
                                                  std::optional<std::uint64_t> from = {});
    // A copy of the working macro while the agent is free (and, with `at`, only while it is
    // at that revision); nothing otherwise.
    std::optional<timeline::Timeline> workingMacroWhenFree(
        std::optional<std::uint64_t> at = {}) const;
    // The revision the working macro is at now.
    std::uint64_t workingMacroRevision() const { return macro_.revision(); }
    // Changes the working macro in place (the overlay's markers).
    void editWorkingMacro(const std::function<void(timeline::Timeline&)>& change);
    // The working macro, copied, with what the hooks have queued drained into it first. While
    // a recording runs the copy is taken in short slices (WorkingMacro::copyInSlices).
    // `revision`, when given, receives the revision of the copy.
    timeline::Timeline copyWorkingMacro(std::uint64_t* revision = nullptr);
    // The F7 settings, when F7 may play: the agent is free and holds a macro.
    std::optional<shortcuts::Config> startShortcutWhenPlayable() const;
    // The playback task has released what it held: the agent is free again, and the UI thread
    // takes the indicator and F8 away. `reason` is why it ended when nothing stopped it.
    void endPlayback(StopReason reason);
    // The overlay's windows are gone: its mode ends, and the macro it edited is saved.
    void overlayClosed();

    // ---- the screen a macro was made on
    // The virtual screen and the monitors now, from the desktop; nothing on a desktop without
    // input or with a screen of no size (a session without a display).
    std::optional<storage::MadeOnScreen> screenNow();
    // The screen the working macro was made on, when known.
    std::optional<storage::MadeOnScreen> workingMacroScreen() const { return macro_.madeOn(); }
    // Replaces it while the agent is free and writes its side file (a failure goes to
    // lastError); false, and nothing changed, while something runs.
    [[nodiscard]] bool changeWorkingMacroScreen(std::optional<storage::MadeOnScreen> madeOn);
    // Claims the agent for the click-position overlay and waits up to 3 s for the UI thread.
    [[nodiscard]] base::Status startOverlay();

    // The F7 settings. They change only while the agent is free: nothing (and nothing changed)
    // otherwise, else whether their file was written. The value in force and the file change
    // in one step, so the file always holds the value F7 uses.
    shortcuts::Config startShortcut() const;
    [[nodiscard]] std::optional<base::Status> changeStartShortcut(const shortcuts::Config& config);
    // The same with F7's pacing, whose own file is written only when the pacing changes: while
    // nobody varies F7's runs, the data folder holds exactly the files it always has.
    [[nodiscard]] std::optional<base::Status> changeStartShortcut(const shortcuts::Config& config,
                                                                  const shortcuts::Pacing& pacing);
    shortcuts::Pacing startPacing() const;
    // The UI language. A change takes effect and is written in one step; false when the file
    // could not be written (the language is in force all the same).
    std::string language() const;
    [[nodiscard]] bool changeLanguage(const std::string& language);
    // The language saved earlier, in force from the start of every role.
    void useLanguage(std::string language);
    void setAutoStart(bool enabled);

    // Written once before the HTTP server starts and read without a lock afterwards.
    void setApiToken(std::string token) { apiToken_ = std::move(token); }
    const std::string& apiToken() const { return apiToken_; }
    const std::string& exePath() const { return exePath_; }
    // The open editor tabs; the Tracker keeps its own lock.
    sessions::Tracker& tabs() { return tabs_; }
    // The overlay's and the indicator's windows, published atomically by the UI thread.
    overlay::WindowHandles& windowHandles() { return windows_; }

    // What a start may do in its claim: the run's part (Run::Claim) and the working macro,
    // both while the run's lock is held.
    using Claim = std::function<base::Status(Run::Claim&, WorkingMacro&)>;
    // The start-and-answer protocol. `claim` tests that the agent may start (returning the
    // caller's refusal otherwise) and sets up the start's own part; the start in flight, with
    // an identity of its own, is set in the same locked step. The UI thread sets up, and the
    // mode is entered only if this start is still the one in flight.
    [[nodiscard]] base::Status startAndAnswer(
        const StartOperation& operation, const Claim& claim,
        std::chrono::milliseconds timeout = kStartAnswerTimeout);

private:
    // Tests look inside through this one door; nothing else does.
    friend class AgentProbe;

    // On the UI thread, after a failed set-up: the start `id`, if still in flight, is forgotten
    // and the agent is free again.
    void forgetStart(std::uint64_t id);

    platform::Platform& platform_;
    Run run_;
    WorkingMacro macro_;
    Preferences preferences_;
    sessions::Tracker tabs_;
    overlay::WindowHandles windows_;
    std::string apiToken_;
    std::string exePath_;
    std::string desktop_;
    std::string desktopReason_;
    std::function<input::RecordClock::time_point()> recordingNow_ = [] {
        return input::RecordClock::now();
    };
    UiTasks uiTasks_;
    input::HookQueue hookQueue_;
    input::HookHealth hookHealth_;
    input::PersonInputWatch personWatch_;
    // One consumer of hookQueue_ at a time; taken before the macro's lock, never inside it.
    std::mutex hookDrain_;
    // Used under hookDrain_.
    RecordedInputDrain recordedInput_{*this};
    std::atomic<StartSide*> startSide_{nullptr};
    mutable std::mutex heldLock_;
    Held held_;
    DataPaths paths_;
    std::mutex quitLock_;
    std::shared_ptr<base::StopSignal> quitStop_ = std::make_shared<base::StopSignal>();
    std::jthread delayedQuit_;
    // Last: stopped and joined first, while the state its tasks use still exists.
    std::unique_ptr<PlaybackTasks> playbackTasks_;
};

// The wall clock in ms since 1970, for the times the diagnostics reply shows.
std::int64_t unixMsNow();

// 32 bytes of cryptographic randomness as 64 lower-case hexadecimal digits.
[[nodiscard]] base::Result<std::string> newToken(platform::System& system);

}  // namespace agent
