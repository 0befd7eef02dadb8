#include "input/hotkeys.h"

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "sessions/tracker.h"

#ifndef _WIN32
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_platform.h"
#endif

namespace {

#ifndef _WIN32

using platform::sim::SimHotkeys;
using Call = SimHotkeys::Call;

constexpr std::uint32_t kNoRepeat = 0x4000;

class HotkeysTest : public ::testing::Test {
protected:
    HotkeysTest() {
        auto messages = std::make_unique<platform::sim::SimMessageQueue>();
        queue = messages.get();
        auto hotkeys = std::make_unique<SimHotkeys>(*messages);
        sim = hotkeys.get();
        platform.messages = std::move(messages);
        platform.hotkeys = std::move(hotkeys);
        queue->createQueue();
        thread = queue->currentThreadId();
    }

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

    platform::Platform platform;
    platform::sim::SimMessageQueue* queue = nullptr;
    SimHotkeys* sim = nullptr;
    std::uint32_t thread = 0;
    agent::Agent agent{platform};
};

// What is the same for F8 and F7: the id, the key, the flag, and how to arm and disarm.
struct Hotkey {
    const char* name;
    std::int32_t id;
    std::uint32_t vk;
    bool agent::UiThreadState::*armed;
    void (*arm)(agent::Agent&);
    void (*disarm)(agent::Agent&);
    std::string refusal;
};

const Hotkey kHotkeys[] = {
    {"F8", 1, 119, &agent::UiThreadState::stopHotkeyArmed,
     [](agent::Agent& a) { (void)input::armHotkey(a); }, input::disarmHotkey,
     "F8 단축키 등록 실패: Hot key is already registered."},
    {"F7", 2, 118, &agent::UiThreadState::startHotkeyArmed, input::armStartHotkey,
     input::disarmStartHotkey,
     "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음): Hot key is already "
     "registered."},
};

TEST_F(HotkeysTest, ArmingRegistersOnceAndDisarmingUnregistersOnce) {
    for (const auto& h : kHotkeys) {
        h.arm(agent);
        h.arm(agent);  // armed already: no second call to the system
        EXPECT_TRUE(agent.state.ui.*h.armed) << h.name;
        EXPECT_EQ(sim->registrations(),
                  (std::vector<SimHotkeys::Registration>{{thread, h.id, kNoRepeat, h.vk}}))
            << h.name;
        h.disarm(agent);
        h.disarm(agent);  // disarmed already: no call either
        EXPECT_FALSE(agent.state.ui.*h.armed) << h.name;
        EXPECT_TRUE(sim->registrations().empty()) << h.name;
    }
    EXPECT_EQ(sim->calls(), (std::vector<Call>{registered(1, 119), unregistered(1),
                                               registered(2, 118), unregistered(2)}));
    EXPECT_EQ(agent.state.lastError, "");
}

TEST_F(HotkeysTest, DisarmingWhatWasNeverArmedCallsNothing) {
    for (const auto& h : kHotkeys) h.disarm(agent);
    EXPECT_TRUE(sim->calls().empty());
}

TEST_F(HotkeysTest, AKeyHeldByAnotherProgramIsRecordedAndTriedAgainLater) {
    for (const auto& h : kHotkeys) {
        agent.state.lastError.clear();
        sim->holdInOtherProcess(0, h.vk);
        h.arm(agent);
        EXPECT_FALSE(agent.state.ui.*h.armed) << h.name;
        EXPECT_EQ(agent.state.lastError, h.refusal) << h.name;

        // Nothing is armed, so the next start tries again and succeeds once the key is free.
        sim->releaseInOtherProcess(0, h.vk);
        h.arm(agent);
        EXPECT_TRUE(agent.state.ui.*h.armed) << h.name;
        h.disarm(agent);
    }
    EXPECT_EQ(sim->calls(),
              (std::vector<Call>{registered(1, 119), registered(1, 119), unregistered(1),
                                 registered(2, 118), registered(2, 118), unregistered(2)}));
}

TEST_F(HotkeysTest, ArmHotkeyTellsTheStarterWhetherF8IsThere) {
    sim->holdInOtherProcess(0, 119);
    EXPECT_FALSE(input::armHotkey(agent));
    EXPECT_EQ(agent.currentError("F8 단축키 등록 실패").text(),
              "F8 단축키 등록 실패: Hot key is already registered.");
    sim->releaseInOtherProcess(0, 119);
    EXPECT_TRUE(input::armHotkey(agent));
    EXPECT_TRUE(input::armHotkey(agent));
    EXPECT_EQ(sim->calls().size(), 2u);
}

TEST_F(HotkeysTest, TheArmedFlagIsClearedWhateverTheSystemAnswers) {
    // A flag that says armed while the system holds no registration: UnregisterHotKey fails.
    agent.state.ui.stopHotkeyArmed = true;
    input::disarmHotkey(agent);
    EXPECT_FALSE(agent.state.ui.stopHotkeyArmed);
    EXPECT_EQ(sim->calls(), (std::vector<Call>{unregistered(1)}));
}

TEST_F(HotkeysTest, AHeldHotkeyFiresOnce) {
    input::armStartHotkey(agent);
    input::armHotkey(agent);
    for (int repeat = 0; repeat < 5; ++repeat) sim->keyDown(118);  // F7 held down
    sim->keyUp(118);
    sim->keyDown(119);
    sim->keyUp(119);
    sim->keyDown(118);  // pressed again
    EXPECT_EQ(hotkeyMessages(), (std::vector<std::uintptr_t>{2, 1, 2}));
}

TEST_F(HotkeysTest, NoHotkeyMessageOnceDisarmed) {
    input::armHotkey(agent);
    input::disarmHotkey(agent);
    sim->keyDown(119);
    EXPECT_TRUE(hotkeyMessages().empty());
}

TEST_F(HotkeysTest, F7FollowsTheSessionTableAsItIsWhenTheUiThreadLooks) {
    sessions::Tracker tracker;
    const auto now = tracker.now();

    // Opened and closed again before the UI thread got to the arm message.
    ASSERT_TRUE(tracker.Open("tab-aaaaaaaaaa", now).ok());
    ASSERT_TRUE(tracker.Close("tab-aaaaaaaaaa"));
    input::onArmStartHotkey(agent, tracker);
    input::onDisarmStartHotkey(agent, tracker);
    EXPECT_TRUE(sim->calls().empty());

    // A tab opens: F7 is armed.
    ASSERT_TRUE(tracker.Open("tab-bbbbbbbbbb", now).ok());
    input::onArmStartHotkey(agent, tracker);
    EXPECT_TRUE(agent.state.ui.startHotkeyArmed);

    // The last tab closes, but another opens before the disarm message is handled: F7 stays.
    ASSERT_TRUE(tracker.Close("tab-bbbbbbbbbb"));
    ASSERT_TRUE(tracker.Open("tab-cccccccccc", now).ok());
    input::onDisarmStartHotkey(agent, tracker);
    input::onArmStartHotkey(agent, tracker);
    EXPECT_TRUE(agent.state.ui.startHotkeyArmed);

    ASSERT_TRUE(tracker.Close("tab-cccccccccc"));
    input::onDisarmStartHotkey(agent, tracker);
    EXPECT_FALSE(agent.state.ui.startHotkeyArmed);
    EXPECT_EQ(sim->calls(), (std::vector<Call>{registered(2, 118), unregistered(2)}));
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
