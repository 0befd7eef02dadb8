#pragma once

// How a virtual-key press goes out on Windows besides its key code: with the scan code the
// keyboard layout gives for it, and the extended bit for the keys that have one. Plain C++, no
// Windows header, so that the encoding is tested on Linux as well as under Wine.

#include <cstdint>

#include "platform/input.h"

namespace platform::win32 {

// KEYBDINPUT.dwFlags: the scan code is preceded by 0xE0 on the keyboard.
inline constexpr std::uint32_t kKeyEventExtendedKey = 0x0001;

// The keys whose scan code the keyboard sends after 0xE0: the arrows and the navigation block,
// Right Ctrl and Right Alt, the Windows and Apps keys, Numpad Divide, NumLock and Print Screen.
// Without the bit an arrow is the numpad's arrow, which NumLock turns into a digit.
bool isExtendedKey(std::uint16_t virtualKey);

// The keyboard record `record` as it goes to SendInput, given `layoutScan`, what
// MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC_EX) answered for its key: the virtual key stays as
// it is, the scan code is the layout's, and an extended key carries kKeyEventExtendedKey.
// A Unicode keystroke or a mouse record is returned unchanged; so is the scan code 0 for a key
// the layout has none for, or whose scan code is the 0xE1 sequence (Pause), which no single
// scan code stands for.
InputRecord withLayoutScan(const InputRecord& record, std::uint32_t layoutScan);

}  // namespace platform::win32
