#pragma once

#include <string>

#include "agent/agent.h"
#include "platform/platform.h"

namespace agent {

// The agent role of the executable: run state, API token, HTTP server and the UI thread's
// message loop, until msgQuit arrives.
class AgentProcess {
public:
    explicit AgentProcess(platform::Platform& platform) : platform_(platform), agent_(platform) {}

    // Runs on the calling thread, which becomes the UI thread. Returns the process exit code.
    int run();
    // Asks the running agent to shut down (from any thread).
    void requestQuit() { agent_.post(msgQuit); }

    Agent& agent() { return agent_; }

private:
    // One thread message of the agent's own range; false when the loop is to end.
    bool handleThreadMessage(std::uint32_t message);

    platform::Platform& platform_;
    Agent agent_;
};

}  // namespace agent
