#pragma once

// The pure parts of the X11 desktop's windows and boxes. The arithmetic between what a paint draws
// and what the X server shows, kept free of X so the tests can run it: the window messages' packed
// coordinates, and the layered windows' colour key and alpha turned into the pixels of a 32-bit
// visual, a SHAPE mask, or an opaque picture. Pixels are 32-bit words 0xAARRGGBB, cairo's ARGB32
// and RGB24 (the top byte unused there).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <string_view>

#include "platform/dialogs.h"
#include "platform/windows.h"

namespace platform::x11 {

// MAKELPARAM of a client point: x in the low word, y in the high word, each as a 16-bit two's
// complement number, so a point left of or above the window reads back negative.
std::intptr_t pointLParam(std::int32_t x, std::int32_t y);

// The selection a compositing manager owns for `screen` (EWMH: _NET_WM_CM_S<n>).
std::string compositorSelection(int screen);

// A colour as a pixel word, fully opaque.
std::uint32_t pixelOf(Rgb colour);

// For a 32-bit visual under a compositor, in place: pixels of the colour key (when `useKey`)
// become fully transparent, and every other pixel takes `alpha` (premultiplied, as the
// compositor reads them). `alpha` 255 with no key leaves the picture opaque.
void toPremultiplied(std::span<std::uint32_t> pixels, bool useKey, Rgb key, std::uint8_t alpha);

// Without a compositor: the painted picture blended at `alpha` over `below` (what the screen
// showed there when the window appeared), in place, opaque. Both spans have the same size.
void blendOver(std::span<std::uint32_t> painted, std::span<const std::uint32_t> below,
               std::uint8_t alpha);

// Without a compositor: the parts of a `width` x `height` picture (`stride` words a row) that
// are not the colour key, as one rectangle per horizontal run, row by row, runs of the same
// columns in consecutive rows merged into one. The window's SHAPE bounding region.
std::vector<Rect> opaqueRuns(std::span<const std::uint32_t> pixels, std::int32_t width,
                             std::int32_t height, std::int32_t stride, Rgb key);

// A button of a message box: its label and the answer it gives.
struct BoxButton {
    std::string_view label;
    int answer = 0;
    bool operator==(const BoxButton&) const = default;
};

// The buttons of a MessageBoxW style, left to right, the first one focused; empty for a style
// the boxes do not know (the box is then not shown).
std::vector<BoxButton> boxButtons(std::uint32_t style);
// What Escape or the window's close button answers: the Cancel button's answer, OK for a box
// that has only OK, and 0 (nothing happens) for Yes/No, which cannot be dismissed.
int dismissAnswer(std::uint32_t style);

}  // namespace platform::x11
