#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

#include "platform/platform.h"
#include "platform/registry.h"

namespace install {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "QuorvantileAgent";

// Writes (on) or removes (off) the logon autostart value that starts `exePath` as the agent.
[[nodiscard]] base::Status setRunKey(platform::Registry& registry, std::string_view exePath,
                                     bool on);

// Asks the system's own "reg" program whether the autostart value is there. Never fails: any
// trouble reads as "not enabled".
bool autoStartEnabled(platform::Platform& platform);

}  // namespace install
