#pragma once

// The agent role of the executable: one per logon session; run state, API token, data files,
// HTTP server, session expiry and the UI thread's message loop (app/ui_thread.h), until kMsgQuit
// arrives.

#include <string_view>

#include "agent/agent.h"
#include "api/routes.h"
#include "app/session_end.h"
#include "app/ui_thread.h"
#include "platform/platform.h"

namespace app {

inline constexpr std::string_view kSingleInstanceName = "Local\\QuorvantileAgentSingleV2";

// What runs around the agent's state in its process: the UI thread's half and the API. The
// agent process builds it here, and so do the tests that drive a whole agent without a socket,
// so both run the same composition. Built on the thread that will run the message loop, once
// the agent's token and paths are set: the UI thread's queue exists from here on.
class AgentParts {
public:
    AgentParts(agent::Agent& agent, platform::Platform& platform);
    AgentParts(const AgentParts&) = delete;
    AgentParts& operator=(const AgentParts&) = delete;

    UiThread& ui() { return ui_; }
    const SessionEndWindow& sessionEnd() const { return sessionEnd_; }
    const api::Api& api() const { return api_; }
    // The UI thread's message loop, on the calling thread. True when it ended with a quit, after
    // the UI thread has taken down what it holds; false when the queue itself failed.
    bool runMessageLoop();

private:
    static agent::Agent& withQueue(agent::Agent& agent, platform::Platform& platform);

    platform::Platform& platform_;
    UiThread ui_;
    // The hidden window that hears of the end of the session.
    SessionEndWindow sessionEnd_;
    api::Api api_;
};

class AgentProcess {
public:
    explicit AgentProcess(platform::Platform& platform) : platform_(platform), agent_(platform) {}

    // Runs on the calling thread, which becomes the UI thread. Returns when the agent has shut
    // down, or at once when another agent already runs in this session; an error when the
    // agent cannot run at all (no random source for its API token).
    [[nodiscard]] base::Status run();
    // Asks the running agent to shut down (from any thread). False while the UI thread has not
    // published its id yet: nothing was sent.
    bool requestQuit() { return agent_.post(agent::kMsgQuit); }

    agent::Agent& agent() { return agent_; }

private:
    platform::Platform& platform_;
    agent::Agent agent_;
};

}  // namespace app
