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
constexpr std::string_view kOverlayStartFailed = "좌표 배치 시작 실패";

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
      overlay_(*platform.windows, *platform.input, host_, agent.state.windows) {}

void UiThread::OverlayHost::withTimeline(const std::function<void(timeline::Timeline&)>& change) {
    std::lock_guard guard(ui_.agent_.state.stateLock);
    change(ui_.agent_.state.events);
}

std::string UiThread::OverlayHost::language() {
    std::lock_guard guard(ui_.agent_.state.stateLock);
    return ui_.agent_.state.language;
}

overlay::RunLabel UiThread::OverlayHost::runLabel() {
    std::lock_guard guard(ui_.agent_.state.stateLock);
    switch (ui_.agent_.state.mode) {
        case agent::Mode::Recording: return overlay::RunLabel::Recording;
        case agent::Mode::Playing: return overlay::RunLabel::Playing;
        default: return overlay::RunLabel::None;
    }
}

void UiThread::OverlayHost::recordError(std::string_view text) {
    ui_.agent_.markErr(base::Error(std::string(text)));
}

void UiThread::OverlayHost::overlayFailed() {
    std::lock_guard guard(ui_.agent_.state.stateLock);
    ui_.agent_.state.mode = agent::Mode::Idle;
}

void UiThread::OverlayHost::overlayClosed() {
    {
        std::lock_guard guard(ui_.agent_.state.stateLock);
        if (ui_.agent_.state.mode == agent::Mode::Overlay)
            ui_.agent_.state.mode = agent::Mode::Idle;
    }
    ui_.agent_.persistActive();
}

void UiThread::OverlayHost::releaseStopKey() { ui_.stopHotkey_.disarm(); }

void UiThread::registerWindowClass() { agent_.markErr(overlay_.ensureOverlayClass()); }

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
    const auto& tracker = agent_.state.sessionTracker;
    switch (message) {
        case agent::msgStopInput:
            stopInput();
            if (overlay_.overlayOpen()) overlay_.destroyOverlay();
            break;
        case agent::msgOpenOverlay: openOverlayRequest(); break;
        case agent::msgShowIndicator: showIndicatorRequest(); break;
        case agent::msgRefreshIndicator: {
            bool idle = false;
            {
                std::lock_guard guard(agent_.state.stateLock);
                idle = agent_.state.mode == agent::Mode::Idle;
            }
            if (idle) {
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
        case agent::msgStartRecording: startRecordingRequest(); break;
        default: break;
    }
}

void UiThread::openOverlayRequest() {
    // F8 first: an overlay the user cannot close with F8 is never shown.
    if (auto armed = stopHotkey_.arm(); !armed) {
        agent_.markErr(armed);
        agent_.acknowledge(&agent::AgentState::overlayAck,
                           agent_.currentError(input::kStopHotkeyFailed));
        agent_.stopAll();
        return;
    }
    overlay_.openOverlay();
    if (overlay_.overlayOpen()) {
        agent_.acknowledge(&agent::AgentState::overlayAck, {});
    } else {
        agent_.acknowledge(&agent::AgentState::overlayAck,
                           agent_.currentError(kOverlayStartFailed));
    }
}

void UiThread::showIndicatorRequest() {
    if (auto armed = stopHotkey_.arm(); !armed) {
        agent_.markErr(armed);
        agent_.acknowledge(&agent::AgentState::indicatorAck,
                           agent_.currentError(input::kStopHotkeyFailed));
        agent_.stopAll();
        return;
    }
    // A macro never runs without the panel that says F8 stops it.
    if (auto shown = overlay_.showIndicator(); !shown) {
        agent_.markErr(shown);
        agent_.acknowledge(&agent::AgentState::indicatorAck, shown);
        agent_.stopAll();
        return;
    }
    agent_.acknowledge(&agent::AgentState::indicatorAck, {});
}

void UiThread::startRecordingRequest() {
    if (auto armed = stopHotkey_.arm(); !armed) {
        agent_.markErr(armed);
        agent_.stopAll();
    } else if (recording_.install()) {
        bool recording = false;
        {
            std::lock_guard guard(agent_.state.stateLock);
            recording = agent_.state.mode == agent::Mode::Recording;
        }
        if (!recording) {
            // A stop came in while the hooks went in: none may stay behind.
            stopInput();
        } else if (auto shown = overlay_.showIndicator(); !shown) {
            agent_.markErr(shown);
            agent_.stopAll();
        }
    } else {
        stopHotkey_.disarm();
    }
    bool started = false;
    {
        std::lock_guard guard(agent_.state.stateLock);
        started = agent_.state.mode == agent::Mode::Recording && recording_.installed();
    }
    agent_.acknowledge(&agent::AgentState::recordAck,
                       started ? base::Status() : agent_.currentError(agent::kRecordStartFailed));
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
