#pragma once

// Virtual-key codes and X keysyms, both ways. Timelines carry Windows virtual-key codes, so a
// macro recorded on one system plays on the other; the X desktop translates at its edge.

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The keycodes lent to characters, from the empty ones (ascending): the most that fit in a span
// of `maxSpan` consecutive keycodes, at most `maxCount`, the lowest such window on a tie. Every
// change rewrites the whole span in one request, so a client that fetches the mapping for one
// lent key always gets the others' current state too.
std::vector<std::uint32_t> chooseSpareKeycodes(const std::vector<std::uint32_t>& empty,
                                               std::uint32_t maxSpan, std::size_t maxCount);

}  // namespace platform::x11
