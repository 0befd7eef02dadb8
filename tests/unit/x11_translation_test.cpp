// The X11 desktop's pure parts: the key tables and the ledger that tells the agent's own XTest
// input from a person's. Neither touches an X server.
#include <gtest/gtest.h>

#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_ledger.h"

namespace {

using platform::x11::InjectionLedger;
using Kind = InjectionLedger::Kind;

TEST(X11Keys, VirtualKeysRoundTripThroughKeysyms) {
    struct Case {
        std::uint32_t vk;
        std::uint32_t keysym;
        std::uint32_t recordedAs;  // what the hooks report for that keysym
    };
    const Case cases[] = {
        {'A', 'a', 'A'},      {'Z', 'z', 'Z'},      {'0', '0', '0'},
        {0x70, 0xFFBE, 0x70}, {0x77, 0xFFC5, 0x77}, {0x87, 0xFFD5, 0x87},  // F1 F8 F24
        {0x0D, 0xFF0D, 0x0D}, {0x09, 0xFF09, 0x09}, {0x20, 0x20, 0x20},
        {0x10, 0xFFE1, 0xA0}, {0x11, 0xFFE3, 0xA2}, {0x12, 0xFFE9, 0xA4},  // generic mods
        {0xA1, 0xFFE2, 0xA1}, {0xA5, 0xFFEA, 0xA5}, {0x5B, 0xFFEB, 0x5B},
        {0x2E, 0xFFFF, 0x2E}, {0x25, 0xFF51, 0x25}, {0x60, 0xFFB0, 0x60},
        {0xBA, ';', 0xBA},    {0xDE, '\'', 0xDE},   {0x15, 0xFF31, 0x15},  // Hangul
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::x11::keysymForVirtualKey(c.vk), c.keysym) << std::hex << c.vk;
        EXPECT_EQ(platform::x11::virtualKeyForKeysym(c.keysym), c.recordedAs) << std::hex << c.vk;
    }
}

TEST(X11Keys, KeysOnlyOneSideKnows) {
    // No keysym for an unassigned code; keysyms of the keypad without NumLock and Shift+Tab
    // report the keys Windows reports for them.
    EXPECT_EQ(platform::x11::keysymForVirtualKey(0xFF), 0u);
    EXPECT_EQ(platform::x11::keysymForVirtualKey(0x07), 0u);
    EXPECT_EQ(platform::x11::virtualKeyForKeysym(0xFF95), 0x24u);  // KP_Home
    EXPECT_EQ(platform::x11::virtualKeyForKeysym(0xFE20), 0x09u);  // ISO_Left_Tab
    EXPECT_EQ(platform::x11::virtualKeyForKeysym(0xFF8D), 0x0Du);  // KP_Enter
    EXPECT_EQ(platform::x11::virtualKeyForKeysym('A'), static_cast<std::uint32_t>('A'));
    EXPECT_EQ(platform::x11::virtualKeyForKeysym(0x1000000 | 0xD55C), 0u);  // 한
}

TEST(X11Keys, CodePointsBecomeKeysyms) {
    struct Case {
        char32_t cp;
        std::uint32_t keysym;
    };
    const Case cases[] = {{U'a', 'a'},
                          {U'~', '~'},
                          {U'\u00e9', 0xE9},
                          {U'\u00a0', 0xA0},
                          {U'\u007f', 0x100007F},
                          {U'\u0100', 0x1000100},
                          {U'한', 0x100D55C},
                          {U'😀', 0x101F600},
                          {U'\t', 0xFF09},
                          {U'\n', 0xFF0D},
                          {U'\b', 0xFF08}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::x11::keysymForCodePoint(c.cp), c.keysym)
            << std::hex << static_cast<std::uint32_t>(c.cp);
    }
}

TEST(X11Keys, SpareKeycodesAreTheDensestWindow) {
    using platform::x11::chooseSpareKeycodes;
    using V = std::vector<std::uint32_t>;
    // Xvfb's empty keycodes: the window of span 48 holding the most of them, at most 8.
    const V xvfb{8,   93,  97,  103, 120, 132, 149, 154, 168, 178,
                 183, 184, 197, 202, 217, 219, 222, 230, 248};
    EXPECT_EQ(chooseSpareKeycodes(xvfb, 48, 8), (V{178, 183, 184, 197, 202, 217, 219, 222}));
    EXPECT_EQ(chooseSpareKeycodes(xvfb, 48, 3), (V{93, 97, 103}));  // the lowest on a tie
    EXPECT_EQ(chooseSpareKeycodes(xvfb, 1, 8), (V{8}));
    EXPECT_EQ(chooseSpareKeycodes(V{}, 48, 8), V{});
    EXPECT_EQ(chooseSpareKeycodes(V{10, 11, 12}, 48, 0), V{});
    // A run exactly as long as the span fits; one keycode more does not.
    EXPECT_EQ(chooseSpareKeycodes(V{10, 57, 58}, 48, 8), (V{10, 57}));
    EXPECT_EQ(chooseSpareKeycodes(V{10, 58, 59}, 48, 8), (V{58, 59}));
}

class X11Ledger : public testing::Test {
protected:
    InjectionLedger ledger;
    InjectionLedger::Clock::time_point t0{std::chrono::seconds(100)};
    static constexpr auto kMs = [](int n) { return std::chrono::milliseconds(n); };
};

TEST_F(X11Ledger, ClaimsWhatWasSentOnceAndNothingElse) {
    ledger.sent(Kind::Key, 38, true, t0);
    ledger.sent(Kind::Key, 38, false, t0);
    // Same key, other direction, other kind: a person's, not ours.
    EXPECT_FALSE(ledger.claim(Kind::Key, 39, true, t0 + kMs(1)));
    EXPECT_FALSE(ledger.claim(Kind::Button, 38, true, t0 + kMs(1)));
    EXPECT_TRUE(ledger.claim(Kind::Key, 38, true, t0 + kMs(1)));
    // Each sent event is claimed once: a person pressing the same key right after is theirs.
    EXPECT_FALSE(ledger.claim(Kind::Key, 38, true, t0 + kMs(2)));
    EXPECT_TRUE(ledger.claim(Kind::Key, 38, false, t0 + kMs(2)));
    EXPECT_EQ(ledger.pending(), 0u);
}

TEST_F(X11Ledger, APersonsEventBetweenOursLeavesOursWaiting) {
    // The agent sends a click and a motion; the person's key comes in between.
    ledger.sent(Kind::Button, 1, true, t0);
    ledger.sent(Kind::Motion, 0, true, t0);
    ledger.sent(Kind::Button, 1, false, t0);
    EXPECT_TRUE(ledger.claim(Kind::Button, 1, true, t0 + kMs(1)));
    EXPECT_FALSE(ledger.claim(Kind::Key, 40, true, t0 + kMs(1)));
    // The release matches although the motion before it found no raw event yet.
    EXPECT_TRUE(ledger.claim(Kind::Button, 1, false, t0 + kMs(2)));
    EXPECT_TRUE(ledger.claim(Kind::Motion, 0, true, t0 + kMs(3)));
}

TEST_F(X11Ledger, EntriesExpireAfterTheWindow) {
    ledger.sent(Kind::Motion, 0, true, t0);
    ledger.sent(Kind::Key, 10, true, t0 + kMs(500));
    // A motion that never made a raw event must not swallow a person's move much later.
    EXPECT_FALSE(ledger.claim(Kind::Motion, 0, true, t0 + InjectionLedger::kWindow + kMs(1)));
    EXPECT_EQ(ledger.pending(), 1u);
    EXPECT_TRUE(ledger.claim(Kind::Key, 10, true, t0 + InjectionLedger::kWindow + kMs(1)));
    // Exactly at the window's end an entry still counts.
    ledger.sent(Kind::Key, 11, true, t0);
    EXPECT_TRUE(ledger.claim(Kind::Key, 11, true, t0 + InjectionLedger::kWindow));
}

TEST_F(X11Ledger, ForgettingDropsWhatNoRawEventWillClaim) {
    ledger.sent(Kind::Key, 24, true, t0);
    ledger.sent(Kind::Button, 1, true, t0);
    ledger.forget();
    EXPECT_EQ(ledger.pending(), 0u);
    // The person's same key right after is theirs.
    EXPECT_FALSE(ledger.claim(Kind::Key, 24, true, t0 + kMs(1)));
    ledger.sent(Kind::Key, 24, true, t0 + kMs(2));
    EXPECT_TRUE(ledger.claim(Kind::Key, 24, true, t0 + kMs(3)));
}

TEST_F(X11Ledger, StaysBoundedWhenNothingIsClaimed) {
    for (std::size_t i = 0; i < InjectionLedger::kLimit + 10; ++i) {
        ledger.sent(Kind::Key, static_cast<std::uint32_t>(i % 200 + 8), true, t0);
    }
    EXPECT_EQ(ledger.pending(), InjectionLedger::kLimit);
}

}  // namespace
