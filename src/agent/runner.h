#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "agent/agent.h"
#include "platform/platform.h"

namespace agent {

inline constexpr std::string_view kSingleInstanceName = "Local\\QuorvantileAgentSingleV2";
inline constexpr std::uint32_t kWmHotkey = 786;

// The agent role of the executable: one per logon session; run state, API token, data files,
// HTTP server, session expiry and the UI thread's message loop, until msgQuit arrives.
class AgentProcess {
public:
    explicit AgentProcess(platform::Platform& platform) : platform_(platform), agent_(platform) {}

    // Runs on the calling thread, which becomes the UI thread. Returns when the agent has shut
    // down, or at once when another agent already runs in this session; an error when the
    // agent cannot run at all (no random source for its API token).
    [[nodiscard]] base::Status run();
    // Asks the running agent to shut down (from any thread). False while the UI thread has not
    // published its id yet: nothing was sent.
    bool requestQuit() { return agent_.post(msgQuit); }

    Agent& agent() { return agent_; }

    // One message of the loop; false when the loop is to end (msgQuit). Public for tests that
    // drive the UI thread's decisions without a message queue.
    bool handleMessage(const platform::Message& message);

private:
    void handleThreadMessage(std::uint32_t message);
    void shutdownUiThread();

    platform::Platform& platform_;
    Agent agent_;
};

}  // namespace agent
