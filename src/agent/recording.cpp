#include "agent/recording.h"

#include "agent/agent.h"

namespace agent {

base::Status startRecord(Agent& agent) {
    const auto now = agent.recordingNow();
    return agent.startAndAnswer(kStartRecord,
                                [&](Run::Claim& run, WorkingMacro& macro) -> base::Status {
                                    if (!run.free()) return base::Error(std::string(kRecordBusy));
                                    macro.beginRecording(now);
                                    run.clearError();
                                    return {};
                                });
}

RecordingHooks::RecordingHooks(Agent& agent, platform::Hooks& hooks)
    : agent_(agent),
      thread_(
          hooks, agent.hookQueue(), agent.hookHealth(), [&agent] { return agent.recordingNow(); },
          input::HookThread::Callbacks{
              // Only handed on: the UI thread decides what a locked desktop means.
              [&agent] { (void)agent.post(kMsgDesktopLocked); }, unixMsNow,
              // A recording without hooks would go on saying "recording" and record nothing.
              [&agent](const base::Error& failure) {
                  agent.markErr(base::wrap(kHooksFailed, failure));
                  (void)agent.post(kMsgHooksLost);
              }}) {}

RecordingHooks::~RecordingHooks() { remove(); }

bool RecordingHooks::install() {
    if (thread_.installed()) return true;
    if (auto done = thread_.install(); !done) {
        agent_.markErr(base::Error(std::string(kHooksFailed) + ": " + done.error().text()));
        return false;
    }
    drainStop_ = std::make_shared<base::StopSignal>();
    // The drainer sleeps while no input comes (an idle recording costs no wake-ups), and once
    // some came, takes what arrives within kDrainPeriod with it.
    drainer_ = std::jthread([this, stop = drainStop_] {
        auto& queue = agent_.hookQueue();
        for (;;) {
            const auto seen = queue.signals();
            agent_.drainRecordedInput();
            if (stop->requested()) return;
            queue.waitForPush(seen);
            if (stop->waitFor(kDrainPeriod)) return;
        }
    });
    return true;
}

void RecordingHooks::remove() {
    thread_.remove();
    if (drainer_.joinable()) {
        drainStop_->request();
        agent_.hookQueue().wake();
        drainer_.join();
    }
    // Whatever came in before the hooks went: kept while the recording still runs, else
    // dropped, so that the next recording starts with an empty queue.
    agent_.drainRecordedInput();
}

}  // namespace agent
