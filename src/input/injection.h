#pragma once

// The layer through which playback acts on the desktop: one input action per call of the
// platform's Input, and the size of the virtual screen. The operations keep no state and may run on
// any thread; each returns the first failure with the system's message in it.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/input.h"

namespace input {

inline constexpr std::int64_t kVkTab = 0x09;
inline constexpr std::int64_t kVkReturn = 0x0D;

// Presses (release false) or releases the key with this virtual-key code; only the code's low
// 16 bits are sent. The record carries no scan code: the Windows backend adds the layout's.
[[nodiscard]] base::Status sendKey(platform::Input& input, std::int64_t virtualKey, bool release);
// Presses or releases one UTF-16 code unit as a Unicode keystroke.
[[nodiscard]] base::Status sendUnicodeUnit(platform::Input& input, char16_t unit, bool release);
// Presses or releases a mouse button at the cursor.
[[nodiscard]] base::Status sendButton(platform::Input& input, platform::Button button,
                                      bool release);
// Turns the vertical wheel at the cursor by `amount` (120 a notch, positive away from the user),
// sent as its 32-bit two's complement.
[[nodiscard]] base::Status sendWheel(platform::Input& input, std::int64_t amount);
// Places the cursor; coordinates are physical pixels of the virtual screen, passed as signed
// 32-bit values.
[[nodiscard]] base::Status setCursor(platform::Input& input, std::int64_t x, std::int64_t y);
// Types UTF-8 text: tab and line feed as the Tab and Enter keys, everything else as Unicode
// keystrokes, one press and one release per UTF-16 unit. Stops at the first failure.
[[nodiscard]] base::Status typeText(platform::Input& input, std::string_view text);
// Presses the keys in order and releases them in reverse order. Whatever fails, every key that
// was pressed is released again before the first failure is returned.
[[nodiscard]] base::Status playHotkey(platform::Input& input, std::span<const std::int64_t> keys);

// The virtual screen (all monitors) in physical pixels.
using ScreenRect = platform::ScreenRect;

ScreenRect screen(platform::Input& input);

// {"height":…,"left":…,"top":…,"width":…}: the keys in ascending order, as every map the
// agent sends.
void writeScreen(json::Writer& writer, const ScreenRect& rect);

}  // namespace input
