#include "input/run_hotkeys.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/platform.h"

#include "sim_desktop.h"

namespace {

#ifndef _WIN32

using platform::sim::SimHotkeys;
using Call = SimHotkeys::Call;

constexpr std::uint32_t kNoRepeat = 0x4000;

class HotkeysTest : public ::testing::Test {
protected:
    Call registered(std::int32_t id, std::uint32_t vk) const {
        return Call{true, thread, id, kNoRepeat, vk};
    }
    Call unregistered(std::int32_t id) const { return Call{false, thread, id, 0, 0}; }

    // WM_HOTKEY messages posted to this thread, as their ids.
    std::vector<std::uintptr_t> hotkeyMessages() const {
        std::vector<std::uintptr_t> ids;
        for (const auto& [to, m] : queue->posted()) {
            if (to == thread && m.message == platform::kWmHotkey) ids.push_back(m.wParam);
        }
        return ids;
    }

    testing_support::SimDesktop desktop;
    platform::Platform& platform = desktop.platform;
    platform::sim::SimMessageQueue* queue = desktop.queue;
    SimHotkeys* sim = desktop.hotkeys;
    std::uint32_t thread = desktop.thread;
};

// F8 and F7 as the agent registers them, with the refusal each reports. F8 is registered with
// every combination of Alt (1), Ctrl (2), Shift (4) and Win (8) as well, under ids 17 to 31.
struct Hotkey {
    const char* name;
    std::int32_t id;
    std::uint32_t vk;
    input::HotkeyRegistration (*make)(platform::Hotkeys&);
    std::string refusal;
    bool withModifiers;
};

const Hotkey kHotkeys[] = {
    {"F8", 1, 119, input::stopHotkey, "F8 단축키 등록 실패: Hot key is already registered.", true},
    {"F7", 2, 118, input::startHotkey,
     "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음): Hot key is already "
     "registered.",
     false},
};

// What the system holds for one armed key, and the calls that arm and disarm it.
std::vector<SimHotkeys::Registration> registrationsOf(const Hotkey& h, std::uint32_t thread) {
    std::vector<SimHotkeys::Registration> all{{thread, h.id, kNoRepeat, h.vk}};
    if (h.withModifiers) {
        for (std::uint32_t mods = 1; mods <= 15; ++mods) {
            all.push_back({thread, static_cast<std::int32_t>(16 + mods), kNoRepeat | mods, h.vk});
        }
    }
    return all;
}
std::vector<Call> armCalls(const Hotkey& h, std::uint32_t thread) {
    std::vector<Call> calls;
    for (const auto& r : registrationsOf(h, thread)) {
        calls.push_back(Call{true, thread, r.id, r.modifiers, r.virtualKey});
    }
    return calls;
}
std::vector<Call> disarmCalls(const Hotkey& h, std::uint32_t thread) {
    std::vector<Call> calls;
    for (const auto& r : registrationsOf(h, thread))
        calls.push_back(Call{false, thread, r.id, 0, 0});
    return calls;
}
std::vector<Call> joined(std::initializer_list<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(HotkeysTest, ArmingRegistersOnceAndDisarmingUnregistersOnce) {
    for (const auto& h : kHotkeys) {
        auto key = h.make(*platform.hotkeys);
        EXPECT_TRUE(key.arm().ok()) << h.name;
        EXPECT_TRUE(key.arm().ok()) << h.name;  // armed already: no second call to the system
        EXPECT_TRUE(key.armed()) << h.name;
        EXPECT_EQ(sim->registrations(), registrationsOf(h, thread)) << h.name;
        key.disarm();
        key.disarm();  // disarmed already: no call either
        EXPECT_FALSE(key.armed()) << h.name;
        EXPECT_TRUE(sim->registrations().empty()) << h.name;
    }
    EXPECT_EQ(sim->calls(),
              joined({armCalls(kHotkeys[0], thread), disarmCalls(kHotkeys[0], thread),
                      armCalls(kHotkeys[1], thread), disarmCalls(kHotkeys[1], thread)}));
}

TEST_F(HotkeysTest, DisarmingWhatWasNeverArmedCallsNothing) {
    for (const auto& h : kHotkeys) h.make(*platform.hotkeys).disarm();
    EXPECT_TRUE(sim->calls().empty());
}

TEST_F(HotkeysTest, TheOwnerGoingAwayUnregisters) {
    {
        auto key = input::stopHotkey(*platform.hotkeys);
        ASSERT_TRUE(key.arm().ok());
    }
    EXPECT_TRUE(sim->registrations().empty());
    EXPECT_EQ(sim->calls(),
              joined({armCalls(kHotkeys[0], thread), disarmCalls(kHotkeys[0], thread)}));
}

TEST_F(HotkeysTest, AKeyHeldByAnotherProgramIsRefusedAndTriedAgainLater) {
    for (const auto& h : kHotkeys) {
        auto key = h.make(*platform.hotkeys);
        sim->holdInOtherProcess(0, h.vk);
        const auto refused = key.arm();
        ASSERT_FALSE(refused.ok()) << h.name;
        EXPECT_EQ(refused.error().text(), h.refusal) << h.name;
        EXPECT_FALSE(key.armed()) << h.name;

        // Nothing is armed, so the next attempt tries again and succeeds once the key is free.
        sim->releaseInOtherProcess(0, h.vk);
        EXPECT_TRUE(key.arm().ok()) << h.name;
        EXPECT_TRUE(key.armed()) << h.name;
        key.disarm();
    }
    // A refused bare key tries none of the combinations.
    EXPECT_EQ(sim->calls(), joined({{registered(1, 119)},
                                    armCalls(kHotkeys[0], thread),
                                    disarmCalls(kHotkeys[0], thread),
                                    {registered(2, 118)},
                                    armCalls(kHotkeys[1], thread),
                                    disarmCalls(kHotkeys[1], thread)}));
}

// A macro that holds Shift turns the user's F8 into Shift+F8: every combination stops, and one
// that another program owns is left out without costing the others or the bare key.
TEST_F(HotkeysTest, F8StopsWhateverModifiersAreHeld) {
    constexpr std::uint32_t kCtrl = 2, kShift = 4;
    sim->holdInOtherProcess(kCtrl, 119);
    auto stop = input::stopHotkey(*platform.hotkeys);
    auto start = input::startHotkey(*platform.hotkeys);
    ASSERT_TRUE(stop.arm().ok());
    ASSERT_TRUE(start.arm().ok());
    EXPECT_EQ(sim->registrations().size(), 1u + 14u + 1u);

    for (std::uint32_t mods = 0; mods <= 15; ++mods) {
        sim->keyDown(119, mods);
        sim->keyUp(119);
    }
    sim->keyDown(118, kShift);  // Shift+F7 is not F7
    const auto ids = hotkeyMessages();
    ASSERT_EQ(ids.size(), 15u);  // all but Ctrl+F8
    for (const auto id : ids) EXPECT_TRUE(input::isStopHotkey(id)) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 16u + kCtrl), 0);

    // Disarming unregisters exactly what was registered; the program holding Ctrl+F8 keeps it.
    stop.disarm();
    start.disarm();
    EXPECT_TRUE(sim->registrations().empty());
    const auto calls = sim->calls();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const Call& c) { return !c.registering; }),
        1 + 14 + 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), unregistered(16 + kCtrl)), 0);
}

TEST_F(HotkeysTest, OnlyF8IdsAreStopIds) {
    for (std::uintptr_t id = 0; id <= 40; ++id) {
        EXPECT_EQ(input::isStopHotkey(id), id == 1 || (id >= 17 && id <= 31)) << id;
    }
}

TEST_F(HotkeysTest, AHeldHotkeyFiresOnce) {
    auto start = input::startHotkey(*platform.hotkeys);
    auto stop = input::stopHotkey(*platform.hotkeys);
    ASSERT_TRUE(start.arm().ok());
    ASSERT_TRUE(stop.arm().ok());
    for (int repeat = 0; repeat < 5; ++repeat) sim->keyDown(118);  // F7 held down
    sim->keyUp(118);
    sim->keyDown(119);
    sim->keyUp(119);
    sim->keyDown(118);  // pressed again
    EXPECT_EQ(hotkeyMessages(), (std::vector<std::uintptr_t>{2, 1, 2}));
}

TEST_F(HotkeysTest, NoHotkeyMessageOnceDisarmed) {
    auto stop = input::stopHotkey(*platform.hotkeys);
    ASSERT_TRUE(stop.arm().ok());
    stop.disarm();
    sim->keyDown(119);
    EXPECT_TRUE(hotkeyMessages().empty());
}

#else

// Under Windows the hotkeys belong to the calling thread; a second registration of the same key
// is refused with the system's own text.
TEST(Win32Hotkeys, SecondRegistrationOfAKeyIsRefused) {
    auto platform = platform::makeNativePlatform();
    auto& hotkeys = *platform.hotkeys;
    // F8 with Ctrl+Alt+Shift, so that a hotkey of the desktop the test runs on is not touched.
    constexpr std::uint32_t kMods = 0x4000 | 0x0001 | 0x0002 | 0x0004;
    ASSERT_TRUE(hotkeys.registerHotKey(41, kMods, 119).ok());
    const auto second = hotkeys.registerHotKey(42, kMods, 119);
    EXPECT_FALSE(second.ok());
    EXPECT_FALSE(second.error().text().empty());
    EXPECT_TRUE(hotkeys.unregisterHotKey(41));
    EXPECT_FALSE(hotkeys.unregisterHotKey(41));
}

#endif

}  // namespace
