#include "agent/agent.h"

#include <array>
#include <condition_variable>

#include "agent/playback.h"
#include "base/hex.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

namespace agent {

namespace {

constexpr std::string_view kAutoSaveFailed = "매크로 자동 저장 실패";
constexpr std::string_view kShortcutLoadFailed = "단축키 실행 설정을 불러오지 못했어요";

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

void ReplyQueue::put(base::Status answer) {
    {
        std::lock_guard guard(lock_);
        if (answer_) return;  // one slot: a second answer has nowhere to go
        answer_ = std::move(answer);
    }
    arrived_.notify_one();
}

std::optional<base::Status> ReplyQueue::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    if (!arrived_.wait_for(guard, timeout, [&] { return answer_.has_value(); })) {
        return std::nullopt;
    }
    return std::move(answer_);
}

Agent::Agent(platform::Platform& platform)
    : platform_(platform), playbackTasks_(std::make_unique<PlaybackTasks>()) {}

// The task members come last: they are stopped and joined before anything they use goes away.
Agent::~Agent() = default;

void Agent::setExePath(std::string exePath) {
    paths_ = dataPathsFor(exePath);
    state.exePath = std::move(exePath);
}

void Agent::loadDataFiles() {
    if (auto shortcut = shortcuts::Load(paths_.shortcutConfigFile); !shortcut) {
        markErr(base::wrap(kShortcutLoadFailed, shortcut.error()));
    } else {
        std::lock_guard guard(state.stateLock);
        state.startShortcut = *shortcut;
    }
    if (auto events = storage::Load(paths_.workspaceFile); !events) {
        markErr(events.error());
    } else {
        std::lock_guard guard(state.stateLock);
        state.events = std::move(*events);
    }
}

void Agent::persistActive() {
    // Held for the whole save so that two saves never interleave their renames; stateLock
    // nests inside it only for the copy.
    std::lock_guard saving(workspaceSaveLock);
    timeline::Timeline copy;
    {
        std::lock_guard guard(state.stateLock);
        copy = state.events;
    }
    if (auto saved = storage::Save(paths_.workspaceFile, copy); !saved) {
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
        if (!stop.stop_requested()) post(msgQuit);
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

void Agent::acknowledge(ReplySlot AgentState::*slot, base::Status answer) {
    ReplySlot queue;
    {
        std::lock_guard guard(state.stateLock);
        queue = std::move(state.*slot);
        state.*slot = nullptr;
    }
    if (queue) queue->put(std::move(answer));
}

void Agent::stopAll() {
    bool endedEditing = false;
    {
        std::lock_guard guard(state.stateLock);
        endedEditing = state.mode == Mode::Recording || state.mode == Mode::Overlay;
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
    post(msgStopInput);
}

void Agent::repaintAgentWindows() {
    for (const auto* window : {&state.windows.markerWindow, &state.windows.indicatorWindow}) {
        if (const auto handle = window->load(); handle != 0) {
            platform_.windows->invalidate(handle);
        }
    }
}

bool Agent::post(std::uint32_t message) {
    const std::uint32_t thread = state.uiThreadId;
    if (thread == 0) return false;
    return platform_.messages->postThreadMessage(thread, message, 0, 0);
}

base::Status Agent::startAndAnswer(const StartOperation& operation,
                                   const std::function<base::Status(AgentState&)>& claim,
                                   std::chrono::milliseconds timeout) {
    ReplySlot reply = std::make_shared<ReplyQueue>();
    {
        std::lock_guard guard(state.stateLock);
        if (auto refused = claim(state); !refused) return refused;
        state.mode = operation.mode;
        state.*operation.slot = reply;
    }
    post(operation.message);

    const auto windDownPlayback = [&] {
        if (!operation.playback) return;
        std::lock_guard guard(state.stateLock);
        state.playbackActive = false;
    };

    auto answer = reply->waitFor(timeout);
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
