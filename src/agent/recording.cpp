#include "agent/recording.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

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
    // The editor sees what the hooks have seen so far.
    agent.drainRecordedInput();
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
    : agent_(agent),
      thread_(
          hooks, agent.hookQueue(), agent.hookHealth(), [&agent] { return agent.recordingNow(); },
          input::HookThread::Callbacks{
              // Only handed on: the UI thread decides what a locked desktop means.
              [&agent] { (void)agent.post(kMsgDesktopLocked); },
              [] {
                  return std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                      .count();
              }}) {}

RecordingHooks::~RecordingHooks() { remove(); }

bool RecordingHooks::install() {
    if (thread_.installed()) return true;
    if (auto done = thread_.install(); !done) {
        agent_.markErr(base::Error(std::string(kHooksFailed) + ": " + done.error().text()));
        return false;
    }
    drainer_ = std::jthread([this](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        while (!stop.stop_requested()) {
            agent_.drainRecordedInput();
            (void)wake.wait_for(held, stop, kDrainPeriod, [] { return false; });
        }
    });
    return true;
}

void RecordingHooks::remove() {
    thread_.remove();
    if (drainer_.joinable()) {
        drainer_.request_stop();
        drainer_.join();
    }
    // Whatever came in before the hooks went: kept while the recording still runs, else
    // dropped, so that the next recording starts with an empty queue.
    agent_.drainRecordedInput();
}

}  // namespace agent
