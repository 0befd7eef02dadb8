// The Windows backend's encodings of the input vocabulary: every action as its SendInput record,
// every hook message as what the hook saw. On Linux and under Wine; under Wine the records are
// also checked byte for byte in the system's INPUT layout.
#include "platform/win32/win32_input_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>

#ifdef _WIN32
#include "platform/win32/win32_input.h"
#endif

namespace {

using platform::Action;
using platform::Button;
using platform::Seen;
using namespace platform::win32;

InputRecord key(std::uint16_t vk, std::uint16_t scan, std::uint32_t flags) {
    return InputRecord{.type = kInputKeyboard, .virtualKey = vk, .scanCode = scan, .flags = flags};
}

InputRecord mouse(std::uint32_t flags, std::uint32_t data = 0) {
    return InputRecord{.type = kInputMouse, .mouseData = data, .flags = flags};
}

struct ActionCase {
    const char* name;
    Action action;
    std::uint32_t layoutScan;
    std::optional<InputRecord> record;
};

// What goes to SendInput for each action; for keys, given what the US layout answers for
// MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX).
const ActionCase kActionCases[] = {
    {"Right", platform::keyAction(0x27, false), 0xE04D, key(0x27, 0x4D, kKeyEventExtendedKey)},
    {"Right up", platform::keyAction(0x27, true), 0xE04D,
     key(0x27, 0x4D, kKeyEventExtendedKey | kKeyEventKeyUp)},
    {"Left", platform::keyAction(0x25, false), 0xE04B, key(0x25, 0x4B, kKeyEventExtendedKey)},
    {"Up", platform::keyAction(0x26, false), 0xE048, key(0x26, 0x48, kKeyEventExtendedKey)},
    {"Down", platform::keyAction(0x28, false), 0xE050, key(0x28, 0x50, kKeyEventExtendedKey)},
    {"Home", platform::keyAction(0x24, false), 0xE047, key(0x24, 0x47, kKeyEventExtendedKey)},
    {"End", platform::keyAction(0x23, false), 0xE04F, key(0x23, 0x4F, kKeyEventExtendedKey)},
    {"Page Up", platform::keyAction(0x21, false), 0xE049, key(0x21, 0x49, kKeyEventExtendedKey)},
    {"Page Down", platform::keyAction(0x22, false), 0xE051, key(0x22, 0x51, kKeyEventExtendedKey)},
    {"Insert", platform::keyAction(0x2D, false), 0xE052, key(0x2D, 0x52, kKeyEventExtendedKey)},
    {"Delete", platform::keyAction(0x2E, false), 0xE053, key(0x2E, 0x53, kKeyEventExtendedKey)},
    {"Delete up", platform::keyAction(0x2E, true), 0xE053,
     key(0x2E, 0x53, kKeyEventExtendedKey | kKeyEventKeyUp)},
    {"Right Ctrl", platform::keyAction(0xA3, false), 0xE01D, key(0xA3, 0x1D, kKeyEventExtendedKey)},
    {"Right Alt", platform::keyAction(0xA5, false), 0xE038, key(0xA5, 0x38, kKeyEventExtendedKey)},
    {"Left Windows", platform::keyAction(0x5B, false), 0xE05B,
     key(0x5B, 0x5B, kKeyEventExtendedKey)},
    {"Right Windows", platform::keyAction(0x5C, false), 0xE05C,
     key(0x5C, 0x5C, kKeyEventExtendedKey)},
    {"Apps", platform::keyAction(0x5D, false), 0xE05D, key(0x5D, 0x5D, kKeyEventExtendedKey)},
    {"Numpad Divide", platform::keyAction(0x6F, false), 0xE035,
     key(0x6F, 0x35, kKeyEventExtendedKey)},
    {"Print Screen", platform::keyAction(0x2C, false), 0xE037,
     key(0x2C, 0x37, kKeyEventExtendedKey)},
    // A layout may answer NumLock without the prefix; the key is extended all the same.
    {"NumLock", platform::keyAction(0x90, false), 0x45, key(0x90, 0x45, kKeyEventExtendedKey)},
    {"A", platform::keyAction(0x41, false), 0x1E, key(0x41, 0x1E, 0)},
    {"A up", platform::keyAction(0x41, true), 0x1E, key(0x41, 0x1E, kKeyEventKeyUp)},
    {"Left Ctrl", platform::keyAction(0xA2, false), 0x1D, key(0xA2, 0x1D, 0)},
    {"Ctrl (either)", platform::keyAction(0x11, false), 0x1D, key(0x11, 0x1D, 0)},
    {"Left Alt", platform::keyAction(0xA4, false), 0x38, key(0xA4, 0x38, 0)},
    {"Enter", platform::keyAction(0x0D, false), 0x1C, key(0x0D, 0x1C, 0)},
    {"Numpad 7 (the keypad's Home)", platform::keyAction(0x67, false), 0x47, key(0x67, 0x47, 0)},
    {"Numpad Multiply", platform::keyAction(0x6A, false), 0x37, key(0x6A, 0x37, 0)},
    // Pause is the 0xE1 sequence, which no scan code stands for: no scan code, no bit.
    {"Pause", platform::keyAction(0x13, false), 0xE11D, key(0x13, 0, 0)},
    // A key the layout has no scan code for goes out with none either.
    {"Browser Back", platform::keyAction(0xA6, false), 0, key(0xA6, 0, 0)},
    {"Right with no scan code", platform::keyAction(0x27, false), 0, key(0x27, 0, 0)},
    // Only the low 16 bits of a code travel.
    {"wide key code", platform::keyAction(0x10041, false), 0x1E, key(0x41, 0x1E, 0)},
    {"text unit", platform::textAction(u'한', false), 0, key(0, u'한', kKeyEventUnicode)},
    {"text unit up (high surrogate)", platform::textAction(0xD83D, true), 0,
     key(0, 0xD83D, kKeyEventUnicode | kKeyEventKeyUp)},
    {"left down", platform::buttonAction(Button::Left, false), 0, mouse(kMouseEventLeftDown)},
    {"left up", platform::buttonAction(Button::Left, true), 0, mouse(kMouseEventLeftUp)},
    {"right down", platform::buttonAction(Button::Right, false), 0, mouse(kMouseEventRightDown)},
    {"right up", platform::buttonAction(Button::Right, true), 0, mouse(kMouseEventRightUp)},
    {"middle down", platform::buttonAction(Button::Middle, false), 0, mouse(kMouseEventMiddleDown)},
    {"middle up", platform::buttonAction(Button::Middle, true), 0, mouse(kMouseEventMiddleUp)},
    {"X1 down", platform::buttonAction(Button::X1, false), 0, mouse(kMouseEventXDown, 1)},
    {"X2 up", platform::buttonAction(Button::X2, true), 0, mouse(kMouseEventXUp, 2)},
    {"wheel toward the user", platform::wheelAction(-120), 0, mouse(kMouseEventWheel, 0xFFFFFF88u)},
    {"wheel away", platform::wheelAction(360), 0, mouse(kMouseEventWheel, 360)},
    {"wheel to the right", platform::wheelAction(120, true), 0, mouse(kMouseEventHWheel, 120)},
    // A move is SetCursorPos, no record.
    {"move", platform::moveAction(-1920, 5), 0, std::nullopt},
};

TEST(Win32InputRecords, EveryActionBecomesItsSendInputRecord) {
    for (const auto& c : kActionCases) {
        EXPECT_EQ(toInputRecord(c.action, c.layoutScan), c.record) << c.name;
    }
}

Seen seen(Action action, std::int32_t x = 0, std::int32_t y = 0, bool injected = false,
          std::uint32_t time = 0) {
    return Seen{action, x, y, injected, time};
}

TEST(Win32InputRecords, EveryKeyboardHookMessageBecomesWhatTheHookSaw) {
    struct Case {
        const char* name;
        KeyboardHookRecord record;
        std::optional<Seen> want;
    };
    const Case cases[] = {
        {"key down",
         {kWmKeyDown, 65, 0x1E, 0, 77},
         seen(platform::keyAction(65, false), 0, 0, false, 77)},
        {"key up", {kWmKeyUp, 65, 0x1E, kLlkhfUp}, seen(platform::keyAction(65, true))},
        // Alt combinations come as the system variants; to us they are keys like any other.
        {"Alt down", {kWmSysKeyDown, 0x12}, seen(platform::keyAction(0x12, false))},
        {"key up with Alt", {kWmSysKeyUp, 0x44}, seen(platform::keyAction(0x44, true))},
        {"injected",
         {kWmKeyDown, 65, 0, kLlkhfInjected},
         seen(platform::keyAction(65, false), 0, 0, true)},
        {"injected up",
         {kWmKeyUp, 65, 0, kLlkhfInjected | kLlkhfUp},
         seen(platform::keyAction(65, true), 0, 0, true)},
        // A Unicode keystroke carries its unit as the scan code.
        {"Unicode keystroke",
         {kWmKeyDown, kVkPacket, u'한', kLlkhfInjected},
         seen(platform::textAction(u'한', false), 0, 0, true)},
        {"Unicode release",
         {kWmKeyUp, kVkPacket, 0xDE00, kLlkhfInjected | kLlkhfUp},
         seen(platform::textAction(0xDE00, true), 0, 0, true)},
        {"code outside the macro's range",
         {kWmKeyDown, 300},
         seen(platform::keyAction(300, false))},
        {"WM_CHAR is no hook message", {0x0102, 65}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seenFromKeyboard(c.record), c.want) << c.name;
}

TEST(Win32InputRecords, EveryMouseHookMessageBecomesWhatTheHookSaw) {
    struct Case {
        const char* name;
        MouseHookRecord record;
        std::optional<Seen> want;
    };
    const Case cases[] = {
        {"move",
         {kWmMouseMove, -1920, 5, 0, 0, 9},
         seen(platform::moveAction(-1920, 5), -1920, 5, false, 9)},
        {"left down",
         {kWmLButtonDown, 1, 2},
         seen(platform::buttonAction(Button::Left, false), 1, 2)},
        {"left up", {kWmLButtonUp, 1, 2}, seen(platform::buttonAction(Button::Left, true), 1, 2)},
        {"right down",
         {kWmRButtonDown, 3, 4},
         seen(platform::buttonAction(Button::Right, false), 3, 4)},
        {"right up", {kWmRButtonUp, 3, 4}, seen(platform::buttonAction(Button::Right, true), 3, 4)},
        {"middle down",
         {kWmMButtonDown, 5, 6},
         seen(platform::buttonAction(Button::Middle, false), 5, 6)},
        {"middle up",
         {kWmMButtonUp, 5, 6},
         seen(platform::buttonAction(Button::Middle, true), 5, 6)},
        {"X1 down",
         {kWmXButtonDown, 1, 1, 1u << 16},
         seen(platform::buttonAction(Button::X1, false), 1, 1)},
        {"X2 up",
         {kWmXButtonUp, 1, 1, 2u << 16},
         seen(platform::buttonAction(Button::X2, true), 1, 1)},
        {"X button the record does not name", {kWmXButtonDown, 1, 1, 3u << 16}, std::nullopt},
        // The high word is the signed amount.
        {"a notch towards the user",
         {kWmMouseWheel, 7, -8, 0xFF880000u},
         seen(platform::wheelAction(-120), 7, -8)},
        {"two notches away",
         {kWmMouseWheel, 7, -8, 240u << 16},
         seen(platform::wheelAction(240), 7, -8)},
        {"horizontal wheel",
         {kWmMouseHWheel, 1, 1, 120u << 16},
         seen(platform::wheelAction(120, true), 1, 1)},
        {"injected",
         {kWmLButtonDown, 1, 1, 0, kLlmhfInjected},
         seen(platform::buttonAction(Button::Left, false), 1, 1, true)},
        {"injected from a lower integrity level",
         {kWmMouseMove, 1, 1, 0, kLlmhfLowerIlInjected},
         seen(platform::moveAction(1, 1), 1, 1, true)},
        {"double click is no hook message", {0x0203, 1, 1}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seenFromMouse(c.record), c.want) << c.name;
}

TEST(Win32InputRecords, TheExtendedKeysAreExactlyTheOnesAKeyboardPrefixes) {
    int extended = 0;
    for (std::uint32_t vk = 0; vk <= 0xFF; ++vk) {
        if (isExtendedKey(static_cast<std::uint16_t>(vk))) ++extended;
    }
    // The eighteen of the list, each in the table above; no other key code has the bit.
    EXPECT_EQ(extended, 18);
}

#ifdef _WIN32

// The backend copies each record into the 64-bit INPUT layout that SendInput gets.
TEST(Win32InputRecords, EachRecordIsCopiedIntoTheWindowsInputLayout) {
    for (const auto& c : kActionCases) {
        if (!c.record) continue;
        const INPUT input = toWindowsInput(*c.record);
        EXPECT_EQ(input.type, c.record->type) << c.name;
        if (c.record->type == kInputKeyboard) {
            EXPECT_EQ(input.ki.wVk, c.record->virtualKey) << c.name;
            EXPECT_EQ(input.ki.wScan, c.record->scanCode) << c.name;
            EXPECT_EQ(input.ki.dwFlags, c.record->flags) << c.name;
            EXPECT_EQ(input.ki.time, 0u) << c.name;
            EXPECT_EQ(input.ki.dwExtraInfo, 0u) << c.name;
        } else {
            EXPECT_EQ(input.mi.mouseData, c.record->mouseData) << c.name;
            EXPECT_EQ(input.mi.dwFlags, c.record->flags) << c.name;
            EXPECT_EQ(input.mi.dx, 0) << c.name;
            EXPECT_EQ(input.mi.dy, 0) << c.name;
        }
        unsigned char bytes[sizeof(INPUT)];
        std::memcpy(bytes, &input, sizeof(bytes));
        EXPECT_EQ(sizeof(bytes), 40u);
        for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << c.name << ": padding byte " << i;
    }
    // The system's own names for the values.
    EXPECT_EQ(kKeyEventExtendedKey, static_cast<std::uint32_t>(KEYEVENTF_EXTENDEDKEY));
    EXPECT_EQ(kKeyEventKeyUp, static_cast<std::uint32_t>(KEYEVENTF_KEYUP));
    EXPECT_EQ(kKeyEventUnicode, static_cast<std::uint32_t>(KEYEVENTF_UNICODE));
    EXPECT_EQ(kMouseEventXDown, static_cast<std::uint32_t>(MOUSEEVENTF_XDOWN));
    EXPECT_EQ(kMouseEventHWheel, static_cast<std::uint32_t>(MOUSEEVENTF_HWHEEL));
    EXPECT_EQ(kWmMouseHWheel, static_cast<std::uint32_t>(WM_MOUSEHWHEEL));
    EXPECT_EQ(kLlmhfLowerIlInjected, static_cast<std::uint32_t>(LLMHF_LOWER_IL_INJECTED));
    EXPECT_EQ(kVkPacket, static_cast<std::uint32_t>(VK_PACKET));
}

#endif

}  // namespace
