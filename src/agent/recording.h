#pragma once

// Recording, the agent's side: the claim and the wait for the UI thread (`startRecord`), the
// hooks the UI thread installs and removes (`RecordingHooks`), and a copy of the working macro
// that never holds the state lock long enough to keep a hook waiting.

#include <string_view>

#include "base/result.h"
#include "input/recorder.h"
#include "platform/hooks.h"
#include "timeline/timeline.h"

namespace agent {

class Agent;

inline constexpr std::string_view kRecordBusy = "녹화/재생이 이미 진행 중입니다";
inline constexpr std::string_view kHooksFailed = "Windows 입력 녹화 후크 설치 실패";
// What the system says for a call that worked, where a failure text names both calls.
inline constexpr std::string_view kNoSystemError = "The operation completed successfully.";

// Claims the agent for a recording (the working macro emptied, the recorder's clock started)
// and waits up to 3 s for the UI thread to install the hooks.
[[nodiscard]] base::Status startRecord(Agent& agent);

// The working macro, copied. While a recording runs the low-level hooks need the state lock for
// every action, and the system drops a hook that keeps it waiting; so the copy is taken in short
// slices then, each under its own brief hold. A new recording starting meanwhile restarts it.
timeline::Timeline copyWorkingMacro(Agent& agent);

// The two low-level hooks of a recording and the recorder they feed. UI thread only.
class RecordingHooks final : private input::RecordingTarget {
public:
    RecordingHooks(Agent& agent, platform::Hooks& hooks);
    ~RecordingHooks() override;
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    // Installs the mouse hook, then the keyboard hook; nothing when one is already there. When
    // either fails, removes the other, records the failure in lastError and returns false. The
    // caller has armed F8 and disarms it on failure; the start it belongs to is forgotten.
    bool install();
    // Removes whichever hook is installed.
    void remove();
    bool installed() const { return mouseHook_ != 0 && keyboardHook_ != 0; }
    // What the hook procedures call: the recorder behind both hooks.
    platform::HookHandler& handler() { return recorder_; }

private:
    void append(const timeline::Event& action,
                input::RecordClock::time_point now) noexcept override;

    Agent& agent_;
    platform::Hooks& hooks_;
    input::Recorder recorder_;
    platform::HookHandle mouseHook_ = 0;
    platform::HookHandle keyboardHook_ = 0;
};

}  // namespace agent
