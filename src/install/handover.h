#pragma once

// Before a new agent is put in place, an older one that still holds the port is asked, over
// its own API, to quit; a program on the port that is not an agent stops the install, since the
// new agent could never answer there.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "http/http.h"

namespace install {

// Where a running agent answers. Always 127.0.0.1:8765 in the product; tests point it at a
// fake agent of their own.
struct AgentAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = http::kPort;

    std::string url(std::string_view path) const {
        return "http://" + host + ":" + std::to_string(port) + std::string(path);
    }
};

// The boot reply is read up to this many bytes; a reply whose JSON does not end within them is
// not an agent's.
inline constexpr std::size_t kBootReadLimit = 4096;

struct HandoverSettings {
    AgentAddress agent;
    // Per request, connecting and reading included; redirects are never followed.
    std::chrono::milliseconds timeout{1200};
    int quitPolls = 35;
    std::chrono::milliseconds quitPollInterval{100};
};

// No error when the port is free, from the start or once the old agent has quit; otherwise the
// error the installer shows.
[[nodiscard]] base::Status stopPreviousVersion(const HandoverSettings& settings = {});

}  // namespace install
