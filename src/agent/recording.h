#pragma once

// Recording, the agent's side: the claim and the wait for the UI thread (`startRecord`), the
// hooks the UI thread installs and removes (`RecordingHooks`) with the task that drains what they
// queue into the working macro.

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "base/stop_signal.h"
#include "input/hook_thread.h"
#include "input/recorder.h"
#include "platform/hooks.h"
#include "timeline/timeline.h"

namespace agent {

class Agent;

inline constexpr std::string_view kRecordBusy = "녹화/재생이 이미 진행 중입니다";
inline constexpr std::string_view kHooksFailed = "Windows 입력 녹화 후크 설치 실패";

// Claims the agent for a recording (the working macro emptied, the recorder's clock started)
// and waits up to 3 s for the UI thread to install the hooks.
[[nodiscard]] base::Status startRecord(Agent& agent);

// How often the recording drains the hooks' queue into the working macro. The pauses come from
// the stamps, so this only sets how fresh the editor's copy is between its own reads.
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
