#pragma once

// The agent role of the executable: one per logon session; run state, API token, data files,
// HTTP server, session expiry and the UI thread's message loop (app/ui_thread.h), until kMsgQuit
// arrives.

#include <string_view>

#include "agent/agent.h"
#include "platform/platform.h"

namespace app {

inline constexpr std::string_view kSingleInstanceName = "Local\\QuorvantileAgentSingleV2";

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
