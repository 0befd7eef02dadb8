#include "app/agent_process.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent/playback.h"
#include "api/routes.h"
#include "api/session_endpoints.h"
#include "http/server.h"
#include "install/registration.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "peers/peers.h"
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
      startHotkey_(input::startHotkey(*platform.hotkeys)),
      recording_(agent, *platform.hooks),
      overlay_(*platform.windows, *platform.input, host_, agent.windowHandles()) {
    agent_.attachStartSide(this);
}

UiThread::~UiThread() { agent_.attachStartSide(nullptr); }

void UiThread::OverlayHost::withTimeline(const std::function<void(timeline::Timeline&)>& change) {
    ui_.agent_.editWorkingMacro(change);
}

std::string UiThread::OverlayHost::language() { return ui_.agent_.language(); }

overlay::RunLabel UiThread::OverlayHost::runLabel() {
    // The panel may be painted while its start is still being set up.
    switch (ui_.agent_.indicatedMode()) {
        case agent::Mode::Recording: return overlay::RunLabel::Recording;
        case agent::Mode::Playing: return overlay::RunLabel::Playing;
        default: return overlay::RunLabel::None;
    }
}

void UiThread::OverlayHost::recordError(std::string_view text) {
    ui_.agent_.markErr(base::Error(std::string(text)));
}

// The overlay opens only while its start is set up; that start's failed answer frees the agent.
void UiThread::OverlayHost::overlayFailed() {}

void UiThread::OverlayHost::overlayClosed() { ui_.agent_.overlayClosed(); }

void UiThread::OverlayHost::releaseStopKey() { ui_.stopHotkey_.disarm(); }

void UiThread::registerWindowClass() {
    if (auto registered = overlay_.ensureOverlayClass(); !registered) {
        agent_.markErr(registered);
        return;
    }
    overlay_.spendStartupShow();
}

bool UiThread::handleMessage(const platform::Message& message) {
    // Thread messages are recognised by number alone, whatever window the record names.
    switch (message.message) {
        case agent::msgQuit: return false;
        case agent::msgRunTask: agent_.uiTasks().run(message); return true;
        case agent::msgStopInput:
        case agent::msgRefreshIndicator:
        case agent::msgArmStartHotkey:
        case agent::msgDisarmStartHotkey: handleThreadMessage(message.message); return true;
        case platform::kWmHotkey:
            if (input::isStopHotkey(message.wParam)) {
                agent_.stopAll();
            } else if (message.wParam == static_cast<std::uintptr_t>(input::hotkeyStart)) {
                agent::playFromF7(agent_);
            }
            return true;
        default: platform_.messages->dispatchMessage(message); return true;
    }
}

void UiThread::handleThreadMessage(std::uint32_t message) {
    const auto& tracker = agent_.tabs();
    switch (message) {
        case agent::msgStopInput: tearDown(); break;
        case agent::msgRefreshIndicator: {
            if (agent_.mode() == agent::Mode::Idle) {
                overlay_.hideIndicator();
                stopHotkey_.disarm();
            } else {
                overlay_.refreshIndicator();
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
        default: break;
    }
}

base::Status UiThread::setUp(agent::Mode mode) {
    // F8 first: nothing records, runs or covers the screen that F8 cannot stop.
    if (auto armed = stopHotkey_.arm(); !armed) {
        agent_.markErr(armed);
        agent_.stopAll();
        return agent_.currentError(input::kStopHotkeyFailed);
    }
    if (mode == agent::Mode::Overlay) {
        overlay_.openOverlay();
        if (!overlay_.overlayOpen()) return agent_.currentError(agent::kStartOverlay.failedText);
        return {};
    }
    if (mode == agent::Mode::Recording && !recording_.install()) {
        stopHotkey_.disarm();
        return agent_.currentError(agent::kStartRecord.failedText);
    }
    // Nothing runs or records without the panel that says F8 stops it.
    if (auto shown = overlay_.showIndicator(); !shown) {
        agent_.markErr(shown);
        agent_.stopAll();
        return shown;
    }
    return {};
}

void UiThread::tearDown() {
    stopInput();
    if (overlay_.overlayOpen()) overlay_.destroyOverlay();
}

void UiThread::stopInput() {
    // Hooks first: while they are in, every keystroke and mouse move of the whole desktop waits
    // for this thread.
    recording_.remove();
    overlay_.hideIndicator();
    stopHotkey_.disarm();
}

void UiThread::shutdown() {
    recording_.remove();
    startHotkey_.disarm();
    stopInput();
    // Closing the overlay ends its mode and saves the working macro, whatever the mode was.
    overlay_.destroyOverlay();
}

base::Status AgentProcess::run() {
    platform_.system->setProcessDpiAware();
    // Another agent of this user already serves the browser: leave quietly.
    if (!platform_.system->claimSingleInstance(kSingleInstanceName)) return {};

    // Without a secret nothing may be served: the run ends here, as a failure of the process.
    auto token = agent::newToken(*platform_.system);
    if (!token) return base::wrap("API token", token.error());
    agent_.setApiToken(std::move(*token));

    // The running file when it is an installed agent, else where the agent is registered.
    auto own = platform_.system->ownExePath();
    agent_.setExePath(
        own && installpaths::ValidInstalledExe(*own) ? *own : installpaths::appPath(platform_));

    agent_.loadDataFiles();
    agent_.setAutoStart(install::autoStartEnabled(platform_));

    // The queue must exist before anything can post to the UI thread.
    agent_.uiTasks().attach(platform_.messages->currentThreadId());
    platform_.messages->createQueue();
    UiThread ui(agent_, platform_);
    ui.registerWindowClass();

    const api::Api api = api::makeAPI(agent_);
    // Loopback is shared by every account of the machine: only the agent's own user's
    // processes are served, judged once per connection before anything of it is read.
    const peers::PeerCheck peerCheck(*platform_.accounts);
    http::ServerOptions serverOptions;
    serverOptions.admit = [&peerCheck](const http::ConnectionEnds& ends) {
        return peerCheck
            .judge({ends.peerAddress, ends.peerPort}, {ends.localAddress, ends.localPort})
            .admit;
    };
    serverOptions.refusalText = std::string(peers::kRefusalText);
    http::Server server(
        std::move(serverOptions), [&api](const http::Request& q, http::Response& r) { api(q, r); },
        [&api](const http::Request& q) { return api.mayBlock(q); });

    DoneSignal done;
    std::jthread expiry([this, &done] {
        while (!done.waitFor(sessions::kExpiryInterval)) {
            api::expireSessions(agent_, agent_.tabs());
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
        // Shutdown order: the recording hooks, F7, indicator/F8, the overlay (which also saves
        // the working macro), the expiry task, then the server with its grace period.
        ui.shutdown();
        done.close();
        server.shutdown(kShutdownGrace);
    } else {
        // The message queue failed: no orderly shutdown is possible, but the tasks still end.
        done.close();
        server.shutdown(std::chrono::milliseconds(0));
    }
    return {};
}

}  // namespace app
