#pragma once

// What the server refuses on its own, before any handler sees a request: connections the
// application does not admit, requests it cannot read, and how a refused connection ends.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "http/server.h"

namespace http {

struct Refusal {
    int status;
    std::string_view text;
};

inline constexpr Refusal kBadRequest{400, "400 Bad Request"};
inline constexpr Refusal kMissingHost{400, "400 Bad Request: missing required Host header"};
inline constexpr Refusal kHeaderTooLarge{431, "431 Request Header Fields Too Large"};
// A connection the application turned down gets 403 with ServerOptions::refusalText.
inline constexpr int kTurnedDownStatus = 403;

// A client may still be sending a request we refused (a body over the cap, a broken head).
// Closing the socket with its data unread makes the kernel answer with a reset, and a reset
// costs the client our reply: Windows throws away received data the client has not read yet,
// and a reply still queued on our side is never sent. So the connection is half-closed after
// the refusal, and what still comes in is read and dropped for a short while. The byte budget,
// a few times the body cap, takes an ordinary oversized upload whole, yet a client that keeps
// streaming cannot keep the I/O thread busy for the whole second.
inline constexpr auto kDrainTime = std::chrono::seconds(1);
inline constexpr std::size_t kDrainBytes = 8 << 20;

// Whether the application lets a connection in. `ends` is empty when the connection's ends
// cannot be told or are not IPv4: such a connection is not let in. Without `admit` every
// connection is; whatever `admit` throws turns the connection down.
[[nodiscard]] bool admits(const std::function<bool(const ConnectionEnds&)>& admit,
                          const std::optional<ConnectionEnds>& ends);

// Whether the Host fields of a request are acceptable: at most one, and one is required of an
// HTTP/1.1 request in origin form (an absolute target names its host itself).
[[nodiscard]] bool hostFieldsAcceptable(std::size_t hostCount, unsigned version,
                                        std::string_view target);

}  // namespace http
