#pragma once

// Synthesized input and the virtual screen: SendInput, SetCursorPos, GetSystemMetrics.

#include <cstdint>

#include "base/result.h"

namespace platform {

// INPUT.type
inline constexpr std::uint32_t kInputMouse = 0;
inline constexpr std::uint32_t kInputKeyboard = 1;

// KEYBDINPUT.dwFlags
inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyEventUnicode = 0x0004;

// MOUSEINPUT.dwFlags
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseEventRightDown = 0x0008;
inline constexpr std::uint32_t kMouseEventRightUp = 0x0010;
inline constexpr std::uint32_t kMouseEventMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseEventMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseEventWheel = 0x0800;

// GetSystemMetrics indexes of the virtual screen (all monitors together).
inline constexpr std::int32_t kSmXVirtualScreen = 76;
inline constexpr std::int32_t kSmYVirtualScreen = 77;
inline constexpr std::int32_t kSmCxVirtualScreen = 78;
inline constexpr std::int32_t kSmCyVirtualScreen = 79;

// One element of SendInput's array, in our own terms. `type` says which payload counts: the
// keyboard one (`virtualKey`, `scanCode`) or the mouse one (`dx`, `dy`, `mouseData`); `flags`,
// `time` and `extraInfo` belong to either. The win32 backend copies it field by field into the
// Windows INPUT record.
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

class Input {
public:
    virtual ~Input() = default;

    // SendInput with this one record. Fails, with the system's message for the thread's last
    // error, when the record was not inserted into the input stream.
    [[nodiscard]] virtual base::Status sendInput(const InputRecord& record) = 0;
    // SetCursorPos. Fails, with the system's message, when the call returns zero; a position
    // off the screen is clamped by the system and is not a failure.
    [[nodiscard]] virtual base::Status setCursorPos(std::int32_t x, std::int32_t y) = 0;
    // GetSystemMetrics(index); 0 for an index the system does not know.
    virtual std::int32_t systemMetrics(std::int32_t index) = 0;
};

}  // namespace platform
