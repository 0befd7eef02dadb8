#include "platform/win32/win32_key_scan.h"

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

InputRecord withLayoutScan(const InputRecord& record, std::uint32_t layoutScan) {
    if (record.type != kInputKeyboard || (record.flags & kKeyEventUnicode) != 0) return record;
    InputRecord sent = record;
    // The answer's high byte is the prefix: 0xE0 for an extended key, 0xE1 for Pause.
    if ((layoutScan >> 8) == 0xE1 || (layoutScan & 0xFF) == 0) return sent;
    sent.scanCode = static_cast<std::uint16_t>(layoutScan & 0xFF);
    if (isExtendedKey(record.virtualKey)) sent.flags |= kKeyEventExtendedKey;
    return sent;
}

}  // namespace platform::win32
