#include "app/agent_process.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/routes.h"
#include "api/session_endpoints.h"
#include "http/server.h"
#include "install/registration.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "platform/hotkeys.h"
#include "sessions/tracker.h"

namespace app {

namespace {

constexpr std::chrono::milliseconds kShutdownGrace{2000};

// Ends the session-expiry task at shutdown; a plain flag and a condition, so the task wakes at
// once instead of at its next tick.
class DoneSignal {
public:
    void close() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        changed_.notify_all();
    }
    // True when closed; false when `period` passed first.
    bool waitFor(std::chrono::steady_clock::duration period) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, period, [&] { return done_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
};

}  // namespace

UiThread::UiThread(agent::Agent& agent, platform::Platform& platform)
    : agent_(agent),
      platform_(platform),
      stopHotkey_(input::stopHotkey(*platform.hotkeys)),
      startHotkey_(input::startHotkey(*platform.hotkeys)) {}

bool UiThread::handleMessage(const platform::Message& message) {
    // Thread messages are recognised by number alone, whatever window the record names.
    switch (message.message) {
        case agent::msgQuit: return false;
        case agent::msgStartRecording:
        case agent::msgStopInput:
        case agent::msgOpenOverlay:
        case agent::msgShowIndicator:
        case agent::msgRefreshIndicator:
        case agent::msgArmStartHotkey:
        case agent::msgDisarmStartHotkey: handleThreadMessage(message.message); return true;
        case platform::kWmHotkey:
            if (message.wParam == static_cast<std::uintptr_t>(input::hotkeyStop)) {
                agent_.stopAll();
            } else if (message.wParam == static_cast<std::uintptr_t>(input::hotkeyStart)) {
                // F7 plays the working macro with the saved settings; the playback engine hooks
                // in here when it arrives.
            }
            return true;
        default: platform_.messages->dispatchMessage(message); return true;
    }
}

void UiThread::handleThreadMessage(std::uint32_t message) {
    const auto& tracker = agent_.state.sessionTracker;
    switch (message) {
        case agent::msgStopInput:
            // The overlay joins this teardown with its module, after the input side.
            stopInput();
            break;
        case agent::msgRefreshIndicator: {
            bool idle = false;
            {
                std::lock_guard guard(agent_.state.stateLock);
                idle = agent_.state.mode == agent::Mode::Idle;
            }
            if (idle) {
                stopHotkey_.disarm();
            } else if (const auto indicator = agent_.state.windows.indicatorWindow.load();
                       indicator != 0) {
                platform_.messages->invalidateWindow(indicator);
            }
            break;
        }
        // Session opens and closes race with these messages, so each looks at the session table
        // as it is now and lets F7 follow it: armed while at least one editor tab holds a
        // session, disarmed when none does. A refused F7 is only recorded: it stays dead until
        // the next session open tries again.
        case agent::msgArmStartHotkey:
            if (tracker.Count() > 0) agent_.markErr(startHotkey_.arm());
            break;
        case agent::msgDisarmStartHotkey:
            if (tracker.Count() == 0) startHotkey_.disarm();
            break;
        // msgStartRecording, msgOpenOverlay and msgShowIndicator are answered by the recorder,
        // the overlay and the indicator; until those exist the starters are not routed.
        default: break;
    }
}

void UiThread::stopInput() { stopHotkey_.disarm(); }

void UiThread::shutdown() {
    startHotkey_.disarm();
    stopInput();
    // Closing the overlay ends its mode and saves the working macro, whatever the mode was.
    {
        std::lock_guard guard(agent_.state.stateLock);
        if (agent_.state.mode == agent::Mode::Overlay) agent_.state.mode = agent::Mode::Idle;
    }
    agent_.persistActive();
}

base::Status AgentProcess::run() {
    platform_.system->setProcessDpiAware();
    // Another agent of this user already serves the browser: leave quietly.
    if (!platform_.system->claimSingleInstance(kSingleInstanceName)) return {};

    // Without a secret nothing may be served: the run ends here, as a failure of the process.
    auto token = agent::newToken(*platform_.system);
    if (!token) return base::wrap("API token", token.error());
    agent_.state.apiToken = std::move(*token);

    // The running file when it is an installed agent, else where the agent is registered.
    auto own = platform_.system->ownExePath();
    agent_.setExePath(
        own && installpaths::ValidInstalledExe(*own) ? *own : installpaths::appPath(platform_));

    agent_.loadDataFiles();
    const bool autoStart = install::autoStartEnabled(platform_);
    {
        std::lock_guard guard(agent_.state.stateLock);
        agent_.state.autoStart = autoStart;
    }

    // The queue must exist before anything can post to the UI thread.
    agent_.state.uiThreadId = platform_.messages->currentThreadId();
    platform_.messages->createQueue();
    UiThread ui(agent_, platform_);

    const api::Api api = api::makeAPI(agent_);
    http::Server server(
        http::ServerOptions{}, [&api](const http::Request& q, http::Response& r) { api(q, r); },
        [&api](const http::Request& q) { return api.mayBlock(q); });

    DoneSignal done;
    std::jthread expiry([this, &done] {
        while (!done.waitFor(sessions::kExpiryInterval)) {
            api::expireSessions(agent_, agent_.state.sessionTracker);
        }
    });
    std::jthread serverTask;
    if (auto listening = server.listen(); !listening) {
        // The agent keeps running without its API; the status would show why.
        agent_.markErr(listening);
    } else {
        serverTask = std::jthread([&server] { server.serve(); });
    }

    platform::Message message;
    bool quit = false;
    while (platform_.messages->getMessage(message)) {
        if (!ui.handleMessage(message)) {
            quit = true;
            break;
        }
    }

    if (quit) {
        // Shutdown order: F7, the expiry task, hooks/indicator/F8, the overlay (which also saves
        // the working macro), then the server with its grace period.
        done.close();
        ui.shutdown();
        server.shutdown(kShutdownGrace);
    } else {
        // The message queue failed: no orderly shutdown is possible, but the tasks still end.
        done.close();
        server.shutdown(std::chrono::milliseconds(0));
    }
    return {};
}

}  // namespace app
