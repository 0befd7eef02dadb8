#pragma once

#include <string_view>

namespace agentversion {

// This build's version: reported by the health, build, boot and status replies, and required of
// a freshly started agent by the installer.
inline constexpr std::string_view kAgentVersion = "17.6.0-rc6";

// True when the version text of a running agent is one the installer can hand over from: its
// first two dot-separated numbers are a major of 2 to 99 and a minor of 0 to 999. Whatever
// follows (patch number, pre-release tag) is not looked at.
bool supported(std::string_view version);

}  // namespace agentversion
