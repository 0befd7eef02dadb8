// The layout table over real keymaps: Debian's XKB data compiled without an X server, as
// setxkbmap would load it into one. Every key of the main block and the keypad must record as a
// virtual key and replay on the same key.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/x11/x11_layout.h"

namespace {

using platform::x11::AltGrJoin;
using platform::x11::KeyLevels;
using platform::x11::KeyReport;
using platform::x11::KeyStep;
using platform::x11::LayoutTable;

constexpr std::uint32_t kOffset = 8;

// The keysyms of the first group of every key, as the X desktop reads them from the server.
std::vector<KeyLevels> compile(const std::string& layout, const std::string& variant = "") {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), &xkb_context_unref);
    if (!context) return {};
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    if (!keymap) return {};
    std::vector<KeyLevels> keys;
    const auto last = xkb_keymap_max_keycode(keymap.get());
    for (auto code = xkb_keymap_min_keycode(keymap.get()); code <= last; ++code) {
        if (xkb_keymap_num_layouts_for_key(keymap.get(), code) == 0) continue;
        KeyLevels key{code, {}};
        const auto levels = xkb_keymap_num_levels_for_key(keymap.get(), code, 0);
        for (xkb_level_index_t level = 0; level < levels && level < 4; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, level, &syms) > 0) {
                key.keysyms[level] = syms[0];
            }
        }
        keys.push_back(key);
    }
    return keys;
}

const KeyLevels* keyAt(const std::vector<KeyLevels>& keys, std::uint32_t evdev) {
    for (const auto& k : keys) {
        if (k.keycode == evdev + kOffset) return &k;
    }
    return nullptr;
}

// The 48 keys of the main block that carry characters on a 102-key board, and the keypad.
std::vector<std::uint32_t> mainBlock() {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 2; e <= 13; ++e) out.push_back(e);
    for (std::uint32_t e = 16; e <= 27; ++e) out.push_back(e);
    for (std::uint32_t e = 30; e <= 41; ++e) out.push_back(e);
    for (std::uint32_t e = 43; e <= 53; ++e) out.push_back(e);
    out.push_back(86);
    return out;
}
// Escape, BackSpace, Tab, Return, the modifiers, space, Caps Lock, the arrows and the keypad.
const std::uint32_t kOtherKeys[] = {
    1,   14,  15,  28,  29, 42, 54, 56, 57, 58, 97, 99, 100, 102, 103, 104, 105, 106, 107, 108,
    109, 110, 111, 125, 55, 69, 71, 72, 73, 74, 75, 76, 77,  78,  79,  80,  81,  82,  83,  98};

// The keys of Japanese and Korean boards beyond those: the key beside the right Shift, the Yen
// key, the input method's keys.
std::vector<std::uint32_t> boardKeys(const std::string& layout) {
    if (layout == "jp") return {89, 92, 93, 94, 124};
    if (layout == "kr") return {122, 123};
    return {};
}

class X11Layouts : public testing::TestWithParam<const char*> {};

TEST_P(X11Layouts, EveryKeyRecordsAndReplaysAsItself) {
    const auto keys = compile(GetParam());
    ASSERT_FALSE(keys.empty()) << "no keymap for " << GetParam();
    const LayoutTable table(keys, GetParam());
    auto all = mainBlock();
    all.insert(all.end(), std::begin(kOtherKeys), std::end(kOtherKeys));
    const auto extra = boardKeys(GetParam());
    all.insert(all.end(), extra.begin(), extra.end());
    std::set<std::uint32_t> seen;
    for (const auto evdev : all) {
        const auto* key = keyAt(keys, evdev);
        ASSERT_NE(key, nullptr) << GetParam() << " has no key at evdev " << evdev;
        const KeyReport report = table.report(key->keycode, true);
        ASSERT_GE(report.count, 1u) << GetParam() << " evdev " << evdev;
        const auto vk = report.keys[report.count - 1];
        EXPECT_NE(vk, 0u) << GetParam() << " evdev " << evdev;
        EXPECT_EQ(table.keycodeFor(vk, true), key->keycode)
            << GetParam() << " evdev " << evdev << " vk " << std::hex << vk;
        EXPECT_TRUE(seen.insert(vk).second) << GetParam() << " vk twice: " << std::hex << vk;
    }
    // Keypad Enter is Return to Windows too; Return carries it back.
    if (const auto* kpEnter = keyAt(keys, 96)) {
        EXPECT_EQ(table.report(kpEnter->keycode, true), (KeyReport{{0x0D, 0}, 1}));
        EXPECT_EQ(table.keycodeFor(0x0D, true), 28 + kOffset);
    }
}

TEST_P(X11Layouts, TheKeypadFollowsNumLock) {
    const auto keys = compile(GetParam());
    ASSERT_FALSE(keys.empty());
    const LayoutTable table(keys, GetParam());
    struct Case {
        std::uint32_t evdev;
        std::uint32_t off;
        std::uint32_t on;
        std::uint32_t offReplaysOn;  // the key that always makes the virtual key, or itself
    };
    const Case cases[] = {
        {71, 0x24, 0x67, 102}, {72, 0x26, 0x68, 103}, {73, 0x21, 0x69, 104}, {75, 0x25, 0x64, 105},
        {76, 0x0C, 0x65, 76},  {77, 0x27, 0x66, 106}, {79, 0x23, 0x61, 107}, {80, 0x28, 0x62, 108},
        {81, 0x22, 0x63, 109}, {82, 0x2D, 0x60, 110}, {83, 0x2E, 0x6E, 111}, {74, 0x6D, 0x6D, 74},
    };
    for (const auto& c : cases) {
        const auto code = c.evdev + kOffset;
        EXPECT_EQ(table.report(code, false), (KeyReport{{c.off, 0}, 1})) << c.evdev;
        EXPECT_EQ(table.report(code, true), (KeyReport{{c.on, 0}, 1})) << c.evdev;
        EXPECT_EQ(table.keycodeFor(c.off, false), c.offReplaysOn + kOffset) << c.evdev;
        // With NumLock off no key makes a keypad digit: playback types it another way.
        if (c.on != c.off) EXPECT_EQ(table.keycodeFor(c.on, false), 0u) << c.evdev;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11Layouts,
                         testing::Values("us", "de", "fr", "es", "it", "se", "ch", "jp", "ru",
                                         "kr"));

TEST(X11LayoutTable, KeysTakeTheirLayoutsVirtualKeys) {
    struct Case {
        const char* layout;
        const char* variant;
        std::uint32_t evdev;
        std::uint32_t vk;
    };
    const Case cases[] = {
        {"us", "", 12, 0xBD},
        {"us", "", 21, 'Y'},
        {"us", "", 44, 'Z'},
        {"us", "", 86, 0xE2},
        // QWERTZ, the < key, and the OEM keys where the German Windows table puts them: ß right
        // of 0 is VK_OEM_4, ö VK_OEM_3, the dead acute VK_OEM_6, - VK_OEM_MINUS.
        {"de", "", 21, 'Z'},
        {"de", "", 44, 'Y'},
        {"de", "", 86, 0xE2},
        {"de", "", 12, 0xDB},
        {"de", "", 39, 0xC0},
        {"de", "", 13, 0xDD},
        {"de", "", 53, 0xBD},
        {"de", "nodeadkeys", 12, 0xDB},
        // A variant that moves the characters keeps the US places for what no letter claims.
        {"de", "neo", 12, 0xBD},
        // AZERTY: the digits by the digit on the key, the letters by the letter; the OEM keys
        // as the French Windows table has them (dead ^ VK_OEM_6, ! VK_OEM_8).
        {"fr", "", 2, '1'},
        {"fr", "", 11, '0'},
        {"fr", "", 16, 'A'},
        {"fr", "", 30, 'Q'},
        {"fr", "", 17, 'Z'},
        {"fr", "", 44, 'W'},
        {"fr", "", 39, 'M'},
        {"fr", "", 26, 0xDD},
        {"fr", "", 50, 0xBC},
        {"fr", "", 53, 0xDF},
        // Layouts without a table of their own keep the US places.
        {"se", "", 26, 0xDB},
        {"it", "", 39, 0xBA},
        {"ru", "", 30, 'A'},   // ф
        {"ru", "", 16, 'Q'},   // й
        {"ru", "", 52, 0xBE},  // ю
        {"jp", "", 41, 0xF3},  // 半角/全角
        {"jp", "", 89, 0xC1},
        {"jp", "", 124, 0xDF},
        {"jp", "", 92, 0x1C},   // 変換
        {"kr", "", 122, 0x15},  // 한/영
        {"kr", "", 123, 0x19},  // 한자
    };
    for (const auto& c : cases) {
        const LayoutTable table(compile(c.layout, c.variant), c.layout, c.variant);
        EXPECT_EQ(table.report(c.evdev + kOffset, false), (KeyReport{{c.vk, 0}, 1}))
            << c.layout << "(" << c.variant << ") evdev " << c.evdev;
    }
}

TEST(X11LayoutTable, AltGrIsLeftCtrlAndRightAlt) {
    const LayoutTable de(compile("de"), "de");
    const LayoutTable us(compile("us"), "us");
    constexpr std::uint32_t kRightAlt = 100 + kOffset;
    EXPECT_TRUE(de.altGr());
    EXPECT_EQ(de.report(kRightAlt, false), (KeyReport{{0xA2, 0xA5}, 2}));
    EXPECT_EQ(de.keycodeFor(0xA5, false), kRightAlt);
    EXPECT_EQ(de.keycodeFor(0xA2, false), 29 + kOffset);  // the left Ctrl stays itself
    // The third-level key of no place that XKB adds reports AltGr too; the right Alt replays it.
    EXPECT_EQ(de.report(84 + kOffset, false), (KeyReport{{0xA2, 0xA5}, 2}));
    EXPECT_FALSE(us.altGr());
    EXPECT_EQ(us.report(kRightAlt, false), (KeyReport{{0xA5, 0}, 1}));
    // The generic modifier codes press the left-hand keys.
    EXPECT_EQ(us.keycodeFor(0x10, false), 42 + kOffset);
    EXPECT_EQ(us.keycodeFor(0x11, false), 29 + kOffset);
    EXPECT_EQ(us.keycodeFor(0x12, false), 56 + kOffset);
}

TEST(X11LayoutTable, KeysWithoutKeysymsOrPlaceCarryNothing) {
    // A keycode the keymap leaves empty, and one of no known place that carries a keysym
    // some other key already makes.
    const std::vector<KeyLevels> keys{{30 + kOffset, {'a', 'A', 0, 0}},
                                      {31 + kOffset, {0, 0, 0, 0}},
                                      {200 + kOffset, {'a', 0, 0, 0}},
                                      {201 + kOffset, {0xFF50, 0, 0, 0}}};  // Home
    const LayoutTable table(keys);
    EXPECT_EQ(table.report(31 + kOffset, false), KeyReport{});
    EXPECT_EQ(table.report(200 + kOffset, false), KeyReport{});
    EXPECT_EQ(table.report(201 + kOffset, false), (KeyReport{{0x24, 0}, 1}));
    EXPECT_EQ(table.keycodeFor('A', false), 30 + kOffset);
    EXPECT_EQ(table.keycodeFor('S', false), 0u);
    EXPECT_EQ(table.keycodeFor(0x1FF, false), 0u);
}

TEST(X11LayoutTable, GroupsAreNamedByTheRuleNames) {
    using platform::x11::GroupNames;
    using namespace std::string_literals;
    struct Case {
        std::string names;
        unsigned group;
        GroupNames expected;
    };
    const Case cases[] = {
        {"evdev\0pc105\0de\0\0\0"s, 0, {"de", ""}},
        {"evdev\0pc105\0us,de\0,nodeadkeys\0grp:alt_shift_toggle\0"s, 1, {"de", "nodeadkeys"}},
        {"evdev\0pc105\0us,de\0,nodeadkeys\0\0"s, 0, {"us", ""}},
        {"evdev\0pc105\0us\0\0\0"s, 2, {"", ""}},  // no such group
        {"evdev\0pc105"s, 0, {"", ""}},            // cut short
        {""s, 0, {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::x11::groupNames(c.names, c.group), c.expected)
            << c.group << " of " << c.names.size() << " bytes";
    }
}

TEST(X11AltGrJoin, ThePairGoesOutAsTheAltGrKey) {
    using Steps = std::vector<KeyStep>;
    struct Input {
        std::uint32_t vk;
        bool release;
        Steps sent;
    };
    struct Case {
        const char* what;
        bool altGrLayout;
        std::vector<Input> inputs;
    };
    const Case cases[] = {
        {"AltGr+Q",
         true,
         {{0xA2, false, {}},
          {0xA5, false, {{0xA5, false}}},
          {'Q', false, {{'Q', false}}},
          {'Q', true, {{'Q', true}}},
          {0xA2, true, {}},
          {0xA5, true, {{0xA5, true}}}}},
        {"Ctrl+C",
         true,
         {{0xA2, false, {}},
          {'C', false, {{0xA2, false}, {'C', false}}},
          {'C', true, {{'C', true}}},
          {0xA2, true, {{0xA2, true}}}}},
        {"a lone Ctrl tap", true, {{0xA2, false, {}}, {0xA2, true, {{0xA2, false}, {0xA2, true}}}}},
        {"Ctrl and Alt where no key is AltGr",
         false,
         {{0xA2, false, {{0xA2, false}}},
          {0xA5, false, {{0xA5, false}}},
          {0xA2, true, {{0xA2, true}}},
          {0xA5, true, {{0xA5, true}}}}},
    };
    for (const auto& c : cases) {
        AltGrJoin join;
        for (const auto& in : c.inputs) {
            EXPECT_EQ(join.key(in.vk, in.release, c.altGrLayout), in.sent)
                << c.what << ": " << std::hex << in.vk << (in.release ? " up" : " down");
        }
        EXPECT_EQ(join.flush(), std::nullopt) << c.what;
    }
    // A click after a Ctrl press gets the Ctrl first.
    AltGrJoin join;
    EXPECT_EQ(join.key(0xA2, false, true), Steps{});
    EXPECT_EQ(join.flush(), (KeyStep{0xA2, false}));
    EXPECT_EQ(join.flush(), std::nullopt);
}

}  // namespace
