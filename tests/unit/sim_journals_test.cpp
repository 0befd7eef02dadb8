// What the simulated desktop keeps of the calls it saw stays bounded, however long the agent
// runs on it: the Linux agent without an X display plays on it for as long as it is asked to.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_platform.h"

namespace {

using platform::sim::Journal;

constexpr std::size_t kMany = 3 * Journal<int>::kLimit + 17;

TEST(SimJournals, AJournalKeepsTheMostRecentEntriesInOrder) {
    Journal<std::size_t> journal;
    for (std::size_t i = 0; i < kMany; ++i) journal.add(i);
    const auto kept = journal.entries();
    ASSERT_EQ(kept.size(), Journal<std::size_t>::kLimit);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i], kMany - Journal<std::size_t>::kLimit + i) << i;
    }
}

// Each part that keeps a record of calls, driven far past the bound: it keeps the bound's worth,
// the latest last.
TEST(SimJournals, InputHotkeysHooksAndWindowsForgetTheirOldestCalls) {
    testing_support::FakePlatform fake;
    // Wheel turns, each by its own amount, so that the journal's order can be read back.
    for (std::size_t i = 0; i < kMany; ++i) {
        ASSERT_TRUE(fake.input->send(platform::wheelAction(static_cast<std::int32_t>(i))).ok());
    }
    const auto journal = fake.input->journal();
    ASSERT_EQ(journal.size(), Journal<platform::Action>::kLimit);
    EXPECT_EQ(static_cast<std::size_t>(journal.back().amount), kMany - 1);
    EXPECT_EQ(static_cast<std::size_t>(journal.front().amount), kMany - journal.size());

    for (std::size_t i = 0; i < kMany; ++i) {
        ASSERT_TRUE(fake.hotkeys->registerHotKey(7, 0, platform::kVkF8).ok());
        ASSERT_TRUE(fake.hotkeys->unregisterHotKey(7));
    }
    const auto calls = fake.hotkeys->calls();
    ASSERT_EQ(calls.size(), Journal<platform::sim::SimHotkeys::Call>::kLimit);
    EXPECT_FALSE(calls.back().registering);
    EXPECT_TRUE(fake.hotkeys->registrations().empty());

    struct NoHook final : platform::HookHandler {
        void onInput(const platform::Seen&) noexcept override {}
    } handler;
    platform::HookHandle last = 0;
    for (std::size_t i = 0; i < kMany; ++i) {
        auto hook = fake.hooks->installKeyboardHook(handler);
        ASSERT_TRUE(hook.ok());
        last = *hook;
        ASSERT_TRUE(fake.hooks->removeHook(*hook));
    }
    const auto hookCalls = fake.hooks->calls();
    ASSERT_EQ(hookCalls.size(), Journal<platform::sim::SimHooks::Call>::kLimit);
    EXPECT_EQ(hookCalls.back(), (platform::sim::SimHooks::Call{
                                    false, platform::sim::SimHooks::Kind::Keyboard, last}));

    struct NoWindow final : platform::WindowHandler {
        std::intptr_t onWindowMessage(platform::WindowHandle, std::uint32_t, std::uintptr_t,
                                      std::intptr_t) override {
            return 0;
        }
    } procedure;
    ASSERT_TRUE(fake.windows->registerClass("QuorvantileJournalTestV1", procedure).ok());
    const auto kept = fake.windows->createWindow(0, "QuorvantileJournalTestV1", "kept",
                                                 platform::kWsPopup, 0, 0, 10, 10);
    ASSERT_NE(kept, 0u);
    platform::WindowHandle first = 0;
    platform::WindowHandle latest = 0;
    for (std::size_t i = 0; i < kMany; ++i) {
        latest = fake.windows->createWindow(0, "QuorvantileJournalTestV1", "indicator",
                                            platform::kWsPopup, 0, 0, 10, 10);
        ASSERT_NE(latest, 0u);
        if (first == 0) first = latest;
        fake.windows->destroy(latest);
    }
    // The oldest destroyed window is gone from the table; the latest is still known as
    // destroyed, and a window never destroyed stays whatever came after it.
    EXPECT_EQ(fake.windows->window(first), std::nullopt);
    ASSERT_TRUE(fake.windows->window(latest));
    EXPECT_TRUE(fake.windows->window(latest)->destroyed);
    ASSERT_EQ(fake.windows->liveWindows().size(), 1u);
    EXPECT_EQ(fake.windows->liveWindows().front().handle, kept);
    std::size_t known = 0;
    for (platform::WindowHandle h = first; h <= latest; h += 0x10) {
        if (fake.windows->window(h)) ++known;
    }
    EXPECT_EQ(known, platform::sim::SimWindows::kDestroyedKept);
}

// A text field that drops its oldest characters: the tail stays, never half a surrogate pair.
TEST(SimJournals, TypedTextKeepsItsTail) {
    testing_support::FakePlatform fake;
    const auto type = [&](char16_t unit) {
        ASSERT_TRUE(fake.input->send(platform::textAction(unit, false)).ok());
    };
    // 😀 is U+1F600: D83D DE00.
    for (std::size_t i = 0; i < platform::sim::SimInput::kTypedLimit; ++i) {
        type(0xD83D);
        type(0xDE00);
    }
    type(u'!');
    const std::string typed = fake.input->typedText();
    EXPECT_TRUE(typed.ends_with("\xF0\x9F\x98\x80!"));
    // Four UTF-8 bytes per pair: whole pairs only, and at most the limit's worth of units.
    EXPECT_EQ((typed.size() - 1) % 4, 0u);
    EXPECT_LE((typed.size() - 1) / 2 + 1, platform::sim::SimInput::kTypedLimit);
    EXPECT_GE((typed.size() - 1) / 2 + 1, platform::sim::SimInput::kTypedLimit / 2);
}

}  // namespace
