#pragma once

// The Windows encodings of the input vocabulary (platform/input_events.h), in one place: an
// action as SendInput's record (the INPUT layout, KEYEVENTF and MOUSEEVENTF flags), and the low-
// level hooks' messages and records (WM_*, KBDLLHOOKSTRUCT, MSLLHOOKSTRUCT and their flags) as
// what they saw. Plain C++, no Windows header, so that the translation is tested on Linux as well
// as under Wine; win32_input.cpp and win32_hooks.cpp copy between these records and the system's.

#include <cstdint>
#include <optional>

#include "platform/input_events.h"

namespace platform::win32 {

// INPUT.type
inline constexpr std::uint32_t kInputMouse = 0;
inline constexpr std::uint32_t kInputKeyboard = 1;

// KEYBDINPUT.dwFlags. Extended: the key's scan code is preceded by 0xE0 on the keyboard.
inline constexpr std::uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyEventUnicode = 0x0004;

// MOUSEINPUT.dwFlags
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseEventRightDown = 0x0008;
inline constexpr std::uint32_t kMouseEventRightUp = 0x0010;
inline constexpr std::uint32_t kMouseEventMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseEventMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseEventXDown = 0x0080;
inline constexpr std::uint32_t kMouseEventXUp = 0x0100;
inline constexpr std::uint32_t kMouseEventWheel = 0x0800;
inline constexpr std::uint32_t kMouseEventHWheel = 0x1000;

// MOUSEINPUT.mouseData of an X button, and the high word of MSLLHOOKSTRUCT.mouseData.
inline constexpr std::uint32_t kXButton1 = 0x0001;
inline constexpr std::uint32_t kXButton2 = 0x0002;

// The hook procedure's wParam: which message the input would make.
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmSysKeyUp = 0x0105;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmMButtonDown = 0x0207;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmXButtonDown = 0x020B;
inline constexpr std::uint32_t kWmXButtonUp = 0x020C;
inline constexpr std::uint32_t kWmMouseHWheel = 0x020E;

// KBDLLHOOKSTRUCT.flags and MSLLHOOKSTRUCT.flags
inline constexpr std::uint32_t kLlkhfInjected = 0x10;
inline constexpr std::uint32_t kLlkhfUp = 0x80;
inline constexpr std::uint32_t kLlmhfInjected = 0x01;
inline constexpr std::uint32_t kLlmhfLowerIlInjected = 0x02;

// VK_PACKET: the key code a Unicode keystroke arrives with; its scan code is the unit.
inline constexpr std::uint32_t kVkPacket = 0xE7;

// The agent's mark in the extra information of every record it sends: the hooks tell its own
// input from another program's injected input by it ("QVNT").
inline constexpr std::uintptr_t kAgentInputMark = 0x51564E54;

// One element of SendInput's array, field for field. `type` says which payload counts: the
// keyboard one (`virtualKey`, `scanCode`) or the mouse one (`dx`, `dy`, `mouseData`); `flags`,
// `time` and `extraInfo` belong to either.
struct InputRecord {
    std::uint32_t type = kInputKeyboard;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t mouseData = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;

    bool operator==(const InputRecord&) const = default;
};

// The keys whose scan code the keyboard sends after 0xE0: the arrows and the navigation block,
// Right Ctrl and Right Alt, the Windows and Apps keys, Numpad Divide, NumLock and Print Screen.
// Without the bit an arrow is the numpad's arrow, which NumLock turns into a digit.
bool isExtendedKey(std::uint16_t virtualKey);

// The SendInput record of `action`; nothing for a move, which is SetCursorPos, not a record.
// A key keeps its virtual key (the low 16 bits of the code) and carries the scan code the layout
// gives: `layoutScan` is MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC_EX), of which the low byte
// is sent, with kKeyEventExtendedKey for an extended key. A key the layout has no scan code for,
// or whose scan code is the 0xE1 sequence (Pause), which no single scan code stands for, goes
// out with scan code 0 and no extended bit. A text unit is a Unicode keystroke (scan code = the
// unit); a wheel amount goes as its 32-bit two's complement.
std::optional<InputRecord> toInputRecord(const Action& action, std::uint32_t layoutScan = 0);

// One call of the keyboard hook: wParam and the fields of KBDLLHOOKSTRUCT.
struct KeyboardHookRecord {
    std::uint32_t message = 0;
    std::uint32_t vkCode = 0;
    std::uint32_t scanCode = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
    bool operator==(const KeyboardHookRecord&) const = default;
};

// One call of the mouse hook: wParam and the fields of MSLLHOOKSTRUCT. The point is in physical
// pixels of the virtual screen; for the wheel, the high word of mouseData is the signed amount,
// for an X button the button.
struct MouseHookRecord {
    std::uint32_t message = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t mouseData = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extraInfo = 0;
    bool operator==(const MouseHookRecord&) const = default;
};

// What the keyboard hook saw: a key press or release (the system variants of Alt combinations
// are ordinary keys), or for VK_PACKET a text unit. Nothing for any other message.
std::optional<Seen> seenFromKeyboard(const KeyboardHookRecord& record);
// What the mouse hook saw: a move, a button, or a turn of either wheel, at the hook's point.
// Nothing for any other message or an X button the record does not name.
std::optional<Seen> seenFromMouse(const MouseHookRecord& record);

}  // namespace platform::win32
