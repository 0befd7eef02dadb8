#include "agent/recording.h"

#include <algorithm>

#include "agent/agent.h"

namespace agent {

namespace {

// Actions copied per hold of the state lock while recording: a few microseconds each.
constexpr std::size_t kCopySlice = 256;

}  // namespace

base::Status startRecord(Agent& agent) {
    const auto now = agent.recordingNow();
    return agent.startAndAnswer(kStartRecord, [&](AgentState& s) -> base::Status {
        if (!s.isFree()) return base::Error(std::string(kRecordBusy));
        s.events.clear();
        // Room for the whole recording at once: an append under the lock never moves the
        // macro, however long it grows.
        s.events.reserve(timeline::kMaxActions);
        s.lastError.clear();
        input::startRecordingClock(s.recordingClock, now);
        ++s.recordingSerial;
        return {};
    });
}

timeline::Timeline copyWorkingMacro(Agent& agent) {
    auto& state = agent.state;
    timeline::Timeline copy;
    std::uint64_t serial = 0;
    std::size_t known = 0;
    for (;;) {
        // Room is made outside the lock, for what is there and a little more.
        copy.reserve(known + kCopySlice);
        std::lock_guard guard(state.stateLock);
        if (state.mode != Mode::Recording) {
            // No hook appends now: one copy.
            copy = state.events;
            return copy;
        }
        if (serial != state.recordingSerial) {
            serial = state.recordingSerial;
            copy.clear();
        }
        known = state.events.size();
        const std::size_t end = std::min(known, copy.size() + kCopySlice);
        if (copy.capacity() < end) continue;
        copy.insert(copy.end(), state.events.begin() + static_cast<std::ptrdiff_t>(copy.size()),
                    state.events.begin() + static_cast<std::ptrdiff_t>(end));
        if (end == known) return copy;
    }
}

RecordingHooks::RecordingHooks(Agent& agent, platform::Hooks& hooks)
    : agent_(agent), hooks_(hooks), recorder_(*this, [&agent] { return agent.recordingNow(); }) {}

RecordingHooks::~RecordingHooks() { remove(); }

bool RecordingHooks::install() {
    if (mouseHook_ != 0 || keyboardHook_ != 0) return installed();
    // Both are asked for even when the first fails: the failure text names both answers.
    auto mouse = hooks_.installMouseHook(recorder_);
    auto keyboard = hooks_.installKeyboardHook(recorder_);
    if (mouse && keyboard) {
        mouseHook_ = *mouse;
        keyboardHook_ = *keyboard;
        return true;
    }
    if (mouse) (void)hooks_.removeHook(*mouse);
    if (keyboard) (void)hooks_.removeHook(*keyboard);
    const auto text = [](const base::Result<platform::HookHandle>& r) {
        return r ? std::string(kNoSystemError) : r.error().text();
    };
    agent_.markErr(base::Error(std::string(kHooksFailed) + ": mouse=" + text(mouse) +
                               " keyboard=" + text(keyboard)));
    return false;
}

void RecordingHooks::remove() {
    if (mouseHook_ != 0) (void)hooks_.removeHook(std::exchange(mouseHook_, 0));
    if (keyboardHook_ != 0) (void)hooks_.removeHook(std::exchange(keyboardHook_, 0));
}

void RecordingHooks::append(const timeline::Event& action,
                            input::RecordClock::time_point now) noexcept {
    try {
        std::lock_guard guard(agent_.state.stateLock);
        // Hooks keep firing between a stop and the UI thread's removal of them; all of that
        // is dropped here.
        if (agent_.state.mode != Mode::Recording) return;
        input::addEvent(agent_.state.events, agent_.state.recordingClock, action, now);
    } catch (...) {
        // Nothing may leave a hook procedure; a lost action is all that can go wrong here.
    }
}

}  // namespace agent
