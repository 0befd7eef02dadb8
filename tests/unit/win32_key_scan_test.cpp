#include "platform/win32/win32_key_scan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::InputRecord;
using platform::win32::kKeyEventExtendedKey;
using platform::win32::withLayoutScan;

InputRecord key(std::uint16_t vk, bool release) {
    return InputRecord{.type = platform::kInputKeyboard,
                       .virtualKey = vk,
                       .flags = release ? platform::kKeyEventKeyUp : 0u};
}

// What goes to SendInput for a key, given what the US layout answers for
// MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX).
TEST(Win32KeyScan, AKeyGoesOutWithTheLayoutsScanCodeAndTheExtendedBitWhereTheKeyHasOne) {
    struct Case {
        const char* name;
        std::uint16_t vk;
        std::uint32_t layoutScan;
        std::uint16_t scan;
        bool extended;
    };
    const Case cases[] = {
        {"Right", 0x27, 0xE04D, 0x4D, true},
        {"Left", 0x25, 0xE04B, 0x4B, true},
        {"Up", 0x26, 0xE048, 0x48, true},
        {"Down", 0x28, 0xE050, 0x50, true},
        {"Home", 0x24, 0xE047, 0x47, true},
        {"End", 0x23, 0xE04F, 0x4F, true},
        {"Page Up", 0x21, 0xE049, 0x49, true},
        {"Page Down", 0x22, 0xE051, 0x51, true},
        {"Insert", 0x2D, 0xE052, 0x52, true},
        {"Delete", 0x2E, 0xE053, 0x53, true},
        {"Right Ctrl", 0xA3, 0xE01D, 0x1D, true},
        {"Right Alt", 0xA5, 0xE038, 0x38, true},
        {"Left Windows", 0x5B, 0xE05B, 0x5B, true},
        {"Right Windows", 0x5C, 0xE05C, 0x5C, true},
        {"Apps", 0x5D, 0xE05D, 0x5D, true},
        {"Numpad Divide", 0x6F, 0xE035, 0x35, true},
        {"Print Screen", 0x2C, 0xE037, 0x37, true},
        // A layout may answer NumLock without the prefix; the key is extended all the same.
        {"NumLock", 0x90, 0x45, 0x45, true},
        {"A", 0x41, 0x1E, 0x1E, false},
        {"Left Ctrl", 0xA2, 0x1D, 0x1D, false},
        {"Ctrl (either)", 0x11, 0x1D, 0x1D, false},
        {"Left Alt", 0xA4, 0x38, 0x38, false},
        {"Enter", 0x0D, 0x1C, 0x1C, false},
        {"Numpad 7 (the keypad's Home)", 0x67, 0x47, 0x47, false},
        {"Numpad Multiply", 0x6A, 0x37, 0x37, false},
        {"F8", 0x77, 0x42, 0x42, false},
        // Pause is the 0xE1 sequence, which no scan code stands for: it goes out as before.
        {"Pause", 0x13, 0xE11D, 0, false},
        // A key the layout has no scan code for goes out as before too.
        {"Browser Back (no scan code)", 0xA6, 0, 0, false},
        {"Right, with no scan code", 0x27, 0, 0, false},
    };
    for (const auto& c : cases) {
        for (const bool release : {false, true}) {
            const InputRecord sent = withLayoutScan(key(c.vk, release), c.layoutScan);
            EXPECT_EQ(sent.type, platform::kInputKeyboard) << c.name;
            EXPECT_EQ(sent.virtualKey, c.vk) << c.name << ": the key code stays";
            EXPECT_EQ(sent.scanCode, c.scan) << c.name;
            const std::uint32_t flags = (release ? platform::kKeyEventKeyUp : 0u) |
                                        (c.extended ? kKeyEventExtendedKey : 0u);
            EXPECT_EQ(sent.flags, flags) << c.name << (release ? " up" : " down");
        }
    }
}

TEST(Win32KeyScan, UnicodeKeystrokesAndMouseRecordsAreLeftAsTheyAre) {
    const InputRecord unicode{.type = platform::kInputKeyboard,
                              .scanCode = 0xD83D,
                              .flags = platform::kKeyEventUnicode | platform::kKeyEventKeyUp};
    EXPECT_EQ(withLayoutScan(unicode, 0xE04D), unicode);
    const InputRecord wheel{.type = platform::kInputMouse,
                            .mouseData = 0xFFFFFF88u,
                            .flags = platform::kMouseEventWheel};
    EXPECT_EQ(withLayoutScan(wheel, 0x1E), wheel);
}

}  // namespace
