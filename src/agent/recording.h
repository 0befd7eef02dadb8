#pragma once

// Recording, the agent's side: the claim and the wait for the UI thread (`startRecord`), the
// hooks the UI thread installs and removes (`RecordingHooks`) with the task that drains what they
// queue into the working macro.

#include <chrono>
#include <deque>
#include <optional>
#include <memory>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "base/stop_signal.h"
#include "input/hook_thread.h"
#include "input/person_watch.h"
#include "input/recorder.h"
#include "platform/hooks.h"
#include "platform/windows.h"
#include "timeline/timeline.h"

namespace agent {

class Agent;
class WorkingMacro;

inline constexpr std::string_view kRecordBusy = "녹화/재생이 이미 진행 중입니다";
inline constexpr std::string_view kHooksFailed = "Windows 입력 녹화 후크 설치 실패";

// Claims the agent for a recording (the working macro emptied, the recorder's clock started)
// and waits up to 3 s for the UI thread to install the hooks.
[[nodiscard]] base::Status startRecord(Agent& agent);

// What the hooks queued, made into the working macro while a recording runs: each action timed
// by its own stamp, and what the recording holds down kept true to the system. A key-up the
// hooks never saw (it happened on the secure desktop, in an elevated program's window, while the
// hooks were out or the queue was full) would leave the key held for the rest of the replay, so
// at every recorded press, at every re-install and at the switch to the secure desktop the held
// keys and buttons that have come up are released right there. It also counts what the
// recording could not see (input::RecordingWarnings). One per agent, used by one drain at a
// time.
class RecordedInputDrain {
public:
    explicit RecordedInputDrain(Agent& agent) : agent_(agent) {}

    // Takes everything queued so far into `macro`; outside a recording it is dropped. True when
    // `watch` took some of it for the person's own input (a failsafe run stops on that).
    bool drain(input::HookQueue& queue, WorkingMacro& macro, input::PersonInputWatch& watch);

private:
    // Moves what the queue holds now behind what was taken before.
    void pull(input::HookQueue& queue);
    void apply(const input::HookEntry& entry, input::HookQueue& queue, WorkingMacro& macro,
               input::RecordingWarnings& more);
    // Releases what the recording holds that the system says is up (but `pressing`, the press
    // about to be recorded) and whose own release is not still on its way in the queue.
    void releaseWhatCameUp(input::HookQueue& queue, WorkingMacro& macro,
                           const timeline::Event* pressing);
    // Counts an elevated program that came to the foreground since the last look.
    void lookAtForeground(input::RecordingWarnings& more);

    Agent& agent_;
    std::deque<input::HookEntry> taken_;
    std::uint64_t droppedSeen_ = 0;
    // The recording the foreground was last looked at for, and what was in front then.
    std::optional<std::uint64_t> recording_;
    std::optional<platform::WindowHandle> lastForeground_;
};

// How long the recording lets input gather, once some came, before draining the hooks' queue
// into the working macro; with no input it does not wake at all. The pauses come from the
// stamps, so this only sets how fresh the editor's copy is between its own reads.
inline constexpr std::chrono::milliseconds kDrainPeriod{2};

// The two low-level hooks of a recording, on the hook thread, and the task that drains what
// they queue into the working macro. Owned and called by the UI thread.
class RecordingHooks final {
public:
    RecordingHooks(Agent& agent, platform::Hooks& hooks);
    ~RecordingHooks();
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    // Installs the mouse hook, then the keyboard hook, on the hook thread; nothing when both
    // are there. When either fails, neither stays, the failure is recorded in lastError and
    // the answer is false. The caller has armed F8 and disarms it on failure; the start it
    // belongs to is forgotten.
    bool install();
    // Removes both hooks and drains what they queued.
    void remove();
    bool installed() const { return thread_.installed(); }
    // The hook thread, for the overlay's key filter.
    input::HookThread& hookThread() { return thread_; }

private:
    Agent& agent_;
    input::HookThread thread_;
    std::shared_ptr<base::StopSignal> drainStop_;
    std::jthread drainer_;
};

}  // namespace agent
