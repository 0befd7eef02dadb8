#include "platform/x11/x11_errors.h"

#include "platform/x11/x11_xlib.h"
#include <map>
#include <mutex>

namespace platform::x11 {

namespace {

std::mutex trapsLock;
// Armed traps: the first error code per connection, or 0 while none arrived.
std::map<Display*, std::uint8_t>& traps() {
    static std::map<Display*, std::uint8_t> table;
    return table;
}

int onError(Display* display, XErrorEvent* event) noexcept {
    std::lock_guard guard(trapsLock);
    const auto it = traps().find(display);
    if (it != traps().end() && it->second == 0) it->second = event->error_code;
    // Errors on a connection without a trap are dropped: the process must never end over one.
    return 0;
}

}  // namespace

void installErrorHandler() { XSetErrorHandler(onError); }

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    std::lock_guard guard(trapsLock);
    traps()[display_] = 0;
}

ErrorTrap::~ErrorTrap() {
    std::lock_guard guard(trapsLock);
    traps().erase(display_);
}

std::optional<std::uint8_t> ErrorTrap::first() const {
    std::lock_guard guard(trapsLock);
    const auto it = traps().find(display_);
    if (it == traps().end() || it->second == 0) return std::nullopt;
    return it->second;
}

void ErrorTrap::reset() {
    std::lock_guard guard(trapsLock);
    traps()[display_] = 0;
}

std::optional<std::uint8_t> ErrorTrap::sync() {
    XSync(display_, False);
    return first();
}

std::string errorText(Display* display, std::uint8_t code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

}  // namespace platform::x11
