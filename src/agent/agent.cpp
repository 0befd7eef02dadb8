#include "agent/agent.h"

#include <array>
#include <condition_variable>

#include "agent/playback.h"
#include "base/hex.h"
#include "overlay/native_text.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

namespace agent {

namespace {

constexpr std::string_view kAutoSaveFailed = "매크로 자동 저장 실패";
constexpr std::string_view kShortcutLoadFailed = "단축키 실행 설정을 불러오지 못했어요";

// The queue of a platform that has none (an agent that only reads and writes its data files):
// nothing can be posted to it, as nothing can be posted before a UI thread exists.
class NoQueue final : public platform::MessageQueue {
public:
    std::uint32_t currentThreadId() override { return 0; }
    void createQueue() override {}
    bool postThreadMessage(std::uint32_t, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        return false;
    }
    bool getMessage(platform::Message&) override { return false; }
    void dispatchMessage(const platform::Message&) override {}
};

platform::MessageQueue& queueOf(platform::Platform& platform) {
    static NoQueue none;
    return platform.messages ? *platform.messages : none;
}

// A start that a stop ended while the UI thread set it up. A recording answers with its failure:
// no hook of it may stay. An overlay or a playback answers as started, as it always has; the stop
// has closed the one and cancelled the other's timer, so it ends at once.
base::Status stoppedStartAnswer(const Agent& agent, const StartOperation& operation) {
    if (operation.mode == Mode::Recording) return agent.currentError(operation.failedText);
    return {};
}

}  // namespace

std::string_view modeName(Mode mode) {
    switch (mode) {
        case Mode::Idle: return "idle";
        case Mode::Recording: return "recording";
        case Mode::Playing: return "playing";
        case Mode::Overlay: return "overlay";
    }
    return "idle";
}

Agent::Agent(platform::Platform& platform)
    : platform_(platform),
      uiTasks_(queueOf(platform)),
      playbackTasks_(std::make_unique<PlaybackTasks>()) {}

// The task members come last: they are stopped and joined before anything they use goes away.
Agent::~Agent() = default;

void Agent::setExePath(std::string exePath) {
    paths_ = dataPathsFor(exePath);
    state.exePath = std::move(exePath);
}

void Agent::loadDataFiles() {
    if (auto shortcut = shortcuts::load(paths_.shortcutConfigFile); !shortcut) {
        markErr(base::wrap(kShortcutLoadFailed, shortcut.error()));
    } else {
        std::lock_guard guard(state.stateLock);
        state.startShortcut = *shortcut;
    }
    if (auto events = storage::load(paths_.workspaceFile); !events) {
        markErr(events.error());
    } else {
        std::lock_guard guard(state.stateLock);
        state.events = std::move(*events);
    }
}

void Agent::persistActive() {
    // Held for the whole save so that two saves never interleave their renames; stateLock
    // nests inside it only for the copy.
    std::lock_guard saving(workspaceSave_);
    timeline::Timeline copy;
    {
        std::lock_guard guard(state.stateLock);
        copy = state.events;
    }
    if (auto saved = storage::save(paths_.workspaceFile, copy); !saved) {
        markErr(base::wrap(kAutoSaveFailed, saved.error()));
    }
}

void Agent::quitAfter(std::chrono::milliseconds delay) {
    std::lock_guard guard(quitLock_);
    if (delayedQuit_.joinable()) return;
    delayedQuit_ = std::jthread([this, delay](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        // Woken early only by the agent going away; then nothing is posted.
        (void)wake.wait_for(held, stop, delay, [] { return false; });
        if (!stop.stop_requested()) post(kMsgQuit);
    });
}

void Agent::markErr(const base::Status& status) {
    if (status.ok()) return;
    markErr(status.error());
}

void Agent::markErr(const base::Error& error) {
    std::lock_guard guard(state.stateLock);
    state.lastError = error.text();
}

base::Error Agent::currentError(std::string_view fallback) const {
    std::lock_guard guard(state.stateLock);
    if (!state.lastError.empty()) return base::Error(state.lastError);
    return base::Error(std::string(fallback));
}

void Agent::drainRecordedInput() {
    std::lock_guard draining(hookDrain_);
    std::lock_guard guard(state.stateLock);
    while (const auto entry = hookQueue_.pop()) {
        // Hooks keep firing between a stop and their removal; all of that is dropped here.
        if (state.mode != Mode::Recording) continue;
        const auto action = entry->kind == platform::HookKind::Keyboard
                                ? input::keyboardAction(entry->keyboard)
                                : input::mouseAction(entry->mouse);
        if (action) input::addEvent(state.events, state.recordingClock, *action, entry->at);
    }
}

std::optional<bool> Agent::windowElevated(platform::WindowHandle window) {
    const auto theirs = platform_.windows->windowIntegrity(window);
    const auto ours = platform_.windows->ownIntegrity();
    if (!theirs || !ours) return std::nullopt;
    return *theirs > *ours;
}

std::optional<bool> Agent::foregroundElevated() {
    const auto window = platform_.windows->foregroundWindow();
    // No window in front (the secure desktop, or nothing focused): nothing would ignore us.
    if (window == 0) return false;
    return windowElevated(window);
}

Agent::Diagnostics Agent::diagnostics() {
    return Diagnostics{hookHealth_.snapshot(hookQueue_), foregroundElevated(), desktop_,
                       desktopReason_};
}

void Agent::stopAll() {
    // What the hooks saw up to the stop (the keys before F8) still belongs to the recording.
    drainRecordedInput();
    bool endedEditing = false;
    {
        std::lock_guard guard(state.stateLock);
        const Mode ending = state.modeOrStarting();
        endedEditing = ending == Mode::Recording || ending == Mode::Overlay;
        // Every way a recording ends comes here: what it left held is released at its end.
        if (state.mode == Mode::Recording)
            input::closeRecording(state.events, state.recordingClock);
        // A start still in flight is forgotten: its late set-up on the UI thread is undone.
        state.starting.reset();
        if (state.cancelPlay) {
            state.cancelPlay();
            state.cancelPlay = nullptr;
        }
        state.mode = Mode::Idle;
        state.continuous = false;
        // playbackActive stays: the playback task clears it once it has released its input.
    }
    // A recording or an overlay edit survives being stopped.
    if (endedEditing) persistActive();
    post(kMsgStopInput);
}

void Agent::desktopLocked() {
    bool playing = false;
    {
        std::lock_guard guard(state.stateLock);
        playing = state.playbackActive || state.modeOrStarting() == Mode::Playing;
    }
    // The secure desktop takes every key and click from now on: a recording would only lose
    // its key-ups and a playback would type into nothing. Both stop; the recording is kept.
    stopAll();
    if (playing) markErr(base::Error(std::string(kDesktopLockedText)));
}

void Agent::repaintAgentWindows() {
    for (const auto* window : {&state.windows.markerWindow, &state.windows.indicatorWindow}) {
        if (const auto handle = window->load(); handle != 0) {
            platform_.windows->invalidate(handle);
        }
    }
}

Agent::StatusSnapshot Agent::statusSnapshot() const {
    std::lock_guard guard(state.stateLock);
    return StatusSnapshot{state.autoStart, state.continuous, state.events.size(), state.lastError,
                          state.mode};
}

Mode Agent::mode() const {
    std::lock_guard guard(state.stateLock);
    return state.mode;
}

Mode Agent::indicatedMode() const {
    std::lock_guard guard(state.stateLock);
    return state.modeOrStarting();
}

bool Agent::replaceWorkingMacro(timeline::Timeline events) {
    std::lock_guard guard(state.stateLock);
    if (!state.isFree()) return false;
    state.events = std::move(events);
    return true;
}

std::optional<timeline::Timeline> Agent::workingMacroWhenFree() const {
    std::lock_guard guard(state.stateLock);
    if (!state.isFree()) return std::nullopt;
    return state.events;
}

void Agent::editWorkingMacro(const std::function<void(timeline::Timeline&)>& change) {
    std::lock_guard guard(state.stateLock);
    change(state.events);
}

void Agent::overlayClosed() {
    {
        std::lock_guard guard(state.stateLock);
        if (state.mode == Mode::Overlay) state.mode = Mode::Idle;
    }
    persistActive();
}

base::Status Agent::startOverlay() {
    return startAndAnswer(kStartOverlay, [](AgentState& s) {
        if (!s.isFree()) return base::Status(base::Error(std::string(kBusyText)));
        s.lastError.clear();
        return base::Status();
    });
}

shortcuts::Config Agent::startShortcut() const {
    std::lock_guard guard(state.stateLock);
    return state.startShortcut;
}

std::optional<base::Status> Agent::changeStartShortcut(const shortcuts::Config& config) {
    // Held across the file write: another change cannot slip its value in between.
    std::lock_guard saving(shortcutSaveLock);
    {
        std::lock_guard guard(state.stateLock);
        if (!state.isFree()) return std::nullopt;
        state.startShortcut = config;
    }
    return shortcuts::save(paths_.shortcutConfigFile, config);
}

std::string Agent::language() const {
    std::lock_guard guard(state.stateLock);
    return state.language;
}

bool Agent::changeLanguage(const std::string& language) {
    std::lock_guard saving(languageSave_);
    useLanguage(language);
    return overlay::writeLanguage(*platform_.system, language).ok();
}

void Agent::useLanguage(std::string language) {
    std::lock_guard guard(state.stateLock);
    state.language = std::move(language);
}

void Agent::setAutoStart(bool enabled) {
    std::lock_guard guard(state.stateLock);
    state.autoStart = enabled;
}

bool Agent::enterStarted(std::uint64_t id) {
    std::lock_guard guard(state.stateLock);
    if (!state.starting || state.starting->id != id) return false;
    state.mode = state.starting->mode;
    state.starting.reset();
    return true;
}

void Agent::forgetStart(std::uint64_t id) {
    std::lock_guard guard(state.stateLock);
    if (state.starting && state.starting->id == id) state.starting.reset();
}

base::Status Agent::startAndAnswer(const StartOperation& operation,
                                   const std::function<base::Status(AgentState&)>& claim,
                                   std::chrono::milliseconds timeout) {
    std::uint64_t id = 0;
    {
        std::lock_guard guard(state.stateLock);
        if (auto refused = claim(state); !refused) return refused;
        id = ++state.lastStartId;
        state.starting = StartInFlight{id, operation.mode};
    }

    auto answer = uiTasks_.ask(
        [this, id, operation]() -> base::Status {
            StartSide* side = startSide_;
            if (side == nullptr) {
                forgetStart(id);
                return currentError(operation.failedText);
            }
            if (auto ready = side->setUp(operation.mode); !ready) {
                forgetStart(id);
                return ready;
            }
            if (!enterStarted(id)) {
                side->tearDown();
                return stoppedStartAnswer(*this, operation);
            }
            return {};
        },
        timeout);

    const auto windDownPlayback = [&] {
        if (!operation.playback) return;
        std::lock_guard guard(state.stateLock);
        state.playbackActive = false;
    };
    if (!answer) {
        stopAll();
        windDownPlayback();
        return base::Error(std::string(operation.timeoutText));
    }
    if (!answer->ok() && operation.playback) {
        stopAll();
        windDownPlayback();
    }
    return std::move(*answer);
}

base::Result<std::string> newToken(platform::System& system) {
    std::array<std::uint8_t, 32> bytes{};
    if (auto status = system.randomBytes(bytes); !status) return status.error();
    return base::hexLower(bytes);
}

}  // namespace agent
