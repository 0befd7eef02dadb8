#include "app/agent_process.h"

#include <cstdint>
#include <cstdio>
#include <thread>

#include "api/session_endpoints.h"
#include "base/stop_signal.h"
#include "http/server.h"
#include "install/registration.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "peers/peers.h"
#include "sessions/tracker.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace app {

namespace {

constexpr std::chrono::milliseconds kShutdownGrace{2000};

// Every connection costs a descriptor. A desktop session hands its programs a soft limit of
// 1,024 while the hard limit is far higher: the agent takes all it may have, and caps its
// connections below it. Windows has no such limit on sockets.
std::size_t connectionCapOfProcess() {
#ifdef _WIN32
    return http::kMaxConnections;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return http::connectionCap(1024);
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const auto soft = static_cast<std::uint64_t>(limit.rlim_cur);
    return http::connectionCap(limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : soft);
#endif
}

}  // namespace

agent::Agent& AgentParts::withQueue(agent::Agent& agent, platform::Platform& platform) {
    // The queue must exist before anything can post to the UI thread.
    agent.uiTasks().attach(platform.messages->currentThreadId());
    platform.messages->createQueue();
    return agent;
}

AgentParts::AgentParts(agent::Agent& agent, platform::Platform& platform)
    : platform_(platform),
      ui_(withQueue(agent, platform), platform),
      sessionEnd_(agent, *platform.windows),
      api_(api::makeAPI(agent)) {
    ui_.registerWindowClass();
    sessionEnd_.create();
}

bool AgentParts::runMessageLoop() {
    platform::Message message;
    while (platform_.messages->getMessage(message)) {
        if (!ui_.handleMessage(message)) {
            // Shutdown order: the recording hooks, F7, indicator/F8, the overlay (which also
            // saves the working macro); the process ends its tasks and the server after this.
            ui_.shutdown();
            return true;
        }
    }
    return false;
}

base::Status AgentProcess::run() {
    platform_.system->setProcessDpiAware();
    // Another agent of this user already serves the browser: leave quietly. A guard that
    // cannot be set up at all ends the start with its reason. Where the guard needs a folder,
    // it is the user's default data folder, the same for every agent of the user wherever it
    // was installed.
    auto claimed = platform_.system->claimSingleInstance(
        kSingleInstanceName,
        installpaths::folderOf(installpaths::defaultAppPath(*platform_.system)));
    if (!claimed) return claimed.error();
    if (!*claimed) return {};

    // Without a secret nothing may be served: the run ends here, as a failure of the process.
    auto token = agent::newToken(*platform_.system);
    if (!token) return base::wrap("API token", token.error());
    agent_.setApiToken(std::move(*token));

    // The running file when it is an installed agent, else where the agent is registered.
    auto own = platform_.system->ownExePath();
    agent_.setExePath(
        own && installpaths::validInstalledExe(*own) ? *own : installpaths::appPath(platform_));

    agent_.loadDataFiles();
    agent_.setAutoStart(install::autoStartEnabled(platform_));

    AgentParts parts(agent_, platform_);
    const api::Api& api = parts.api();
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
    serverOptions.maxConnections = connectionCapOfProcess();
    http::Server server(
        std::move(serverOptions), [&api](const http::Request& q, http::Response& r) { api(q, r); },
        [&api](const http::Request& q) { return api.mayBlock(q); });

    // Ends the expiry task at shutdown at once instead of at its next tick.
    base::StopSignal done;
    std::jthread expiry([this, &done] {
        while (!done.waitFor(sessions::kExpiryInterval)) {
            api::expireSessions(agent_, agent_.tabs());
        }
    });
    std::jthread serverTask;
    if (auto listening = server.listen(); !listening) {
        // The agent keeps running without its API; the status would show why, but nobody can
        // ask it: whoever started it from a terminal learns it here.
        std::fprintf(stderr, "QuorvantileAgent: %s\n", listening.error().text().c_str());
        agent_.markErr(listening);
    } else {
        serverTask = std::jthread([&server] { server.serve(); });
    }

    if (parts.runMessageLoop()) {
        // After the UI thread's own shutdown: the expiry task, then the server with its grace
        // period.
        done.request();
        server.shutdown(kShutdownGrace);
        if (parts.ui().displayLost()) {
            return base::Error(
                "the desktop's display went away; what was recording or being edited was "
                "stopped and saved, and the agent ends");
        }
    } else {
        // The message queue failed: no orderly shutdown is possible, but the tasks still end.
        done.request();
        server.shutdown(std::chrono::milliseconds(0));
    }
    return {};
}

}  // namespace app
