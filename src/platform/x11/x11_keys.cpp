#include "platform/x11/x11_keys.h"

#include <array>
#include <utility>

namespace platform::x11 {

namespace {

// Keys other than letters, digits and function keys. The first row of a virtual key is the one
// it presses; later rows only name further keysyms that report the same key.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 73> kTable{{
    {0x08, 0xFF08},  // BackSpace
    {0x09, 0xFF09},  // Tab
    {0x09, 0xFE20},  // ISO_Left_Tab (Shift+Tab)
    {0x0C, 0xFF9D},  // KP_Begin
    {0x0D, 0xFF0D},  // Return
    {0x0D, 0xFF8D},  // KP_Enter
    {0x13, 0xFF13},  // Pause
    {0x14, 0xFFE5},  // Caps_Lock
    {0x15, 0xFF31},  // Hangul
    {0x19, 0xFF34},  // Hangul_Hanja
    {0x1B, 0xFF1B},  // Escape
    {0x20, 0x0020},  // space
    {0x21, 0xFF55},  // Prior
    {0x21, 0xFF9A},  // KP_Prior
    {0x22, 0xFF56},  // Next
    {0x22, 0xFF9B},  // KP_Next
    {0x23, 0xFF57},  // End
    {0x23, 0xFF9C},  // KP_End
    {0x24, 0xFF50},  // Home
    {0x24, 0xFF95},  // KP_Home
    {0x25, 0xFF51},  // Left
    {0x25, 0xFF96},  // KP_Left
    {0x26, 0xFF52},  // Up
    {0x26, 0xFF97},  // KP_Up
    {0x27, 0xFF53},  // Right
    {0x27, 0xFF98},  // KP_Right
    {0x28, 0xFF54},  // Down
    {0x28, 0xFF99},  // KP_Down
    {0x2C, 0xFF61},  // Print
    {0x2D, 0xFF63},  // Insert
    {0x2D, 0xFF9E},  // KP_Insert
    {0x2E, 0xFFFF},  // Delete
    {0x2E, 0xFF9F},  // KP_Delete
    {0x5B, 0xFFEB},  // Super_L
    {0x5C, 0xFFEC},  // Super_R
    {0x5D, 0xFF67},  // Menu
    {0x60, 0xFFB0},  // KP_0 ... KP_9 follow
    {0x61, 0xFFB1}, {0x62, 0xFFB2}, {0x63, 0xFFB3}, {0x64, 0xFFB4}, {0x65, 0xFFB5},
    {0x66, 0xFFB6}, {0x67, 0xFFB7}, {0x68, 0xFFB8}, {0x69, 0xFFB9}, {0x6A, 0xFFAA},  // KP_Multiply
    {0x6B, 0xFFAB},                                                                  // KP_Add
    {0x6C, 0xFFAC},                                                                  // KP_Separator
    {0x6D, 0xFFAD},                                                                  // KP_Subtract
    {0x6E, 0xFFAE},                                                                  // KP_Decimal
    {0x6F, 0xFFAF},                                                                  // KP_Divide
    {0x90, 0xFF7F},                                                                  // Num_Lock
    {0x91, 0xFF14},                                                                  // Scroll_Lock
    {0xA0, 0xFFE1},                                                                  // Shift_L
    {0xA1, 0xFFE2},                                                                  // Shift_R
    {0xA2, 0xFFE3},                                                                  // Control_L
    {0xA3, 0xFFE4},                                                                  // Control_R
    {0xA4, 0xFFE9},                                                                  // Alt_L
    {0xA5, 0xFFEA},                                                                  // Alt_R
    {0xA5, 0xFE03},  // ISO_Level3_Shift, where AltGr sits on the right Alt key
    {0xA4, 0xFFE7},  // Meta_L
    {0xBA, 0x003B},  // semicolon
    {0xBB, 0x003D},  // equal
    {0xBC, 0x002C},  // comma
    {0xBD, 0x002D},  // minus
    {0xBE, 0x002E},  // period
    {0xBF, 0x002F},  // slash
    {0xC0, 0x0060},  // grave
    {0xDB, 0x005B},  // bracketleft
    {0xDC, 0x005C},  // backslash
    {0xDD, 0x005D},  // bracketright
    {0xDE, 0x0027},  // apostrophe
}};

}  // namespace

std::uint32_t keysymForVirtualKey(std::uint32_t vk) {
    switch (vk) {
        case 0x10: return 0xFFE1;  // VK_SHIFT: Shift_L
        case 0x11: return 0xFFE3;  // VK_CONTROL: Control_L
        case 0x12: return 0xFFE9;  // VK_MENU: Alt_L
        default: break;
    }
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= 0x70 && vk <= 0x87) return 0xFFBE + (vk - 0x70);  // F1 ... F24
    for (const auto& [code, keysym] : kTable) {
        if (code == vk) return keysym;
    }
    return 0;
}

std::uint32_t virtualKeyForKeysym(std::uint32_t keysym) {
    if (keysym >= '0' && keysym <= '9') return keysym;
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    if (keysym >= 0xFFBE && keysym <= 0xFFBE + 23) return 0x70 + (keysym - 0xFFBE);
    for (const auto& [code, sym] : kTable) {
        if (sym == keysym) return code;
    }
    return 0;
}

std::uint32_t keysymForCodePoint(char32_t cp) {
    switch (cp) {
        case U'\b': return 0xFF08;
        case U'\t': return 0xFF09;
        case U'\n':
        case U'\r': return 0xFF0D;
        case 0x1B: return 0xFF1B;
        default: break;
    }
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    return 0x1000000u | static_cast<std::uint32_t>(cp);
}

std::vector<std::uint32_t> chooseSpareKeycodes(const std::vector<std::uint32_t>& empty,
                                               std::uint32_t maxSpan, std::size_t maxCount) {
    std::size_t bestFirst = 0;
    std::size_t bestCount = 0;
    std::size_t last = 0;
    for (std::size_t first = 0; first < empty.size(); ++first) {
        if (last < first) last = first;
        while (last + 1 < empty.size() && last + 1 - first < maxCount &&
               empty[last + 1] - empty[first] < maxSpan) {
            ++last;
        }
        const std::size_t count = maxCount == 0 ? 0 : last - first + 1;
        if (count > bestCount) {
            bestFirst = first;
            bestCount = count;
        }
    }
    return {empty.begin() + static_cast<std::ptrdiff_t>(bestFirst),
            empty.begin() + static_cast<std::ptrdiff_t>(bestFirst + bestCount)};
}

}  // namespace platform::x11
