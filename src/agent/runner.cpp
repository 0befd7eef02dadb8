#include "agent/runner.h"

#include <thread>

#include "api/http_server.h"
#include "api/routes.h"

namespace agent {

namespace {

constexpr std::chrono::milliseconds kShutdownGrace{2000};

}  // namespace

int AgentProcess::run() {
    auto token = newToken(*platform_.system);
    if (!token) return 1;  // without a secret nothing may be served
    agent_.state.apiToken = std::move(*token);

    if (auto exe = platform_.system->ownExePath(); exe) agent_.state.exePath = std::move(*exe);

    // The queue must exist before anything can post to the UI thread.
    platform_.messages->createQueue();
    agent_.state.uiThreadId = platform_.messages->currentThreadId();

    const api::Api api = api::makeAPI(agent_);
    api::Server server(
        api::ServerOptions{}, [&api](const api::Request& q, api::Response& r) { api(q, r); },
        [&api](const api::Request& q) { return api.waitsOnUiThread(q); });
    std::thread serverTask;
    if (auto listening = server.listen(); !listening) {
        // The agent keeps running without its API; the status shows why.
        agent_.markErr(listening);
    } else {
        serverTask = std::thread([&server] { server.serve(); });
    }

    platform::Message message;
    while (platform_.messages->getMessage(message)) {
        if (message.window == 0 && message.message >= msgStartRecording &&
            message.message <= msgDisarmStartHotkey) {
            if (!handleThreadMessage(message.message)) break;
            continue;
        }
        platform_.messages->dispatchMessage(message);
    }

    server.shutdown(kShutdownGrace);
    if (serverTask.joinable()) serverTask.join();
    return 0;
}

bool AgentProcess::handleThreadMessage(std::uint32_t message) {
    switch (message) {
        case msgQuit: return false;
        // Recording, overlay, indicator and the start hotkey arrive with their own modules;
        // until then their messages have no work to do on this thread.
        default: return true;
    }
}

}  // namespace agent
