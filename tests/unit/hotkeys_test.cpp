#include "input/hotkeys.h"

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

// F8 and F7 as the agent registers them, with the refusal each reports.
struct Hotkey {
    const char* name;
    std::int32_t id;
    std::uint32_t vk;
    input::HotkeyRegistration (*make)(platform::Hotkeys&);
    std::string refusal;
};

const Hotkey kHotkeys[] = {
    {"F8", 1, 119, input::stopHotkey, "F8 단축키 등록 실패: Hot key is already registered."},
    {"F7", 2, 118, input::startHotkey,
     "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음): Hot key is already "
     "registered."},
};

TEST_F(HotkeysTest, ArmingRegistersOnceAndDisarmingUnregistersOnce) {
    for (const auto& h : kHotkeys) {
        auto key = h.make(*platform.hotkeys);
        EXPECT_TRUE(key.arm().ok()) << h.name;
        EXPECT_TRUE(key.arm().ok()) << h.name;  // armed already: no second call to the system
        EXPECT_TRUE(key.armed()) << h.name;
        EXPECT_EQ(sim->registrations(),
                  (std::vector<SimHotkeys::Registration>{{thread, h.id, kNoRepeat, h.vk}}))
            << h.name;
        key.disarm();
        key.disarm();  // disarmed already: no call either
        EXPECT_FALSE(key.armed()) << h.name;
        EXPECT_TRUE(sim->registrations().empty()) << h.name;
    }
    EXPECT_EQ(sim->calls(), (std::vector<Call>{registered(1, 119), unregistered(1),
                                               registered(2, 118), unregistered(2)}));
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
    EXPECT_EQ(sim->calls(), (std::vector<Call>{registered(1, 119), unregistered(1)}));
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
    EXPECT_EQ(sim->calls(),
              (std::vector<Call>{registered(1, 119), registered(1, 119), unregistered(1),
                                 registered(2, 118), registered(2, 118), unregistered(2)}));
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
