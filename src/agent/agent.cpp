#include "agent/agent.h"

#include <array>

#include "agent/playback.h"
#include "base/hex.h"
#include "overlay/native_text.h"
#include "shortcuts/settings.h"
#include "storage/screen_file.h"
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

Agent::Agent(platform::Platform& platform)
    : platform_(platform),
      uiTasks_(queueOf(platform)),
      playbackTasks_(std::make_unique<PlaybackTasks>()) {}

// The task members come last: they are stopped and joined before anything they use goes away.
Agent::~Agent() { quitStop_->request(); }

void Agent::setExePath(std::string exePath) {
    paths_ = dataPathsFor(exePath);
    exePath_ = std::move(exePath);
}

void Agent::loadDataFiles() {
    if (auto shortcut = shortcuts::load(paths_.shortcutConfigFile); !shortcut) {
        markErr(base::wrap(kShortcutLoadFailed, shortcut.error()));
    } else {
        preferences_.setStartShortcut(*shortcut);
    }
    if (!paths_.shortcutConfigFile.empty()) {
        const auto pacing =
            shortcuts::loadPacing(shortcuts::pacingPathBeside(paths_.shortcutConfigFile));
        if (!pacing) {
            markErr(base::wrap(kShortcutLoadFailed, pacing.error()));
        } else {
            preferences_.setStartPacing(*pacing);
        }
    }
    if (auto events = storage::load(paths_.workspaceFile); !events) {
        markErr(events.error());
    } else {
        macro_.replace(std::move(*events));
        // The screen is a hint for the editor: a side file that does not read leaves the macro
        // without one rather than failing the start.
        if (auto madeOn = storage::loadScreenFile(storage::screenFileFor(paths_.workspaceFile));
            madeOn) {
            macro_.setMadeOn(std::move(*madeOn));
        }
    }
}

void Agent::persistActive() {
    if (auto saved = macro_.save(paths_.workspaceFile); !saved) {
        markErr(base::wrap(kAutoSaveFailed, saved.error()));
    }
}

void Agent::quitAfter(std::chrono::milliseconds delay) {
    std::lock_guard guard(quitLock_);
    if (delayedQuit_.joinable()) return;
    delayedQuit_ = std::jthread([this, delay, stop = quitStop_] {
        // Woken early only by the agent going away; then nothing is posted.
        if (!stop->waitFor(delay)) post(kMsgQuit);
    });
}

void Agent::markErr(const base::Status& status) {
    if (status.ok()) return;
    markErr(status.error());
}

void Agent::markErr(const base::Error& error) { run_.setError(error.text()); }

base::Error Agent::currentError(std::string_view fallback) const {
    if (auto text = run_.error(); !text.empty()) return base::Error(std::move(text));
    return base::Error(std::string(fallback));
}

void Agent::drainRecordedInput() {
    bool person = false;
    {
        std::lock_guard draining(hookDrain_);
        person = recordedInput_.drain(hookQueue_, macro_, personWatch_);
    }
    // Outside the drain's lock: the stop drains once more. The watch answers true once per
    // run, and only a playback listens to it.
    if (person && run_.playing()) stopAll(StopReason::PersonInput);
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
    // The warnings as of what the hooks have queued so far.
    drainRecordedInput();
    return Diagnostics{hookHealth_.snapshot(hookQueue_),
                       foregroundElevated(),
                       desktop_,
                       desktopReason_,
                       held(),
                       run_.lastStop(),
                       macro_.recordingWarnings()};
}

void Agent::publishHeld(const Held& held) {
    std::lock_guard guard(heldLock_);
    held_ = held;
}

Held Agent::held() const {
    std::lock_guard guard(heldLock_);
    return held_;
}

void Agent::stopAll(StopReason reason) {
    // What the hooks saw up to the stop (the keys before F8) still belongs to the recording.
    drainRecordedInput();
    // Every way a recording ends comes here: what it left held is released at its end, in the
    // same step as the stop, so that nothing the hooks still queue lands after the releases.
    const Run::Stopped stopped =
        run_.stop(reason, unixMsNow(), [this] { macro_.closeRecording(); });
    const bool endedEditing = stopped.ending == Mode::Recording || stopped.ending == Mode::Overlay;
    // A recording or an overlay edit survives being stopped, with the screen it was made on.
    if (endedEditing) {
        macro_.setMadeOn(screenNow());
        persistActive();
    }
    // The save above takes long for a large macro, and a new start may have claimed the agent
    // and been set up meanwhile: the teardown names the run it ends, so the new run keeps its
    // hooks, indicator and F8.
    post(kMsgStopInput, static_cast<std::uintptr_t>(stopped.run));
}

void Agent::desktopLocked() {
    const bool playing = run_.playing();
    // The secure desktop takes every key and click from now on: a recording would only lose
    // its key-ups and a playback would type into nothing. Both stop; the recording is kept.
    stopAll(StopReason::DesktopLocked);
    if (playing) markErr(base::Error(std::string(kDesktopLockedText)));
}

void Agent::secureDesktop() {
    if (!run_.playing()) return;
    stopAll(StopReason::DesktopLocked);
    markErr(base::Error(std::string(kDesktopLockedText)));
}

void Agent::endSession() {
    // The reason a locked desktop gives: the person's desktop goes away under the run.
    stopAll(StopReason::DesktopLocked);
    // The playback task releases what it holds on its own thread as soon as its timer is
    // cancelled, which takes microseconds; the wait only bounds a task stuck in a slow call.
    const auto deadline = std::chrono::steady_clock::now() + kSessionEndRelease;
    while (run_.playing() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Agent::repaintAgentWindows() {
    for (const auto* window : {&windows_.markerWindow, &windows_.indicatorWindow}) {
        if (const auto handle = window->load(); handle != 0) {
            platform_.windows->invalidate(handle);
        }
    }
}

Agent::StatusSnapshot Agent::statusSnapshot() const {
    StatusSnapshot snapshot;
    // The count from the same moment as the run: a recording that ends meanwhile does not show
    // as idle with the macro of the one before.
    run_.inOneStep([&](const Run::Status& run) {
        snapshot =
            StatusSnapshot{run.autoStart, run.continuous, macro_.size(), run.lastError, run.mode};
    });
    return snapshot;
}

Mode Agent::mode() const { return run_.mode(); }

bool Agent::isFree() const { return run_.free(); }

Mode Agent::indicatedMode() const { return run_.indicatedMode(); }

Agent::Replacement Agent::replaceWorkingMacro(timeline::Timeline events,
                                              std::optional<std::uint64_t> from) {
    Replacement result;
    const bool free = run_.whileFree([&] {
        if (!from) {
            result.revision = macro_.replace(std::move(events));
            return;
        }
        const auto [replaced, revision] = macro_.replaceAt(*from, std::move(events));
        result = Replacement{replaced ? Replaced::Done : Replaced::Stale, revision};
    });
    if (!free) return Replacement{Replaced::Busy, macro_.revision()};
    return result;
}

std::optional<timeline::Timeline> Agent::workingMacroWhenFree(
    std::optional<std::uint64_t> at) const {
    std::optional<timeline::Timeline> copy;
    (void)run_.whileFree([&] {
        auto versioned = macro_.copyVersioned();
        if (!at || *at == versioned.revision) copy = std::move(versioned.events);
    });
    return copy;
}

void Agent::editWorkingMacro(const std::function<void(timeline::Timeline&)>& change) {
    macro_.edit(change);
}

timeline::Timeline Agent::copyWorkingMacro(std::uint64_t* revision) {
    // The editor sees what the hooks have seen so far.
    drainRecordedInput();
    return macro_.copyInSlices(revision);
}

std::optional<shortcuts::Config> Agent::startShortcutWhenPlayable() const {
    std::optional<shortcuts::Config> config;
    (void)run_.whileFree([&] {
        if (!macro_.empty()) config = preferences_.startShortcut();
    });
    return config;
}

void Agent::endPlayback(StopReason reason) {
    personWatch_.arm(false);
    const std::uint64_t ended = run_.endPlayback(reason, unixMsNow());
    post(kMsgRefreshIndicator, static_cast<std::uintptr_t>(ended));
}

void Agent::overlayClosed() {
    // The UI thread takes the overlay's windows down on every stop, with or without an overlay
    // open: only the end of an overlay session says which screen the macro was made on.
    const bool overlayEnds = run_.mode() == Mode::Overlay;
    run_.endOverlay(unixMsNow());
    if (overlayEnds) macro_.setMadeOn(screenNow());
    persistActive();
}

std::optional<storage::MadeOnScreen> Agent::screenNow() {
    if (!platform_.input) return std::nullopt;
    storage::MadeOnScreen now{platform_.input->virtualScreen(), platform_.input->monitors()};
    if (!storage::validateMadeOn(now)) return std::nullopt;
    return now;
}

bool Agent::changeWorkingMacroScreen(std::optional<storage::MadeOnScreen> madeOn) {
    if (!run_.whileFree([&] { macro_.setMadeOn(std::move(madeOn)); })) return false;
    if (auto saved = macro_.saveMadeOn(paths_.workspaceFile); !saved) {
        markErr(base::wrap(kAutoSaveFailed, saved.error()));
    }
    return true;
}

base::Status Agent::startOverlay() {
    return startAndAnswer(kStartOverlay, [](Run::Claim& run, WorkingMacro&) {
        if (!run.free()) return base::Status(base::Error(std::string(kBusyText)));
        run.clearError();
        return base::Status();
    });
}

shortcuts::Config Agent::startShortcut() const { return preferences_.startShortcut(); }

std::optional<base::Status> Agent::changeStartShortcut(const shortcuts::Config& config) {
    // Held across the file write: another change cannot slip its value in between.
    std::lock_guard changing(preferences_.shortcutChange());
    if (!run_.whileFree([&] { preferences_.setStartShortcut(config); })) return std::nullopt;
    return shortcuts::save(paths_.shortcutConfigFile, config);
}

std::optional<base::Status> Agent::changeStartShortcut(const shortcuts::Config& config,
                                                       const shortcuts::Pacing& pacing) {
    std::lock_guard changing(preferences_.shortcutChange());
    bool pacingChanged = false;
    if (!run_.whileFree([&] {
            preferences_.setStartShortcut(config);
            pacingChanged = preferences_.startPacing() != pacing;
            preferences_.setStartPacing(pacing);
        })) {
        return std::nullopt;
    }
    if (auto saved = shortcuts::save(paths_.shortcutConfigFile, config); !saved) return saved;
    if (!pacingChanged) return base::Status();
    return shortcuts::savePacing(shortcuts::pacingPathBeside(paths_.shortcutConfigFile), pacing);
}

shortcuts::Pacing Agent::startPacing() const { return preferences_.startPacing(); }

std::string Agent::language() const { return preferences_.language(); }

bool Agent::changeLanguage(const std::string& language) {
    std::lock_guard changing(preferences_.languageChange());
    useLanguage(language);
    return overlay::writeLanguage(*platform_.system, language).ok();
}

void Agent::useLanguage(std::string language) { preferences_.setLanguage(std::move(language)); }

void Agent::setAutoStart(bool enabled) { run_.setAutoStart(enabled); }

void Agent::forgetStart(std::uint64_t id) {
    // A recording that never got its hooks holds nothing: closing it appends nothing.
    if (run_.forget(id) == Mode::Recording) macro_.closeRecording();
}

base::Status Agent::startAndAnswer(const StartOperation& operation, const Claim& claim,
                                   std::chrono::milliseconds timeout) {
    auto claimed = run_.claim(operation.mode, [&](Run::Claim& run) { return claim(run, macro_); });
    if (!claimed) return claimed.error();
    const std::uint64_t id = *claimed;

    auto answer = uiTasks_.ask(
        [this, id, operation]() -> base::Status {
            // A start that a stop forgot before this thread got to it sets nothing up: a later
            // start may have claimed the agent and been set up here already, and this one's
            // set-up would take that run's hooks and windows.
            if (!run_.inFlight(id)) return stoppedStartAnswer(*this, operation);
            StartSide* side = startSide_;
            if (side == nullptr) {
                forgetStart(id);
                return currentError(operation.failedText);
            }
            if (auto ready = side->setUp(operation.mode, id); !ready) {
                forgetStart(id);
                return ready;
            }
            if (!run_.enter(id)) {
                side->tearDown(id);
                return stoppedStartAnswer(*this, operation);
            }
            return {};
        },
        timeout);

    const auto windDownPlayback = [&] {
        if (operation.playback) run_.windDownPlayback();
    };
    if (!answer) {
        stopAll(StopReason::Error);
        windDownPlayback();
        return base::Error(std::string(operation.timeoutText));
    }
    if (!answer->ok() && operation.playback) {
        stopAll(StopReason::Error);
        windDownPlayback();
    }
    return std::move(*answer);
}

std::int64_t unixMsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

base::Result<std::string> newToken(platform::System& system) {
    std::array<std::uint8_t, 32> bytes{};
    if (auto status = system.randomBytes(bytes); !status) return status.error();
    return base::hexLower(bytes);
}

}  // namespace agent
