#pragma once

#include <string_view>

#include "base/result.h"

namespace agent {
class Agent;
}

namespace platform {
struct Platform;
}

namespace install {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "QuorvantileAgent";

// Writes (on) or removes (off) the logon autostart value for the agent's `exePath`.
[[nodiscard]] base::Status setRunKey(agent::Agent& agent, bool on);

// Asks the system's own "reg" program whether the autostart value is there. Never fails: any
// trouble reads as "not enabled".
bool autoStartEnabled(platform::Platform& platform);

}  // namespace install
