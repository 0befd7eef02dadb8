#include "agent/runner.h"

#include <thread>

#include "api/http_server.h"
#include "api/routes.h"
#include "api/session_endpoints.h"
#include "input/hotkeys.h"
#include "install/registration.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "storage/data_files.h"

namespace agent {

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

base::Status AgentProcess::run() {
    platform_.system->setProcessDpiAware();
    // Another agent of this user already serves the browser: leave quietly.
    if (!platform_.system->claimSingleInstance(kSingleInstanceName)) return {};

    // Without a secret nothing may be served: the run ends here, as a failure of the process.
    auto token = newToken(*platform_.system);
    if (!token) return base::wrap("API token", token.error());
    agent_.state.apiToken = std::move(*token);

    // The running file when it is an installed agent, else where the agent is registered.
    auto own = platform_.system->ownExePath();
    agent_.state.exePath = own && installpaths::ValidInstalledExe(*own)
                               ? *own
                               : installpaths::appPath(platform_);

    storage::installWorkspacePersister(agent_);
    storage::loadStartShortcutAtStart(agent_);
    storage::loadWorkspaceAtStart(agent_);
    const bool autoStart = install::autoStartEnabled(platform_);
    {
        std::lock_guard guard(agent_.state.stateLock);
        agent_.state.autoStart = autoStart;
    }

    // The queue must exist before anything can post to the UI thread.
    agent_.state.uiThreadId = platform_.messages->currentThreadId();
    platform_.messages->createQueue();

    const api::Api api = api::makeAPI(agent_);
    api::Server server(
        api::ServerOptions{}, [&api](const api::Request& q, api::Response& r) { api(q, r); },
        [&api](const api::Request& q) { return api.mayBlock(q); });

    DoneSignal done;
    std::thread expiry([this, &done] {
        while (!done.waitFor(sessions::kExpiryInterval)) {
            api::expireSessions(agent_, agent_.state.sessionTracker);
        }
    });
    std::thread serverTask;
    if (auto listening = server.listen(); !listening) {
        // The agent keeps running without its API; the status would show why.
        agent_.markErr(listening);
    } else {
        serverTask = std::thread([&server] { server.serve(); });
    }

    platform::Message message;
    bool quit = false;
    while (platform_.messages->getMessage(message)) {
        if (!handleMessage(message)) {
            quit = true;
            break;
        }
    }

    if (quit) {
        // Shutdown order: F7, the expiry task, hooks/indicator/F8, the overlay (which also saves
        // the working macro), then the server with its grace period.
        if (agent_.state.ui.startHotkeyArmed) input::disarmStartHotkey(agent_);
        done.close();
        shutdownUiThread();
        server.shutdown(kShutdownGrace);
    } else {
        // The message queue failed: no orderly shutdown is possible, but the tasks still end.
        done.close();
        server.shutdown(std::chrono::milliseconds(0));
    }
    if (serverTask.joinable()) serverTask.join();
    expiry.join();
    return {};
}

bool AgentProcess::handleMessage(const platform::Message& message) {
    // Thread messages are recognised by number alone, whatever window the record names.
    if (message.message >= msgStartRecording && message.message <= msgDisarmStartHotkey) {
        if (message.message == msgQuit) return false;
        handleThreadMessage(message.message);
        return true;
    }
    if (message.message == kWmHotkey) {
        if (message.wParam == static_cast<std::uintptr_t>(input::hotkeyStop)) {
            agent_.stopAll();
        } else if (message.wParam == static_cast<std::uintptr_t>(input::hotkeyStart)) {
            // F7 plays the working macro with the saved settings; the playback engine hooks in
            // here when it arrives.
        }
        return true;
    }
    platform_.messages->dispatchMessage(message);
    return true;
}

void AgentProcess::handleThreadMessage(std::uint32_t message) {
    auto& tracker = agent_.state.sessionTracker;
    switch (message) {
        case msgStopInput:
            // Recording hooks, the indicator and the overlay join this teardown with their
            // modules; F8 is released here already.
            input::disarmHotkey(agent_);
            break;
        case msgRefreshIndicator: {
            bool idle = false;
            {
                std::lock_guard guard(agent_.state.stateLock);
                idle = agent_.state.mode == "idle";
            }
            if (idle) {
                input::disarmHotkey(agent_);
            } else if (const auto indicator = agent_.state.ui.indicatorWindow.load();
                       indicator != 0) {
                platform_.messages->invalidateWindow(indicator);
            }
            break;
        }
        case msgArmStartHotkey: input::onArmStartHotkey(agent_, tracker); break;
        case msgDisarmStartHotkey: input::onDisarmStartHotkey(agent_, tracker); break;
        // msgStartRecording, msgOpenOverlay and msgShowIndicator are answered by the recorder,
        // the overlay and the indicator; until those exist the starters are not routed.
        default: break;
    }
}

void AgentProcess::shutdownUiThread() {
    input::disarmHotkey(agent_);
    // Closing the overlay ends its mode and saves the working macro, whatever the mode was.
    {
        std::lock_guard guard(agent_.state.stateLock);
        if (agent_.state.mode == "overlay") agent_.state.mode = "idle";
    }
    agent_.persistActive();
}

}  // namespace agent
