#include "agent/playback.h"

#include <cmath>

#include "agent/agent.h"
#include "repeatmode/repeat.h"

namespace agent {

namespace {

bool settingsValid(const input::RunSettings& s) {
    // NaN fails every comparison, so it is caught by asking for finiteness first.
    return repeatmode::validate(s.repeat).ok() && std::isfinite(s.speed) && s.speed >= 0.1 &&
           s.speed <= 10 && s.countdown >= 0 && s.countdown <= 15 && s.jitterMs >= 0 &&
           s.jitterMs <= input::kMaxJitterMs && s.jitterPx >= 0 &&
           s.jitterPx <= input::kMaxJitterPx;
}

}  // namespace

base::Status play(Agent& agent, const input::RunSettings& settings) {
    if (!settingsValid(settings)) return base::Error(std::string(kPlaySettingsInvalid));

    // The run's stop signal. Made before the lock: making a timer calls the system.
    std::shared_ptr<platform::PauseTimer> timer = agent.platform().timers->makePauseTimer();
    auto copy = std::make_shared<timeline::Timeline>();
    const auto claimed =
        agent.startAndAnswer(kStartPlay, [&](Run::Claim& run, WorkingMacro& macro) -> base::Status {
            // Busy before empty: a run winding down after a stop refuses as busy.
            if (!run.free()) return base::Error(std::string(kPlayBusy));
            *copy = macro.copy();
            if (copy->empty()) return base::Error(std::string(kNothingToPlay));
            if (auto valid = timeline::validate(*copy); !valid) return valid;
            run.beginPlayback(
                [timer, &agent] {
                    timer->cancel();
                    agent.platform().input->interruptWaits();
                },
                settings.continuous);
            // Before the UI thread's set-up, which puts the hooks in for an armed watch.
            agent.personWatch().arm(settings.stopOnInput);
            run.clearError();
            return {};
        });
    if (!claimed) return claimed;

    // The agent going away stops the run like F8 does: the tasks cancel its timer first.
    agent.playbackTasks().startPlayback(
        [timer, &agent] {
            timer->cancel();
            agent.platform().input->interruptWaits();
        },
        [&agent, timer, copy, settings] {
            input::Pacer pacer(*timer);
            if (settings.stopOnInput) {
                agent.personWatch().useScreen(agent.platform().input->virtualScreen());
            }
            ForegroundWatchedInput watched(agent, *agent.platform().input, timer.get());
            watched.look();
            const auto played = input::playRun(watched, *timer, settings, *copy, pacer,
                                               agent.platform().screen.get());
            agent.markErr(played);
            agent.endPlayback(played.ok() ? StopReason::End : StopReason::Error);
        });
    return {};
}

void playFromF7(Agent& agent) {
    const auto playable = agent.startShortcutWhenPlayable();
    if (!playable) return;
    const shortcuts::Config config = *playable;
    const shortcuts::Pacing pacing = agent.startPacing();
    if (agent.tabs().count() == 0) return;
    // play waits for this very thread's answer, so it runs elsewhere. The saved settings are
    // used, never the last ones the editor sent; the macro kind is not looked at.
    agent.playbackTasks().startStarter([&agent, config, pacing] {
        const input::RunSettings settings{config.repeat, config.countdown, config.continuous,
                                          config.speed,  pacing.jitterMs,  pacing.jitterPx};
        if (auto played = play(agent, settings); !played) {
            agent.markErr(base::wrap(kF7PlayFailed, played.error()));
        }
    });
}

void ForegroundWatchedInput::look() {
    const auto window = agent_.platform().windows->foregroundWindow();
    if (lastForeground_ == window) return;
    lastForeground_ = window;
    if (window != 0 && agent_.windowElevated(window) == true) {
        agent_.markErr(base::Error(std::string(kElevatedTarget)));
    }
}

base::Status ForegroundWatchedInput::send(const platform::Action& action) {
    const bool down = action.kind != platform::InputKind::Move && !action.release;
    if (down && run_ != nullptr && run_->cancelled()) return {};
    look();
    // Noted before the move goes out, so that its echo in the hooks always finds it.
    if (action.kind == platform::InputKind::Move) agent_.personWatch().placed(action.x, action.y);
    return input_.send(action);
}

platform::ScreenRect ForegroundWatchedInput::virtualScreen() { return input_.virtualScreen(); }

PlaybackTasks::~PlaybackTasks() {
    // Starters first: one may be about to start a playback task.
    std::list<Starter> starters;
    {
        std::lock_guard guard(lock_);
        starters.swap(starters_);
    }
    starters.clear();
    std::thread playback;
    std::function<void()> cancel;
    {
        std::lock_guard guard(lock_);
        playback = std::move(playback_);
        cancel = std::move(cancelPlayback_);
    }
    if (cancel) cancel();
    if (playback.joinable()) playback.join();
}

void PlaybackTasks::startPlayback(std::function<void()> cancel, std::function<void()> task) {
    std::thread previous;
    {
        std::lock_guard guard(lock_);
        previous = std::move(playback_);
        cancelPlayback_ = std::move(cancel);
        playback_ = std::thread(std::move(task));
    }
    if (previous.joinable()) previous.join();
}

void PlaybackTasks::startStarter(std::function<void()> task) {
    std::list<Starter> done;
    {
        std::lock_guard guard(lock_);
        for (auto it = starters_.begin(); it != starters_.end();) {
            auto next = std::next(it);
            if (it->finished->load()) done.splice(done.end(), starters_, it);
            it = next;
        }
        auto finished = std::make_shared<std::atomic<bool>>(false);
        starters_.push_back(Starter{std::jthread([task = std::move(task), finished] {
                                        task();
                                        finished->store(true);
                                    }),
                                    finished});
    }
}

}  // namespace agent
