#pragma once

// X reports a failed request later, as an error event, and Xlib's default handler ends the
// process. The agent installs one handler for every connection instead: it only counts the
// errors per connection, and the code that needs a request's result syncs and asks.

#include "platform/x11/x11_xlib.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::x11 {

// The handler for the whole process; idempotent. Call before the first connection opens.
void installErrorHandler();

// Xlib's I/O error (the server went away, the connection broke) normally ends the process at
// once, and with it a recording or an overlay edit not yet saved. Every connection is watched
// instead: the loss is noted, the call that met it returns, and later calls on that connection
// do nothing, so the UI thread can stop, save and end as a stop would. Call once per connection.
void watchConnection(Display* display);
// Whether any watched connection has lost its server.
bool connectionLost();

// The errors of one connection since the trap was armed.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The code of the first error since arming (BadAccess, BadValue, ...), without a round trip:
    // only what has arrived so far.
    std::optional<std::uint8_t> first() const;
    // XSync, then first(): every request sent before the call has been answered.
    std::optional<std::uint8_t> sync();
    // Forgets what arrived so far.
    void reset();

private:
    Display* display_;
};

// The text Xlib gives an error code, for error messages.
std::string errorText(Display* display, std::uint8_t code);

}  // namespace platform::x11
