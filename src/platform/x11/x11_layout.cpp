#include "platform/x11/x11_layout.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "platform/x11/x11_keys.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t kEvdevOffset = 8;  // X keycode = evdev code + 8

constexpr std::uint32_t kVkLControl = 0xA2;
constexpr std::uint32_t kVkRMenu = 0xA5;

// The virtual key of each evdev code as the US scan-code table gives it, and the keypad's with
// NumLock on where it differs. Letters, digits and the OEM keys are the places a layout may give
// other virtual keys; the rest are the same on every Windows layout.
struct Place {
    std::uint16_t evdev;
    std::uint8_t vk;
    std::uint8_t numLockOn;  // 0: as without NumLock
};
// clang-format off
constexpr Place kPlaces[] = {
    {1, 0x1B, 0},                                          // Escape
    {2, '1', 0}, {3, '2', 0}, {4, '3', 0}, {5, '4', 0}, {6, '5', 0},
    {7, '6', 0}, {8, '7', 0}, {9, '8', 0}, {10, '9', 0}, {11, '0', 0},
    {12, 0xBD, 0}, {13, 0xBB, 0},                          // - =
    {14, 0x08, 0}, {15, 0x09, 0},                          // BackSpace Tab
    {16, 'Q', 0}, {17, 'W', 0}, {18, 'E', 0}, {19, 'R', 0}, {20, 'T', 0},
    {21, 'Y', 0}, {22, 'U', 0}, {23, 'I', 0}, {24, 'O', 0}, {25, 'P', 0},
    {26, 0xDB, 0}, {27, 0xDD, 0},                          // [ ]
    {28, 0x0D, 0}, {29, 0xA2, 0},                          // Return, left Ctrl
    {30, 'A', 0}, {31, 'S', 0}, {32, 'D', 0}, {33, 'F', 0}, {34, 'G', 0},
    {35, 'H', 0}, {36, 'J', 0}, {37, 'K', 0}, {38, 'L', 0},
    {39, 0xBA, 0}, {40, 0xDE, 0}, {41, 0xC0, 0},           // ; ' `
    {42, 0xA0, 0}, {43, 0xDC, 0},                          // left Shift, backslash
    {44, 'Z', 0}, {45, 'X', 0}, {46, 'C', 0}, {47, 'V', 0}, {48, 'B', 0},
    {49, 'N', 0}, {50, 'M', 0},
    {51, 0xBC, 0}, {52, 0xBE, 0}, {53, 0xBF, 0},           // , . /
    {54, 0xA1, 0}, {55, 0x6A, 0}, {56, 0xA4, 0},           // right Shift, KP *, left Alt
    {57, 0x20, 0}, {58, 0x14, 0},                          // space, Caps Lock
    {59, 0x70, 0}, {60, 0x71, 0}, {61, 0x72, 0}, {62, 0x73, 0}, {63, 0x74, 0},
    {64, 0x75, 0}, {65, 0x76, 0}, {66, 0x77, 0}, {67, 0x78, 0}, {68, 0x79, 0},  // F1-F10
    {69, 0x90, 0}, {70, 0x91, 0},                          // Num Lock, Scroll Lock
    {71, 0x24, 0x67}, {72, 0x26, 0x68}, {73, 0x21, 0x69}, {74, 0x6D, 0},  // KP 7 8 9 -
    {75, 0x25, 0x64}, {76, 0x0C, 0x65}, {77, 0x27, 0x66}, {78, 0x6B, 0},  // KP 4 5 6 +
    {79, 0x23, 0x61}, {80, 0x28, 0x62}, {81, 0x22, 0x63},                 // KP 1 2 3
    {82, 0x2D, 0x60}, {83, 0x2E, 0x6E},                                   // KP 0 .
    {86, 0xE2, 0},                                         // the 102nd key, < > on most layouts
    {87, 0x7A, 0}, {88, 0x7B, 0},                          // F11 F12
    {89, 0xC1, 0},                                         // the Japanese and Brazilian key by /
    {92, 0x1C, 0}, {93, 0xF2, 0}, {94, 0x1D, 0},           // Henkan, Katakana/Hiragana, Muhenkan
    {96, 0x0D, 0}, {97, 0xA3, 0}, {98, 0x6F, 0},           // KP Enter, right Ctrl, KP /
    {99, 0x2C, 0}, {100, 0xA5, 0},                         // Print, right Alt
    {102, 0x24, 0}, {103, 0x26, 0}, {104, 0x21, 0}, {105, 0x25, 0},  // Home Up PageUp Left
    {106, 0x27, 0}, {107, 0x23, 0}, {108, 0x28, 0}, {109, 0x22, 0},  // Right End Down PageDown
    {110, 0x2D, 0}, {111, 0x2E, 0},                        // Insert Delete
    {113, 0xAD, 0}, {114, 0xAE, 0}, {115, 0xAF, 0},        // mute, volume down, volume up
    {119, 0x13, 0}, {121, 0x6C, 0},                        // Pause, KP separator
    {122, 0x15, 0}, {123, 0x19, 0},                        // Hangul, Hanja
    {124, 0xDF, 0},                                        // the Japanese Yen key
    {125, 0x5B, 0}, {126, 0x5C, 0}, {127, 0x5D, 0},        // left and right Windows key, Menu
    {163, 0xB0, 0}, {164, 0xB3, 0}, {165, 0xB1, 0}, {166, 0xB2, 0},  // next play previous stop
    {183, 0x7C, 0}, {184, 0x7D, 0}, {185, 0x7E, 0}, {186, 0x7F, 0},  // F13-F16
    {187, 0x80, 0}, {188, 0x81, 0}, {189, 0x82, 0}, {190, 0x83, 0},  // F17-F20
    {191, 0x84, 0}, {192, 0x85, 0}, {193, 0x86, 0}, {194, 0x87, 0},  // F21-F24
};
// clang-format on

constexpr std::uint8_t kSpareOem[] = {0xE1, 0xE3, 0xE4, 0x92, 0x93, 0x94, 0x95, 0x96};

const Place* placeOf(std::uint32_t evdev) {
    const auto* it = std::find_if(std::begin(kPlaces), std::end(kPlaces),
                                  [&](const Place& p) { return p.evdev == evdev; });
    return it == std::end(kPlaces) ? nullptr : it;
}

// Where a Windows layout gives the OEM keys of a place other virtual keys than the US table:
// the German and French tables (kbdgr, kbdfr), for the XKB layouts that put the same
// characters on the same places. Other layouts keep the US places.
struct OemPlace {
    std::uint16_t evdev;
    std::uint8_t vk;
};
constexpr OemPlace kGerman[] = {
    {12, 0xDB}, {13, 0xDD}, {26, 0xBA}, {27, 0xBB}, {39, 0xC0},  // ß ´ ü + ö
    {40, 0xDE}, {41, 0xDC}, {43, 0xBF}, {53, 0xBD},              // ä ^ # -
};
constexpr OemPlace kFrench[] = {
    {12, 0xDB}, {26, 0xDD}, {27, 0xBA}, {40, 0xC0}, {41, 0xDE},  // ) ^ $ ù ²
    {43, 0xDC}, {50, 0xBC}, {51, 0xBE}, {52, 0xBF}, {53, 0xDF},  // * , ; : !
};
struct WindowsLayout {
    const char* layout;
    std::initializer_list<const char*> variants;  // those that keep the places' characters
    const OemPlace* places;
    std::size_t count;
};
const WindowsLayout kWindowsLayouts[] = {
    {"de", {"", "nodeadkeys", "deadacute", "deadgraveacute"}, kGerman, std::size(kGerman)},
    {"fr",
     {"", "nodeadkeys", "oss", "oss_nodeadkeys", "latin9", "latin9_nodeadkeys"},
     kFrench,
     std::size(kFrench)},
};

const WindowsLayout* windowsLayout(std::string_view layout, std::string_view variant) {
    for (const auto& w : kWindowsLayouts) {
        if (layout != w.layout) continue;
        for (const char* v : w.variants) {
            if (variant == v) return &w;
        }
    }
    return nullptr;
}

bool isDigitRow(std::uint32_t evdev) { return evdev >= 2 && evdev <= 11; }

// The places whose virtual key follows the layout: the letters and the OEM keys around them.
bool followsLayout(std::uint32_t evdev) {
    return (evdev >= 12 && evdev <= 13) || (evdev >= 16 && evdev <= 27) ||
           (evdev >= 30 && evdev <= 41) || (evdev >= 43 && evdev <= 53) || evdev == 86 ||
           evdev == 89 || evdev == 124;
}

std::uint32_t letterVk(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    return 0;
}

// Keys an input method switches with: Windows names them by what they do, wherever they sit.
std::uint32_t imeVk(std::uint32_t keysym) {
    switch (keysym) {
        case 0xFF31: return 0x15;  // Hangul
        case 0xFF34: return 0x19;  // Hangul_Hanja
        case 0xFF2A: return 0xF3;  // Zenkaku_Hankaku
        default: return 0;
    }
}

bool isAltGrKeysym(std::uint32_t keysym) {
    return keysym == 0xFE03 || keysym == 0xFF7E;  // ISO_Level3_Shift, Mode_switch
}

// The virtual key a key of the layout claims by the character on it: a Latin letter on its base
// level, a digit on any level of the digit row, an input-method key; 0 when it claims none.
std::uint32_t claimed(std::uint32_t evdev, const KeyLevels& key) {
    if (const auto vk = imeVk(key.keysyms[0])) return vk;
    if (followsLayout(evdev)) return letterVk(key.keysyms[0]);
    if (isDigitRow(evdev)) {
        for (const auto sym : key.keysyms) {
            if (sym >= '0' && sym <= '9') return sym;
        }
    }
    return 0;
}

}  // namespace

LayoutTable::LayoutTable(const std::vector<KeyLevels>& keys, std::string_view layout,
                         std::string_view variant) {
    const WindowsLayout* windows = windowsLayout(layout, variant);
    const auto placeVk = [&](const Place& place) -> std::uint32_t {
        if (windows != nullptr) {
            for (std::size_t i = 0; i < windows->count; ++i) {
                if (windows->places[i].evdev == place.evdev) return windows->places[i].vk;
            }
        }
        return place.vk;
    };
    // First the keys that name their virtual key by their character; then every other key of a
    // known place takes its place's key, or, when a claiming key took that, the place's key of
    // the key that took it (so a layout that moves Y and Z swaps their places' keys too); the
    // keys of no known place name theirs by their base keysym, as far as it is free. A virtual
    // key of the letter block goes to one key only, so each of those keys replays on itself.
    std::array<std::uint32_t, 256> owner{};  // virtual key -> keycode
    const auto take = [&](std::uint32_t vk, std::uint32_t keycode) {
        if (vk == 0 || vk > 0xFF || owner[vk] != 0) return false;
        owner[vk] = keycode;
        return true;
    };
    std::array<std::uint32_t, 256> vkOf{};  // keycode -> virtual key without NumLock
    // A keycode without keysyms makes nothing on this server: it carries no virtual key.
    std::vector<KeyLevels> present;
    for (const auto& key : keys) {
        const bool any = std::any_of(key.keysyms.begin(), key.keysyms.end(),
                                     [](std::uint32_t sym) { return sym != 0; });
        if (any && key.keycode >= kEvdevOffset && key.keycode <= 0xFF) present.push_back(key);
    }
    for (const auto& key : present) {
        const auto vk = claimed(key.keycode - kEvdevOffset, key);
        if (take(vk, key.keycode)) vkOf[key.keycode] = vk;
    }
    for (const auto& key : present) {
        if (vkOf[key.keycode] != 0) continue;
        const Place* place = placeOf(key.keycode - kEvdevOffset);
        if (place == nullptr) continue;
        std::uint32_t vk = placeVk(*place);
        // Keys of fixed places may share a virtual key (Return and KP Enter, the arrows with
        // the keypad's): they keep it, the first one in the table carries it for playback.
        if (!followsLayout(place->evdev) && !isDigitRow(place->evdev)) {
            vkOf[key.keycode] = vk;
            take(vk, key.keycode);
            continue;
        }
        for (int hops = 0; hops < 64 && vk != 0 && owner[vk] != 0; ++hops) {
            const Place* taker = placeOf(owner[vk] - kEvdevOffset);
            vk = taker != nullptr ? placeVk(*taker) : 0;
        }
        if (vk == 0 || owner[vk] != 0) {
            // Only a layout of more claiming keys than places gets here: an OEM key no
            // layout table of Windows uses.
            const auto* spare = std::find_if(std::begin(kSpareOem), std::end(kSpareOem),
                                             [&](std::uint8_t v) { return owner[v] == 0; });
            vk = spare != std::end(kSpareOem) ? *spare : 0;
        }
        if (take(vk, key.keycode)) vkOf[key.keycode] = vk;
    }
    for (const auto& key : present) {
        if (vkOf[key.keycode] != 0) continue;
        if (placeOf(key.keycode - kEvdevOffset) != nullptr) continue;
        const auto vk = virtualKeyForKeysym(key.keysyms[0]);
        if (take(vk, key.keycode)) vkOf[key.keycode] = vk;
    }

    for (const auto& key : present) {
        if (vkOf[key.keycode] == 0) continue;
        const Place* place = placeOf(key.keycode - kEvdevOffset);
        Key k{key.keycode, vkOf[key.keycode], vkOf[key.keycode]};
        if (place != nullptr && place->numLockOn != 0) k.numLockOn = place->numLockOn;
        keys_.push_back(k);
    }
    // The right Alt key as AltGr, and the keys of no place XKB adds for the third level (xdotool
    // presses those): Windows knows only the first, and reports it as left Ctrl + right Alt.
    for (const auto& key : present) {
        const Place* place = placeOf(key.keycode - kEvdevOffset);
        if (!isAltGrKeysym(key.keysyms[0]) || (place != nullptr && place->evdev != 100)) continue;
        altGrKeys_.push_back(key.keycode);
        if (place != nullptr) rightAltIsAltGr_ = true;
    }
    std::sort(keys_.begin(), keys_.end(),
              [](const Key& a, const Key& b) { return a.keycode < b.keycode; });
    // Playback: the keypad yields its virtual keys to the keys that always make them, so Home
    // replays on Home whether NumLock is on or off.
    for (std::size_t lock = 0; lock < 2; ++lock) {
        auto& carrier = carrier_[lock];
        const auto vkFor = [&](const Key& k) { return lock != 0 ? k.numLockOn : k.numLockOff; };
        for (const bool keypad : {false, true}) {
            for (const auto& k : keys_) {
                const Place* place = placeOf(k.keycode - kEvdevOffset);
                if ((place != nullptr && place->numLockOn != 0) != keypad) continue;
                const auto vk = vkFor(k);
                if (carrier[vk] == 0) carrier[vk] = static_cast<std::uint8_t>(k.keycode);
            }
        }
    }
}

const LayoutTable::Key* LayoutTable::find(std::uint32_t keycode) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), keycode,
                                     [](const Key& k, std::uint32_t c) { return k.keycode < c; });
    return it != keys_.end() && it->keycode == keycode ? &*it : nullptr;
}

KeyReport LayoutTable::report(std::uint32_t keycode, bool numLock) const {
    if (std::find(altGrKeys_.begin(), altGrKeys_.end(), keycode) != altGrKeys_.end()) {
        return {{kVkLControl, kVkRMenu}, 2};
    }
    const Key* key = find(keycode);
    if (key == nullptr) return {};
    return {{numLock ? key->numLockOn : key->numLockOff, 0}, 1};
}

std::uint32_t LayoutTable::keycodeFor(std::uint32_t virtualKey, bool numLock) const {
    switch (virtualKey) {
        case 0x10: virtualKey = 0xA0; break;  // VK_SHIFT
        case 0x11: virtualKey = 0xA2; break;  // VK_CONTROL
        case 0x12: virtualKey = 0xA4; break;  // VK_MENU
        default: break;
    }
    if (virtualKey > 0xFF) return 0;
    return carrier_[numLock ? 1 : 0][virtualKey];
}

GroupNames groupNames(std::string_view rulesNames, unsigned group) {
    // The third and fourth fields, each a list with one entry per group.
    std::array<std::string_view, 5> fields{};
    for (auto& field : fields) {
        const auto end = rulesNames.find('\0');
        field = rulesNames.substr(0, end);
        if (end == std::string_view::npos) break;
        rulesNames.remove_prefix(end + 1);
    }
    const auto entry = [&](std::string_view list) {
        for (unsigned g = 0; g < group; ++g) {
            const auto comma = list.find(',');
            if (comma == std::string_view::npos) return std::string();
            list.remove_prefix(comma + 1);
        }
        return std::string(list.substr(0, list.find(',')));
    };
    return {entry(fields[2]), entry(fields[3])};
}

std::vector<KeyStep> AltGrJoin::key(std::uint32_t virtualKey, bool release, bool layoutHasAltGr) {
    std::vector<KeyStep> steps;
    if (ctrlWaiting_) {
        ctrlWaiting_ = false;
        if (virtualKey == kVkRMenu && !release) {
            joined_ = true;
            steps.push_back({kVkRMenu, false});
            return steps;
        }
        steps.push_back({kVkLControl, false});
    }
    if (virtualKey == kVkLControl) {
        if (!release && layoutHasAltGr) {
            ctrlWaiting_ = true;
            return steps;
        }
        if (release && joined_) {
            joined_ = false;
            return steps;
        }
    }
    steps.push_back({virtualKey, release});
    return steps;
}

std::optional<KeyStep> AltGrJoin::flush() {
    if (!ctrlWaiting_) return std::nullopt;
    ctrlWaiting_ = false;
    return KeyStep{kVkLControl, false};
}

}  // namespace platform::x11
