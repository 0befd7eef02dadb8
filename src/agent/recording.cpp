#include "agent/recording.h"

#include <algorithm>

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
              },
              // A recording learns of it through the queue; the UI thread stops a playback.
              [&agent] { (void)agent.post(kMsgDesktopLocked, kSecureDesktopSwitch); }}) {}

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

namespace {

bool isPress(const timeline::Event& action) {
    return action.type == "key_down" || action.type == "mouse_down";
}

// Whether `entry` is the recorded release `release` (a "key_up" or "mouse_up" of the same key or
// button).
bool releases(const input::HookEntry& entry, const timeline::Event& release) {
    if (entry.kind != input::HookEntryKind::Input) return false;
    const auto action = input::recordedAction(entry.seen);
    return action && action->type == release.type && action->key == release.key &&
           action->button == release.button;
}

}  // namespace

bool RecordedInputDrain::drain(input::HookQueue& queue, WorkingMacro& macro,
                               input::PersonInputWatch& watch) {
    input::RecordingWarnings more;
    // Counted by the queue as it drops; whatever it dropped since the last drain belongs to the
    // recording open now, and to nothing outside one.
    const auto dropped = queue.dropped();
    more.inputDropped = dropped - droppedSeen_;
    droppedSeen_ = dropped;
    if (const auto open = macro.openRecording()) {
        if (recording_ != open) {
            recording_ = open;
            lastForeground_.reset();
        }
        lookAtForeground(more);
    }
    pull(queue);
    bool person = false;
    while (!taken_.empty()) {
        const input::HookEntry entry = taken_.front();
        taken_.pop_front();
        if (entry.kind == input::HookEntryKind::Input && watch.personal(entry.seen)) person = true;
        apply(entry, queue, macro, more);
    }
    macro.countWarnings(more);
    return person;
}

void RecordedInputDrain::pull(input::HookQueue& queue) {
    while (const auto entry = queue.pop()) taken_.push_back(*entry);
}

void RecordedInputDrain::apply(const input::HookEntry& entry, input::HookQueue& queue,
                               WorkingMacro& macro, input::RecordingWarnings& more) {
    switch (entry.kind) {
        case input::HookEntryKind::SecureDesktop:
            // Every key-up from here on happens where no hook sees it.
            macro.releaseRecorded([](const timeline::Event&) { return true; });
            return;
        case input::HookEntryKind::Reinstalled:
            ++more.hooksReinstalled;
            releaseWhatCameUp(queue, macro, nullptr);
            return;
        case input::HookEntryKind::Input: break;
    }
    const auto action = input::recordedAction(entry.seen);
    if (!action) {
        if (input::notRecordable(entry.seen)) ++more.notRecordable;
        return;
    }
    // Outside a recording (the hooks keep firing between a stop and their removal) the macro
    // adds nothing.
    if (isPress(*action)) releaseWhatCameUp(queue, macro, &*action);
    macro.appendRecorded(*action, entry.at);
}

void RecordedInputDrain::releaseWhatCameUp(input::HookQueue& queue, WorkingMacro& macro,
                                           const timeline::Event* pressing) {
    platform::Hooks* system = agent_.platform().hooks.get();
    if (system == nullptr) return;
    auto held = macro.heldByRecording();
    if (pressing != nullptr) {
        // A key held down repeats its press: that is no reason to let it go.
        std::erase_if(held, [&](const timeline::Event& release) {
            return release.key == pressing->key && release.button == pressing->button &&
                   (release.type == "key_up") == (pressing->type == "key_down");
        });
    }
    if (held.empty()) return;
    const auto asked = agent_.recordingNow();
    std::vector<timeline::Event> up;
    for (const auto& release : held) {
        const auto press = input::pressOf(release);
        if (press && system->systemHolds(*press) == false) up.push_back(release);
    }
    if (up.empty()) return;
    pull(queue);
    // The system answers for now. A drain that has fallen behind reaches this point with more
    // presses or a mark queued after it, and the answer may count key-ups that came after this
    // one (the Ctrl of a chord let go after its last key, the keys let go on the secure desktop
    // that came next): the last press or mark queued asks instead.
    if (std::any_of(taken_.begin(), taken_.end(), [](const input::HookEntry& later) {
            if (later.kind != input::HookEntryKind::Input) return true;
            const auto action = input::recordedAction(later.seen);
            return action && isPress(*action);
        })) {
        return;
    }
    // The system may have counted a key-up the hooks have queued and this drain has not taken
    // yet: the hook procedure runs before the system changes its key state, so whatever made a
    // key come up before the question is in the queue by now. Such a key comes up by its own
    // release, where it happened.
    std::erase_if(up, [&](const timeline::Event& release) {
        return std::any_of(taken_.begin(), taken_.end(), [&](const input::HookEntry& later) {
            return later.at <= asked && releases(later, release);
        });
    });
    if (up.empty()) return;
    macro.releaseRecorded([&](const timeline::Event& release) {
        return std::find(up.begin(), up.end(), release) != up.end();
    });
}

void RecordedInputDrain::lookAtForeground(input::RecordingWarnings& more) {
    platform::Windows* windows = agent_.platform().windows.get();
    if (windows == nullptr) return;
    const auto window = windows->foregroundWindow();
    if (lastForeground_ == window) return;
    lastForeground_ = window;
    if (window != 0 && agent_.windowElevated(window) == true) ++more.elevatedTarget;
}

}  // namespace agent
