#include "agent/agent.h"

namespace agent {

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
        endedEditing = state.mode == "recording" || state.mode == "overlay";
        if (state.cancelPlay) {
            state.cancelPlay();
            state.cancelPlay = nullptr;
        }
        state.mode = "idle";
        state.continuous = false;
        // playbackActive stays: the playback task clears it once it has released its input.
    }
    // A recording or an overlay edit survives being stopped.
    if (endedEditing) persistActive();
    post(msgStopInput);
}

void Agent::repaintAgentWindows() {
    for (const auto* window : {&state.ui.markerWindow, &state.ui.indicatorWindow}) {
        if (const auto handle = window->load(); handle != 0) {
            platform_.messages->invalidateWindow(handle);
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
        state.mode = std::string(operation.mode);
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
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(64);
    for (auto b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    return token;
}

}  // namespace agent
