#include "platform/win32/win32_input_records.h"

namespace platform::win32 {

bool isExtendedKey(std::uint16_t virtualKey) {
    switch (virtualKey) {
        case 0x21:  // VK_PRIOR (Page Up)
        case 0x22:  // VK_NEXT (Page Down)
        case 0x23:  // VK_END
        case 0x24:  // VK_HOME
        case 0x25:  // VK_LEFT
        case 0x26:  // VK_UP
        case 0x27:  // VK_RIGHT
        case 0x28:  // VK_DOWN
        case 0x2C:  // VK_SNAPSHOT (Print Screen)
        case 0x2D:  // VK_INSERT
        case 0x2E:  // VK_DELETE
        case 0x5B:  // VK_LWIN
        case 0x5C:  // VK_RWIN
        case 0x5D:  // VK_APPS
        case 0x6F:  // VK_DIVIDE
        case 0x90:  // VK_NUMLOCK
        case 0xA3:  // VK_RCONTROL
        case 0xA5:  // VK_RMENU
            return true;
        default: return false;
    }
}

namespace {

InputRecord keyRecord(const Action& action, std::uint32_t layoutScan) {
    InputRecord record;
    record.type = kInputKeyboard;
    record.virtualKey = static_cast<std::uint16_t>(action.key & 0xFFFF);
    record.flags = action.release ? kKeyEventKeyUp : 0;
    // The answer's high byte is the prefix: 0xE0 for an extended key, 0xE1 for Pause.
    if ((layoutScan >> 8) == 0xE1 || (layoutScan & 0xFF) == 0) return record;
    record.scanCode = static_cast<std::uint16_t>(layoutScan & 0xFF);
    if (isExtendedKey(record.virtualKey)) record.flags |= kKeyEventExtendedKey;
    return record;
}

std::uint32_t buttonFlag(Button button, bool release) {
    switch (button) {
        case Button::Left: return release ? kMouseEventLeftUp : kMouseEventLeftDown;
        case Button::Right: return release ? kMouseEventRightUp : kMouseEventRightDown;
        case Button::Middle: return release ? kMouseEventMiddleUp : kMouseEventMiddleDown;
        case Button::X1:
        case Button::X2: return release ? kMouseEventXUp : kMouseEventXDown;
    }
    return 0;
}

}  // namespace

std::optional<InputRecord> toInputRecord(const Action& action, std::uint32_t layoutScan) {
    InputRecord record;
    switch (action.kind) {
        case InputKind::Key: return keyRecord(action, layoutScan);
        case InputKind::Text:
            record.type = kInputKeyboard;
            record.scanCode = static_cast<std::uint16_t>(action.unit);
            record.flags = kKeyEventUnicode | (action.release ? kKeyEventKeyUp : 0);
            return record;
        case InputKind::Button:
            record.type = kInputMouse;
            record.flags = buttonFlag(action.button, action.release);
            if (action.button == Button::X1) record.mouseData = kXButton1;
            if (action.button == Button::X2) record.mouseData = kXButton2;
            return record;
        case InputKind::Wheel:
            record.type = kInputMouse;
            record.flags = action.horizontal ? kMouseEventHWheel : kMouseEventWheel;
            record.mouseData = static_cast<std::uint32_t>(action.amount);
            return record;
        case InputKind::Move: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Seen> seenFromKeyboard(const KeyboardHookRecord& record) {
    bool release = false;
    switch (record.message) {
        case kWmKeyDown:
        case kWmSysKeyDown: break;
        case kWmKeyUp:
        case kWmSysKeyUp: release = true; break;
        default: return std::nullopt;
    }
    Seen seen;
    seen.action = record.vkCode == kVkPacket
                      ? textAction(static_cast<char16_t>(record.scanCode), release)
                      : keyAction(record.vkCode, release);
    seen.injected = (record.flags & kLlkhfInjected) != 0;
    seen.ours = seen.injected && record.extraInfo == kAgentInputMark;
    seen.time = record.time;
    return seen;
}

std::optional<Seen> seenFromMouse(const MouseHookRecord& record) {
    // The high word, signed: positive turns away from the user, or to the right.
    const auto wheel = static_cast<std::int16_t>(record.mouseData >> 16);
    const auto xButton = [&]() -> std::optional<Button> {
        switch (record.mouseData >> 16) {
            case kXButton1: return Button::X1;
            case kXButton2: return Button::X2;
            default: return std::nullopt;
        }
    };
    Seen seen;
    switch (record.message) {
        case kWmMouseMove: seen.action = moveAction(record.x, record.y); break;
        case kWmLButtonDown: seen.action = buttonAction(Button::Left, false); break;
        case kWmLButtonUp: seen.action = buttonAction(Button::Left, true); break;
        case kWmRButtonDown: seen.action = buttonAction(Button::Right, false); break;
        case kWmRButtonUp: seen.action = buttonAction(Button::Right, true); break;
        case kWmMButtonDown: seen.action = buttonAction(Button::Middle, false); break;
        case kWmMButtonUp: seen.action = buttonAction(Button::Middle, true); break;
        case kWmXButtonDown:
        case kWmXButtonUp: {
            const auto button = xButton();
            if (!button) return std::nullopt;
            seen.action = buttonAction(*button, record.message == kWmXButtonUp);
            break;
        }
        case kWmMouseWheel: seen.action = wheelAction(wheel); break;
        case kWmMouseHWheel: seen.action = wheelAction(wheel, true); break;
        default: return std::nullopt;
    }
    seen.x = record.x;
    seen.y = record.y;
    seen.injected = (record.flags & (kLlmhfInjected | kLlmhfLowerIlInjected)) != 0;
    seen.ours = seen.injected && record.extraInfo == kAgentInputMark;
    seen.time = record.time;
    return seen;
}

}  // namespace platform::win32
