#pragma once

// Virtual-key codes and X keysyms, both ways. Timelines carry Windows virtual-key codes, so a
// macro recorded on one system plays on the other; the X desktop translates at its edge.

#include <cstdint>

namespace platform::x11 {

// The keysym a virtual key presses; 0 for a key X has no keysym for. The generic modifier codes
// (Shift, Ctrl, Alt) press the left-hand key.
std::uint32_t keysymForVirtualKey(std::uint32_t virtualKey);
// The virtual key the hooks report for a keysym (the key's first level); 0 for none. Modifiers
// come back as their left- or right-hand codes, as the low-level hooks report them.
std::uint32_t virtualKeyForKeysym(std::uint32_t keysym);
// The keysym that types one Unicode code point: Latin-1 keysyms equal their code point, the
// rest are 0x1000000 + the code point.
std::uint32_t keysymForCodePoint(char32_t codePoint);

}  // namespace platform::x11
