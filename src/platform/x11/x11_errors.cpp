#include "platform/x11/x11_errors.h"

#include "platform/x11/x11_xlib.h"
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

std::atomic<bool> lost{false};

void sayLost() {
    // Only async-signal-safe calls: the connection's lock may be held here.
    constexpr char kText[] = "QuorvantileAgent: the X display went away\n";
    (void)!write(2, kText, sizeof kText - 1);
}

int onIoError(Display*) noexcept {
    if (!lost.exchange(true)) sayLost();
#ifdef QV_X11_IO_EXIT_HANDLER
    // The connection's exit handler comes next and returns: the call that met the loss returns.
    return 0;
#else
    // Without an exit handler Xlib ends the process when this returns; nothing can be saved.
    std::_Exit(1);
#endif
}

#ifdef QV_X11_IO_EXIT_HANDLER
void onIoExit(Display*, void*) noexcept {}
#endif

}  // namespace

void installErrorHandler() {
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onIoError);
}

void watchConnection([[maybe_unused]] Display* display) {
#ifdef QV_X11_IO_EXIT_HANDLER
    XSetIOErrorExitHandler(display, onIoExit, nullptr);
#endif
}

bool connectionLost() { return lost.load(); }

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
