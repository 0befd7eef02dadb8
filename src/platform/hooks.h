#pragma once

// The low-level keyboard and mouse hooks: SetWindowsHookExW(WH_KEYBOARD_LL / WH_MOUSE_LL),
// UnhookWindowsHookEx and the two hook procedures. The backend's procedures copy the system's
// record into one of ours, hand it to the core's handler and always pass the call on
// (CallNextHookEx): input is never swallowed. Calls with a negative code or without a record
// never reach the handler.

#include <cstdint>

#include "base/result.h"

namespace platform {

using HookHandle = std::uintptr_t;

// The hook procedure's wParam: which message the input would make.
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmSysKeyUp = 0x0105;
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

// VK_PACKET: the key code a Unicode keystroke arrives with.
inline constexpr std::uint32_t kVkPacket = 0xE7;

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
// pixels of the virtual screen; for the wheel, the high word of mouseData is the signed amount.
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

// Receives the hooks' records on the thread that installed them, while it waits for messages.
// Must return quickly: the system drops a hook whose procedure keeps it waiting too long.
class HookHandler {
public:
    virtual ~HookHandler() = default;
    virtual void onKeyboard(const KeyboardHookRecord& record) noexcept = 0;
    virtual void onMouse(const MouseHookRecord& record) noexcept = 0;
};

class Hooks {
public:
    virtual ~Hooks() = default;

    // SetWindowsHookExW(WH_MOUSE_LL, procedure, GetModuleHandleW(NULL), 0) for the calling
    // thread; the procedure hands every record to `handler`, which must stay until the hook is
    // removed. Fails with the system's message.
    [[nodiscard]] virtual base::Result<HookHandle> installMouseHook(HookHandler& handler) = 0;
    // The same with WH_KEYBOARD_LL.
    [[nodiscard]] virtual base::Result<HookHandle> installKeyboardHook(HookHandler& handler) = 0;
    // UnhookWindowsHookEx; true when the system reports success.
    virtual bool removeHook(HookHandle hook) = 0;
};

}  // namespace platform
