#pragma once

// Reading the X screen: one point of the root window with XGetImage, on a connection of its
// own, so that a playback's colour wait and an HTTP request can read while the UI thread waits
// on its connection. The root window's image is what the server shows, a compositor's output
// included where one runs.

#include "platform/x11/x11_xlib.h"

#include <mutex>

#include "platform/screen.h"
#include "platform/x11/x11_errors.h"

namespace platform::x11 {

class X11Screen final : public Screen {
public:
    // Takes `display`, a connection for this object alone.
    explicit X11Screen(Display* display);
    ~X11Screen() override;
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    base::Result<Color> pixel(std::int32_t x, std::int32_t y) override;

private:
    Display* display_;
    std::mutex lock_;
    ErrorTrap trap_;
};

}  // namespace platform::x11
