#pragma once

// The agent role of the executable: one per logon session; run state, API token, data files,
// HTTP server, session expiry and the UI thread's message loop, until msgQuit arrives.

#include <cstdint>
#include <string_view>

#include "agent/agent.h"
#include "input/hotkeys.h"
#include "platform/platform.h"

namespace app {

inline constexpr std::string_view kSingleInstanceName = "Local\\QuorvantileAgentSingleV2";

// What the UI thread owns and does with the messages of its queue. Everything here runs on the
// UI thread only.
class UiThread {
public:
    UiThread(agent::Agent& agent, platform::Platform& platform);

    // One message of the loop; false when the loop is to end (msgQuit).
    bool handleMessage(const platform::Message& message);
    // The UI thread's part of the shutdown: F7, then hooks, indicator and F8, then the overlay,
    // which also saves the working macro.
    void shutdown();

    bool stopHotkeyArmed() const { return stopHotkey_.armed(); }
    bool startHotkeyArmed() const { return startHotkey_.armed(); }

private:
    void handleThreadMessage(std::uint32_t message);
    // Removes what the input side holds: recording hooks, the indicator and F8.
    void stopInput();

    agent::Agent& agent_;
    platform::Platform& platform_;
    input::HotkeyRegistration stopHotkey_;
    input::HotkeyRegistration startHotkey_;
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
    bool requestQuit() { return agent_.post(agent::msgQuit); }

    agent::Agent& agent() { return agent_; }

private:
    platform::Platform& platform_;
    agent::Agent agent_;
};

}  // namespace app
