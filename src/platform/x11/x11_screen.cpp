#include "platform/x11/x11_screen.h"

#include <bit>
#include <string>

namespace platform::x11 {

namespace {

// The 8-bit value of the channel that `mask` selects from `value` (a TrueColor visual's
// pixel): the channel's top eight bits, widened when it has fewer.
std::uint8_t channel(unsigned long value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    auto part = static_cast<unsigned long>((value & mask) >> shift);
    if (bits > 8) return static_cast<std::uint8_t>(part >> (bits - 8));
    // Fewer than eight bits (a 16-bit screen): spread them over the whole range.
    const unsigned long top = (1UL << bits) - 1;
    return static_cast<std::uint8_t>(part * 255 / top);
}

}  // namespace

X11Screen::X11Screen(Display* display) : display_(display), trap_(display) {}

X11Screen::~X11Screen() { XCloseDisplay(display_); }

base::Result<Color> X11Screen::pixel(std::int32_t x, std::int32_t y) {
    std::lock_guard guard(lock_);
    trap_.reset();
    const Window root = DefaultRootWindow(display_);
    // A point off the root window is a BadMatch, caught by the trap and answered as NULL.
    XImage* image = XGetImage(display_, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        const auto code = trap_.sync();
        return base::Error("X11: the screen point could not be read" +
                           (code ? ": " + errorText(display_, *code) : std::string()));
    }
    const unsigned long value = XGetPixel(image, 0, 0);
    const Color color{channel(value, image->red_mask), channel(value, image->green_mask),
                      channel(value, image->blue_mask)};
    XDestroyImage(image);
    return color;
}

}  // namespace platform::x11
