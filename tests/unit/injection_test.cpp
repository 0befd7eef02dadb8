#include "input/injection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_input.h"

namespace {

#ifndef _WIN32

using platform::Action;
using platform::sim::SimInput;

Action unit(char16_t u, bool release) { return platform::textAction(u, release); }
Action key(std::uint16_t vk, bool release) { return platform::keyAction(vk, release); }

std::vector<Action> tapped(char16_t u) { return {unit(u, false), unit(u, true)}; }
std::vector<Action> tappedKey(std::uint16_t vk) { return {key(vk, false), key(vk, true)}; }

std::vector<Action> concat(std::initializer_list<std::vector<Action>> parts) {
    std::vector<Action> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Injection, EachPrimitiveSendsOneRecord) {
    struct Case {
        const char* name;
        std::function<base::Status(platform::Input&)> call;
        Action expected;
        std::string refusedText;
    };
    const Case cases[] = {
        {"key press", [](auto& in) { return input::sendKey(in, 65, false); }, key(65, false),
         "SendInput keyboard: Access is denied."},
        {"key release", [](auto& in) { return input::sendKey(in, 17, true); }, key(17, true),
         "SendInput keyboard: Access is denied."},
        // Only the low 16 bits of a code travel.
        {"wide key code", [](auto& in) { return input::sendKey(in, 0x10041, false); },
         key(0x41, false), "SendInput keyboard: Access is denied."},
        {"unicode press", [](auto& in) { return input::sendUnicodeUnit(in, u'한', false); },
         unit(u'한', false), "SendInput unicode: Access is denied."},
        {"unicode release", [](auto& in) { return input::sendUnicodeUnit(in, u'a', true); },
         unit(u'a', true), "SendInput unicode: Access is denied."},
        {"left down", [](auto& in) { return input::sendButton(in, platform::Button::Left, false); },
         platform::buttonAction(platform::Button::Left, false),
         "SendInput mouse: Access is denied."},
        {"middle up",
         [](auto& in) { return input::sendButton(in, platform::Button::Middle, true); },
         platform::buttonAction(platform::Button::Middle, true),
         "SendInput mouse: Access is denied."},
        {"wheel toward the user", [](auto& in) { return input::sendWheel(in, -120); },
         platform::wheelAction(-120), "SendInput mouse: Access is denied."},
        {"wheel away", [](auto& in) { return input::sendWheel(in, 360); },
         platform::wheelAction(360), "SendInput mouse: Access is denied."},
        // The amount travels as its 32-bit two's complement.
        {"wheel amount beyond 32 bits", [](auto& in) { return input::sendWheel(in, 0x100000078); },
         platform::wheelAction(120), "SendInput mouse: Access is denied."},
    };
    for (const auto& c : cases) {
        SimInput sim;
        EXPECT_TRUE(c.call(sim).ok()) << c.name;
        EXPECT_EQ(sim.journal(), std::vector<Action>{c.expected}) << c.name;

        SimInput blocked;
        blocked.refuseSendInput([](const Action&) { return true; });
        const auto status = c.call(blocked);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().text(), c.refusedText) << c.name;
        EXPECT_EQ(blocked.journal(), std::vector<Action>{c.expected}) << c.name;
    }
}

TEST(Injection, TypeTextSendsTabAndLineFeedAsKeysAndTheRestAsUnicode) {
    SimInput sim;
    ASSERT_TRUE(input::typeText(sim, "a\t한\n").ok());
    EXPECT_EQ(sim.journal(), concat({tapped(u'a'), tappedKey(9), tapped(u'한'), tappedKey(13)}));
    EXPECT_EQ(sim.typedText(), "a\t한\n");
    EXPECT_TRUE(sim.pressedKeys().empty());
}

TEST(Injection, TypeTextSendsACharacterBeyondTheBmpAsTwoUnits) {
    SimInput sim;
    ASSERT_TRUE(input::typeText(sim, "😀").ok());  // U+1F600 = D83D DE00
    EXPECT_EQ(sim.journal(), concat({tapped(0xD83D), tapped(0xDE00)}));
    EXPECT_EQ(sim.typedText(), "😀");
}

TEST(Injection, TypeTextOfNothingSendsNothing) {
    SimInput sim;
    EXPECT_TRUE(input::typeText(sim, "").ok());
    EXPECT_TRUE(sim.journal().empty());
}

TEST(Injection, TypeTextStopsAtTheFirstRefusal) {
    struct Case {
        const char* name;
        Action refused;
        std::vector<Action> journal;
        std::string typed;
        std::string error;
    };
    const Case cases[] = {
        {"press of a character", unit(u'c', false),
         concat({tapped(u'a'), tapped(u'b'), {unit(u'c', false)}}), "ab",
         "SendInput unicode: Access is denied."},
        {"release of a character", unit(u'b', true),
         concat({tapped(u'a'), {unit(u'b', false), unit(u'b', true)}}), "ab",
         "SendInput unicode: Access is denied."},
        {"press of Tab", key(9, false),
         concat({tapped(u'a'), tapped(u'b'), tapped(u'c'), {key(9, false)}}), "abc",
         "SendInput keyboard: Access is denied."},
    };
    for (const auto& c : cases) {
        SimInput sim;
        sim.refuseSendInput([&](const Action& r) { return r == c.refused; });
        const auto status = input::typeText(sim, "abc\td");
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().text(), c.error) << c.name;
        EXPECT_EQ(sim.journal(), c.journal) << c.name;
        EXPECT_EQ(sim.typedText(), c.typed) << c.name;
    }
}

TEST(Injection, PlayHotkeyPressesInOrderAndReleasesInReverse) {
    SimInput sim;
    const std::vector<std::int64_t> keys{17, 16, 65};
    ASSERT_TRUE(input::playHotkey(sim, keys).ok());
    EXPECT_EQ(sim.journal(), (std::vector<Action>{key(17, false), key(16, false), key(65, false),
                                                  key(65, true), key(16, true), key(17, true)}));
    EXPECT_TRUE(sim.pressedKeys().empty());
}

TEST(Injection, PlayHotkeyReleasesWhatItPressedWhenAPressIsRefused) {
    SimInput sim;
    // The releases after the refusal are refused as well; they are tried all the same.
    bool refusing = false;
    sim.refuseSendInput([&](const Action& r) {
        if (r == key(65, false)) refusing = true;
        return refusing && r != key(17, true);
    });
    const std::vector<std::int64_t> keys{17, 16, 65, 66};
    const auto status = input::playHotkey(sim, keys);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(), "SendInput keyboard: Access is denied.");
    EXPECT_EQ(sim.journal(), (std::vector<Action>{key(17, false), key(16, false), key(65, false),
                                                  key(16, true), key(17, true)}));
    EXPECT_EQ(sim.pressedKeys(), (std::set<std::uint16_t>{16}));
}

TEST(Injection, PlayHotkeyStillReleasesTheOtherKeysWhenAReleaseIsRefused) {
    SimInput sim;
    sim.refuseSendInput([](const Action& r) { return r == key(16, true); });
    const std::vector<std::int64_t> keys{17, 16, 65};
    const auto status = input::playHotkey(sim, keys);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(), "SendInput keyboard: Access is denied.");
    EXPECT_EQ(sim.journal(), (std::vector<Action>{key(17, false), key(16, false), key(65, false),
                                                  key(65, true), key(16, true), key(17, true)}));
    // Only the key the system would not let go of is still down; Ctrl is not.
    EXPECT_EQ(sim.pressedKeys(), (std::set<std::uint16_t>{16}));
}

TEST(Injection, SetCursorOnAScreenLeftOfThePrimaryMonitor) {
    SimInput sim({.left = -1920, .top = -200, .width = 3840, .height = 1280});
    struct Case {
        std::int64_t x, y;
        platform::sim::Point landed;
    };
    const Case cases[] = {
        {-1900, 5, {-1900, 5}},
        {0, 0, {0, 0}},
        // Off the screen: the system clamps the cursor, which is not a failure.
        {5000, -5000, {1919, -200}},
        {-100000, 100000, {-1920, 1079}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(input::setCursor(sim, c.x, c.y).ok()) << c.x << "," << c.y;
        EXPECT_EQ(sim.cursor(), c.landed) << c.x << "," << c.y;
    }
}

TEST(Injection, SetCursorFailureNamesTheCall) {
    SimInput sim;
    sim.refuseSetCursorPos(true);
    const auto status = input::setCursor(sim, 10, 10);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(), "SetCursorPos: Access is denied.");
}

TEST(Injection, ScreenReportsTheVirtualScreen) {
    SimInput sim({.left = -1920, .top = -200, .width = 3840, .height = 1280});
    const auto rect = input::screen(sim);
    EXPECT_EQ(rect, (input::ScreenRect{-1920, -200, 3840, 1280}));
    json::Writer w;
    input::writeScreen(w, rect);
    EXPECT_EQ(w.text(), R"({"height":1280,"left":-1920,"top":-200,"width":3840})");
}

TEST(SimInput, ModelsHeldButtonsAndTellsObserversOfAcceptedInputOnly) {
    using platform::Button;
    using platform::buttonAction;
    SimInput sim;
    std::vector<Action> seen;
    sim.setObserver([&](const Action& r) { seen.push_back(r); });
    sim.refuseSendInput([](const Action& r) { return r == buttonAction(Button::Right, false); });
    ASSERT_TRUE(input::sendButton(sim, Button::Left, false).ok());
    ASSERT_FALSE(input::sendButton(sim, Button::Right, false).ok());
    ASSERT_TRUE(input::sendButton(sim, Button::Middle, false).ok());
    EXPECT_EQ(sim.pressedButtons(), (std::set<std::string>{"left", "middle"}));
    ASSERT_TRUE(input::sendButton(sim, Button::Left, true).ok());
    EXPECT_EQ(sim.pressedButtons(), (std::set<std::string>{"middle"}));
    EXPECT_EQ(seen, (std::vector<Action>{buttonAction(Button::Left, false),
                                         buttonAction(Button::Middle, false),
                                         buttonAction(Button::Left, true)}));
}

#endif

}  // namespace
