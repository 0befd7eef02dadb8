#pragma once

// Starting and ending a playback: the settings check, the claim, the UI thread's answer (F8 and
// the indicator), the playback task and its end; and F7, which plays the working macro with the
// saved start settings.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "input/player.h"
#include "platform/input.h"
#include "platform/timers.h"
#include "platform/windows.h"

namespace agent {

class Agent;

inline constexpr std::string_view kPlaySettingsInvalid = "반복·속도·카운트다운 설정 오류";
inline constexpr std::string_view kPlayBusy = "현재 다른 작업이 진행 중입니다";
inline constexpr std::string_view kNothingToPlay = "재생할 동작이 없습니다";
inline constexpr std::string_view kF7PlayFailed = "F7 매크로 실행 실패";
// Windows drops input sent to a program of a higher integrity level without an error: the run
// goes on, and the user is told why nothing happens.
inline constexpr std::string_view kElevatedTarget =
    "대상 창이 관리자 권한으로 실행 중이라 클릭과 키 입력이 차단됩니다";

// The input of a run, watching the foreground window: before the first action and whenever
// another window has come to the front, the integrity level of its process is compared with
// ours, and a higher one is recorded in lastError (kElevatedTarget). Sends everything on, and
// tells the run's failsafe where the cursor goes.
class ForegroundWatchedInput final : public platform::Input {
public:
    // `run`, when given, is the run's stop signal: once it is cancelled nothing new goes down
    // (a long text ends at its next character); releases still go out.
    ForegroundWatchedInput(Agent& agent, platform::Input& input,
                           const platform::PauseTimer* run = nullptr)
        : agent_(agent), input_(input), run_(run) {}

    // Looks at the foreground window now, if it changed since the last look.
    void look();

    base::Status send(const platform::Action& action) override;
    platform::ScreenRect virtualScreen() override;

private:
    Agent& agent_;
    platform::Input& input_;
    const platform::PauseTimer* run_;
    std::optional<platform::WindowHandle> lastForeground_;
};

// Checks the settings, claims the agent, has the UI thread arm F8 and show the indicator, and
// starts the playback task. Returns once the run has started or has been refused; never call it
// on the UI thread, which it waits for.
[[nodiscard]] base::Status play(Agent& agent, const input::RunSettings& settings);

// F7 on the UI thread: when the agent is free, holds a macro and an editor tab is open, plays it
// with the saved start settings from a task of its own. A refusal lands in lastError.
void playFromF7(Agent& agent);

// The threads playback runs on: the one playback task, and the F7 starters (each waits up to
// 3 s for the UI thread's answer). Stopping and joining them is this object's end.
class PlaybackTasks {
public:
    PlaybackTasks() = default;
    ~PlaybackTasks();
    PlaybackTasks(const PlaybackTasks&) = delete;
    PlaybackTasks& operator=(const PlaybackTasks&) = delete;

    // Starts the task of a claimed run; `cancel` ends it early when these tasks go away. The
    // previous run has ended by then (its end freed the agent); its thread is joined here.
    void startPlayback(std::function<void()> cancel, std::function<void()> task);
    // Starts one F7 starter; starters that have finished are joined here.
    void startStarter(std::function<void()> task);

private:
    struct Starter {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex lock_;
    std::list<Starter> starters_;
    std::function<void()> cancelPlayback_;
    std::thread playback_;
};

}  // namespace agent
