// Recording: what the hooks' records become, how actions are timed and thinned, and a whole
// recording through the simulated desktop's hooks, started and stopped the ways the user can.
#include "agent_probe.h"
#include "input/recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "agent/recording.h"
#include "base/json.h"
#include "input/injection.h"
#include "platform/win32/win32_input_records.h"
#include "running_agent.h"
#include "storage/storage.h"

namespace {

using namespace std::chrono_literals;
namespace win = platform::win32;
using timeline::Event;
using win::KeyboardHookRecord;
using win::kWmKeyDown;
using win::MouseHookRecord;

// What a record of the Windows hooks comes to: the backend's translation into what the hook saw,
// then the recorder's rule.
std::optional<Event> keyboardAction(const KeyboardHookRecord& record) {
    const auto seen = win::seenFromKeyboard(record);
    return seen ? input::recordedAction(*seen) : std::nullopt;
}

std::optional<Event> mouseAction(const MouseHookRecord& record) {
    const auto seen = win::seenFromMouse(record);
    return seen ? input::recordedAction(*seen) : std::nullopt;
}

Event key(const char* type, std::int64_t code) {
    Event e;
    e.type = type;
    e.key = code;
    return e;
}

Event mouse(const char* type, std::int64_t x, std::int64_t y, const char* button = "") {
    Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

Event timed(Event e, std::int64_t delayMs) {
    e.delayMs = delayMs;
    return e;
}

TEST(RecorderTranslation, KeyboardRecordsOfRealKeysBecomeKeyActions) {
    struct Case {
        const char* name;
        KeyboardHookRecord record;
        std::optional<Event> action;
    };
    const Case cases[] = {
        {"key down", {kWmKeyDown, 65}, key("key_down", 65)},
        {"key up", {win::kWmKeyUp, 65, 0, win::kLlkhfUp}, key("key_up", 65)},
        {"Alt down", {win::kWmSysKeyDown, 0x12}, key("key_down", 0x12)},
        {"key up with Alt", {win::kWmSysKeyUp, 0x44}, key("key_up", 0x44)},
        {"F8", {kWmKeyDown, 119}, std::nullopt},
        {"F7 up", {win::kWmKeyUp, 118}, std::nullopt},
        {"injected", {kWmKeyDown, 65, 0, win::kLlkhfInjected}, std::nullopt},
        {"another message", {0x0102, 65}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keyboardAction(c.record), c.action) << c.name;
}

TEST(RecorderTranslation, MouseRecordsOfRealInputBecomeMouseActionsAtTheHooksPoint) {
    Event wheelDown = mouse("scroll", 7, -8);
    wheelDown.delta = -120;
    Event wheelUp = mouse("scroll", 7, -8);
    wheelUp.delta = 240;
    struct Case {
        const char* name;
        MouseHookRecord record;
        std::optional<Event> action;
    };
    const Case cases[] = {
        {"move", {win::kWmMouseMove, -1920, 5}, mouse("move", -1920, 5)},
        {"left down", {win::kWmLButtonDown, 1, 2}, mouse("mouse_down", 1, 2, "left")},
        {"left up", {win::kWmLButtonUp, 1, 2}, mouse("mouse_up", 1, 2, "left")},
        {"right down", {win::kWmRButtonDown, 3, 4}, mouse("mouse_down", 3, 4, "right")},
        {"right up", {win::kWmRButtonUp, 3, 4}, mouse("mouse_up", 3, 4, "right")},
        {"middle down", {win::kWmMButtonDown, 5, 6}, mouse("mouse_down", 5, 6, "middle")},
        {"middle up", {win::kWmMButtonUp, 5, 6}, mouse("mouse_up", 5, 6, "middle")},
        {"a notch towards the user", {win::kWmMouseWheel, 7, -8, 0xFF880000u}, wheelDown},
        {"two notches away", {win::kWmMouseWheel, 7, -8, 240u << 16}, wheelUp},
        {"X button", {win::kWmXButtonDown, 1, 1, 1u << 16}, std::nullopt},
        {"X button up", {win::kWmXButtonUp, 1, 1, 2u << 16}, std::nullopt},
        {"horizontal wheel", {win::kWmMouseHWheel, 1, 1, 120u << 16}, std::nullopt},
        {"injected", {win::kWmLButtonDown, 1, 1, 0, win::kLlmhfInjected}, std::nullopt},
        {"injected from lower integrity",
         {win::kWmMouseMove, 1, 1, 0, win::kLlmhfLowerIlInjected},
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mouseAction(c.record), c.action) << c.name;
}

TEST(AddEvent, MovesAreThinnedByTimeAndPausesCountFromTheLastAppendedAction) {
    const auto t0 = input::RecordClock::time_point{} + 1h;
    timeline::Timeline events;
    input::RecordingClock clock;
    input::startRecordingClock(clock, t0);

    // The first move is kept however soon it comes; its pause counts from the claim.
    EXPECT_TRUE(input::addEvent(events, clock, mouse("move", 1, 1), t0 + 5ms));
    EXPECT_FALSE(input::addEvent(events, clock, mouse("move", 2, 2), t0 + 25ms));  // 20 ms
    EXPECT_TRUE(input::addEvent(events, clock, mouse("move", 3, 3), t0 + 45ms));   // 40 ms
    // A click right after a dropped move is kept; its pause runs from the last kept action.
    EXPECT_FALSE(input::addEvent(events, clock, mouse("move", 4, 4), t0 + 60ms));
    EXPECT_TRUE(input::addEvent(events, clock, mouse("mouse_down", 4, 4, "left"), t0 + 61ms));
    // Button and key actions are never thinned.
    EXPECT_TRUE(input::addEvent(events, clock, mouse("mouse_up", 4, 4, "left"), t0 + 61ms));
    EXPECT_TRUE(input::addEvent(events, clock, key("key_down", 65), t0 + 61500us));
    // 15 idle minutes are stored as the longest pause.
    EXPECT_TRUE(input::addEvent(events, clock, key("key_up", 65), t0 + 61ms + 15min));
    // Thinning counts from the last kept move, not from the last action.
    EXPECT_TRUE(input::addEvent(events, clock, mouse("move", 9, 9), t0 + 61ms + 15min + 1ms));

    EXPECT_EQ(events, (timeline::Timeline{
                          timed(mouse("move", 1, 1), 5),
                          timed(mouse("move", 3, 3), 40),
                          timed(mouse("mouse_down", 4, 4, "left"), 16),
                          timed(mouse("mouse_up", 4, 4, "left"), 0),
                          timed(key("key_down", 65), 0),
                          timed(key("key_up", 65), 600000),
                          timed(mouse("move", 9, 9), 1),
                      }));
}

TEST(AddEvent, AClockThatGoesBackRecordsNoNegativePause) {
    const auto t0 = input::RecordClock::time_point{} + 1h;
    timeline::Timeline events;
    input::RecordingClock clock;
    input::startRecordingClock(clock, t0);
    EXPECT_TRUE(input::addEvent(events, clock, key("key_down", 65), t0 - 3ms));
    EXPECT_EQ(events.at(0).delayMs, 0);
}

TEST(AddEvent, WhatIsStoredAlwaysValidates) {
    const auto t0 = input::RecordClock::time_point{} + 1h;
    const auto scroll = [](std::int64_t delta) {
        auto e = mouse("scroll", 5, 5);
        e.delta = delta;
        return e;
    };
    struct Case {
        const char* name;
        Event action;
        timeline::Timeline stored;
    };
    const Case cases[] = {
        {"the largest turn one action stores", scroll(12000), {timed(scroll(12000), 10)}},
        {"a high-resolution turn: the same total in equal steps",
         scroll(13000),
         {timed(scroll(6500), 10), timed(scroll(6500), 0)}},
        {"the largest turn towards the user",
         scroll(-32768),
         {timed(scroll(-10923), 10), timed(scroll(-10923), 0), timed(scroll(-10922), 0)}},
        {"a point beyond the screen range is held at its edge",
         mouse("mouse_down", 250000, -250000, "left"),
         {timed(mouse("mouse_down", 100000, -100000, "left"), 10),
          timed(mouse("mouse_up", 100000, -100000, "left"), 0)}},
    };
    for (const auto& c : cases) {
        timeline::Timeline events;
        input::RecordingClock clock;
        input::startRecordingClock(clock, t0);
        EXPECT_TRUE(input::addEvent(events, clock, c.action, t0 + 10ms)) << c.name;
        input::closeRecording(events, clock);
        EXPECT_EQ(events, c.stored) << c.name;
        EXPECT_TRUE(timeline::validate(events).ok()) << c.name;
    }
    // Key codes no macro can store: the press and its release are dropped alike.
    for (const std::uint32_t code : {0u, 255u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(keyboardAction({kWmKeyDown, code}), std::nullopt) << code;
        EXPECT_EQ(keyboardAction({win::kWmKeyUp, code}), std::nullopt) << code;
    }
}

TEST(AddEvent, AFullRecordingStillHasRoomToReleaseWhatIsHeld) {
    const auto t0 = input::RecordClock::time_point{} + 1h;
    timeline::Timeline events(timeline::kMaxActions - 3, key("key_up", 65));
    input::RecordingClock clock;
    input::startRecordingClock(clock, t0);
    // A press fits only with room for its release, and so does every action after it.
    EXPECT_TRUE(input::addEvent(events, clock, key("key_down", 0x10), t0));
    EXPECT_FALSE(input::addEvent(events, clock, key("key_down", 0x11), t0));
    EXPECT_TRUE(input::addEvent(events, clock, mouse("move", 1, 1), t0));
    EXPECT_FALSE(input::addEvent(events, clock, key("key_down", 0x10), t0 + 1s));
    EXPECT_FALSE(input::addEvent(events, clock, mouse("move", 2, 2), t0 + 1s));
    input::closeRecording(events, clock);
    ASSERT_EQ(events.size(), timeline::kMaxActions);
    EXPECT_EQ(events.back(), key("key_up", 0x10));
}

// Every record the hooks can hand over, in any order: the recording made of them validates and
// ends with nothing held.
TEST(AddEvent, AnyHookRecordsMakeAValidBalancedRecording) {
    const std::uint32_t keyMessages[] = {kWmKeyDown, win::kWmKeyUp, win::kWmSysKeyDown,
                                         win::kWmSysKeyUp, 0x0102};
    const std::uint32_t mouseMessages[] = {
        win::kWmMouseMove,   win::kWmLButtonDown, win::kWmLButtonUp, win::kWmRButtonDown,
        win::kWmRButtonUp,   win::kWmMButtonDown, win::kWmMButtonUp, win::kWmMouseWheel,
        win::kWmMouseHWheel, win::kWmXButtonDown};
    std::mt19937 random(20261216);
    const auto pick = [&](const auto& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, std::size(items) - 1)(random)];
    };
    const auto t0 = input::RecordClock::time_point{} + 1h;
    for (int run = 0; run < 20; ++run) {
        timeline::Timeline events;
        input::RecordingClock clock;
        input::startRecordingClock(clock, t0);
        auto now = t0;
        for (int i = 0; i < 5000; ++i) {
            now += std::chrono::microseconds(random() % 50000);
            std::optional<Event> action;
            if (random() % 2 == 0) {
                action =
                    keyboardAction({pick(keyMessages), static_cast<std::uint32_t>(random() % 300)});
            } else {
                action = mouseAction({pick(mouseMessages), static_cast<std::int32_t>(random()),
                                      static_cast<std::int32_t>(random()),
                                      static_cast<std::uint32_t>(random())});
            }
            if (action) input::addEvent(events, clock, *action, now);
        }
        input::closeRecording(events, clock);
        const auto valid = timeline::validate(events);
        ASSERT_TRUE(valid.ok()) << "run " << run << ": " << valid.error().text();
        std::set<std::pair<std::int64_t, std::string>> held;
        for (const auto& e : events) {
            if (e.type == "key_down" || e.type == "mouse_down") held.insert({e.key, e.button});
            if (e.type == "key_up" || e.type == "mouse_up") held.erase({e.key, e.button});
        }
        EXPECT_TRUE(held.empty()) << "run " << run << ": " << held.size() << " left down";
    }
}

// ---- a whole recording through the simulated desktop

class RecordingTest : public ::testing::Test {
protected:
    RecordingTest() {
        // The recorder's clock moves only when the test says so.
        now = input::RecordClock::time_point{} + 1h;
        run.agent->setRecordingClock([this] { return now.load(); });
        hooks = run.fake.hooks;
    }

    void advance(std::chrono::milliseconds by) { now = now.load() + by; }
    std::size_t hooksInstalled() {
        return hooks->installed(platform::sim::SimHooks::Kind::Mouse) +
               hooks->installed(platform::sim::SimHooks::Kind::Keyboard);
    }
    // The system reports the session locked; the UI thread has dealt with it on return.
    void lockDesktop() {
        const auto posted = run.loop->postedCount(agent::kMsgDesktopLocked);
        hooks->notice(platform::DesktopNotice::SessionLock);
        EXPECT_TRUE(run.loop->waitForPosts(agent::kMsgDesktopLocked, posted + 1));
        run.settle();
    }
    std::string savedWorkspace() {
        return data_testing::readText(run.agent->paths().workspaceFile);
    }

    std::atomic<input::RecordClock::time_point> now;
    testing_support::RunningAgent run;
    platform::sim::SimHooks* hooks = nullptr;
};

TEST_F(RecordingTest, RecordsRealInputOnlyAndSavesItWhenStopped) {
    run.setEvents({mouse("click", 1, 1, "left")});
    const auto started = run.call("/api/record");
    ASSERT_EQ(started.status, 200) << started.body;
    EXPECT_EQ(started.body, "{\"ok\":true}\n");
    EXPECT_EQ(run.mode(), agent::Mode::Recording);
    EXPECT_EQ(hooksInstalled(), 2u);
    EXPECT_TRUE(run.ui->stopHotkeyArmed());
    EXPECT_NE(run.agent->windowHandles().indicatorWindow.load(), 0u);
    EXPECT_EQ(run.events(), timeline::Timeline{}) << "the working macro starts empty";

    advance(100ms);
    hooks->physicalMove(300, 200);
    advance(20ms);
    hooks->physicalMove(310, 200);  // too soon: dropped
    advance(20ms);
    hooks->physicalMouse(platform::buttonAction(platform::Button::Left, false), 310, 200);
    hooks->physicalMouse(platform::buttonAction(platform::Button::Left, true), 310, 200);
    advance(5ms);
    hooks->physicalMouse(platform::wheelAction(-120), 310, 200);
    hooks->physicalMouse(platform::buttonAction(platform::Button::X1, false), 310, 200);
    hooks->physicalMouse(platform::wheelAction(120, true), 310, 200);
    advance(7ms);
    hooks->physicalKey(0x12, false);
    hooks->physicalKey(0x44, false);
    hooks->physicalKey(0x44, true);
    hooks->physicalKey(0x12, true);
    // Our own input and F7 never land in the recording.
    ASSERT_TRUE(input::typeText(*run.fake.platform.input, "zz").ok());
    ASSERT_TRUE(input::sendButton(*run.fake.platform.input, platform::Button::Left, false).ok());
    ASSERT_TRUE(input::sendButton(*run.fake.platform.input, platform::Button::Left, true).ok());
    hooks->physicalKey(platform::kVkF7, false);
    hooks->physicalKey(platform::kVkF7, true);

    const timeline::Timeline expected{
        timed(mouse("move", 300, 200), 100),
        timed(mouse("mouse_down", 310, 200, "left"), 40),
        timed(mouse("mouse_up", 310, 200, "left"), 0),
        timed(
            [] {
                auto e = mouse("scroll", 310, 200);
                e.delta = -120;
                return e;
            }(),
            5),
        timed(key("key_down", 0x12), 7),
        timed(key("key_down", 0x44), 0),
        timed(key("key_up", 0x44), 0),
        timed(key("key_up", 0x12), 0),
    };
    // The editor sees the recording grow.
    const auto during = run.call("/api/events", "", "GET");
    json::Writer w;
    w.beginObject().key("events");
    timeline::writeTimeline(w, expected);
    w.endObject();
    EXPECT_EQ(during.body, w.take() + "\n");

    // F8 stops it: the F8 key itself is not recorded, the hooks go, the work is saved.
    hooks->physicalKey(platform::kVkF8, false);
    run.pressHotkey(input::kHotkeyStop);
    hooks->physicalKey(platform::kVkF8, true);
    run.settle();
    EXPECT_EQ(run.mode(), agent::Mode::Idle);
    EXPECT_EQ(hooksInstalled(), 0u);
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
    EXPECT_EQ(run.events(), expected);
    auto saved = storage::load(run.agent->paths().workspaceFile);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    EXPECT_EQ(*saved, expected);

    // Input after the stop changes nothing.
    hooks->physicalKey(65, false);
    EXPECT_EQ(run.events(), expected);
}

TEST_F(RecordingTest, TheTwentyThousandAndFirstInputIsDroppedAndExactlyTwentyThousandAreSaved) {
    ASSERT_EQ(run.call("/api/record").status, 200);
    for (std::size_t i = 0; i <= timeline::kMaxActions; ++i) {
        hooks->physicalKey(65, i % 2 != 0);
    }
    // A large recording is copied for the editor in slices; the copy is the whole of it.
    const auto copy = run.agent->copyWorkingMacro();
    EXPECT_EQ(copy.size(), timeline::kMaxActions);
    EXPECT_EQ(copy, run.events());
    ASSERT_EQ(run.call("/api/stop").status, 200);
    auto saved = storage::load(run.agent->paths().workspaceFile);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    ASSERT_EQ(saved->size(), timeline::kMaxActions);
    EXPECT_EQ(saved->back(), key("key_up", 65));
    EXPECT_EQ(run.mode(), agent::Mode::Idle);
}

TEST_F(RecordingTest, AStopWhileTheHooksGoInLeavesNoHookInstalled) {
    bool stopped = false;
    hooks->duringInstall([&](platform::sim::SimHooks::Kind kind) {
        // The stop endpoint, on another task, while the UI thread installs the keyboard hook.
        if (kind == platform::sim::SimHooks::Kind::Keyboard && !stopped) {
            stopped = true;
            run.agent->stopAll(agent::StopReason::Api);
        }
    });
    const auto refused = run.call("/api/record");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, "녹화 시작 실패\n");
    run.settle();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(hooksInstalled(), 0u);
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
    EXPECT_TRUE(run.isFree());
}

// A re-install in the middle of a recording (here after a resume) that cannot put the hooks
// back ends the recording with the reason, saved as a stop saves, instead of leaving a recording
// that records nothing and says "recording".
TEST_F(RecordingTest, AFailedReinstallEndsTheRecordingWithItsReasonAndSavesIt) {
    ASSERT_EQ(run.call("/api/record").status, 200);
    hooks->physicalKey(0x41, false);
    hooks->physicalKey(0x41, true);
    hooks->refuseInstall(platform::sim::SimHooks::Kind::Keyboard, "Access is denied.");
    hooks->notice(platform::DesktopNotice::Resume);
    ASSERT_TRUE(testing_support::eventually([&] { return run.mode() == agent::Mode::Idle; }));
    run.settle();
    EXPECT_EQ(run.lastError(),
              "Windows 입력 녹화 후크 설치 실패: mouse=The operation completed successfully. "
              "keyboard=Access is denied.");
    EXPECT_EQ(hooksInstalled(), 0u);
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
    const timeline::Timeline expected{key("key_down", 0x41), key("key_up", 0x41)};
    EXPECT_EQ(run.events(), expected);
    auto saved = storage::load(run.agent->paths().workspaceFile);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    EXPECT_EQ(*saved, expected);
}

// The hook thread answers only after the UI thread has stopped waiting for it (2 s): the start
// fails, and the hooks that thread puts in afterwards are taken out again, not left in with
// nothing draining them.
TEST_F(RecordingTest, HooksInstalledAfterTheStartGaveUpAreTakenOutAgain) {
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    hooks->duringInstall([&](platform::sim::SimHooks::Kind kind) {
        if (kind != platform::sim::SimHooks::Kind::Keyboard) return;
        std::unique_lock held(lock);
        // Bounded, so that a failing test still ends.
        changed.wait_for(held, 20s, [&] { return release; });
    });
    const auto refused = run.call("/api/record");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, "Windows 입력 녹화 후크 설치 실패: hook thread: no answer\n");
    {
        std::lock_guard held(lock);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(testing_support::eventually([&] { return hooksInstalled() == 0u; }));
    run.settle();
    EXPECT_TRUE(run.isFree());
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    hooks->duringInstall(nullptr);
    // The next recording gets its hooks as usual.
    ASSERT_EQ(run.call("/api/record").status, 200);
    EXPECT_EQ(hooksInstalled(), 2u);
    EXPECT_EQ(run.call("/api/stop").status, 200);
}

// The UI thread is busy past a start's 3 s (as saving a large macro on it is), the start gives
// up, a stop follows and then a second start. Whatever the UI thread makes of the late first
// start, the status may say "recording" only while both hooks, the indicator and F8 are in
// place, and anything else only while none of them is.
TEST_F(RecordingTest, AStartThatGaveUpNeverLeavesTheModeWithoutItsHooksIndicatorAndF8) {
    const auto agrees = [&](const std::string& when) {
        const auto status = run.call("/api/status", "", "GET");
        ASSERT_EQ(status.status, 200) << when;
        const bool recording = status.body.find("\"mode\":\"recording\"") != std::string::npos;
        const std::vector<bool> held{hooksInstalled() == 2u, run.ui->stopHotkeyArmed(),
                                     run.agent->windowHandles().indicatorWindow.load() != 0};
        EXPECT_EQ(held, std::vector<bool>(3, recording))
            << when << ": hooks, F8 and indicator against " << status.body;
    };

    run.loop->hold();
    ASSERT_TRUE(run.loop->waitHeld(1));
    const auto asked = std::chrono::steady_clock::now();
    const auto first = run.call("/api/record");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, agent::kStartAnswerTimeout);
    EXPECT_EQ(first.status, 409);
    EXPECT_EQ(first.body, "Windows 녹화 준비 시간이 초과되었습니다\n");
    EXPECT_EQ(run.call("/api/stop").status, 200);

    // The second start queues behind a second hold, so the test can look at the agent after the
    // UI thread has dealt with the first start and the stops, and before it reaches the second.
    run.loop->hold();
    http::Response second;
    std::thread secondStart([&] { second = run.call("/api/record"); });
    ASSERT_TRUE(testing_support::eventually([&] { return !run.isFree(); }));
    run.loop->release();
    const bool reachedSecondHold = run.loop->waitHeld(2);
    if (reachedSecondHold) agrees("the second start still waits for the UI thread");
    run.loop->release();
    secondStart.join();
    ASSERT_TRUE(reachedSecondHold);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "{\"ok\":true}\n");
    run.settle();
    agrees("the second start has been answered");

    // The recording records: keys typed now land in it.
    hooks->physicalKey(65, false);
    hooks->physicalKey(65, true);
    EXPECT_EQ(run.events(), (timeline::Timeline{key("key_down", 65), key("key_up", 65)}));

    EXPECT_EQ(run.call("/api/stop").status, 200);
    run.settle();
    agrees("after the stop");
}

TEST_F(RecordingTest, FailedStartsNameTheirCauseAndLeaveTheAgentFree) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string answer;
    };
    const Case cases[] = {
        {"keyboard hook refused",
         [&] {
             hooks->refuseInstall(platform::sim::SimHooks::Kind::Keyboard, "Access is denied.");
         },
         "Windows 입력 녹화 후크 설치 실패: mouse=The operation completed successfully. "
         "keyboard=Access is denied."},
        {"both hooks refused",
         [&] { hooks->refuseInstall(platform::sim::SimHooks::Kind::Mouse, "Not enough memory."); },
         "Windows 입력 녹화 후크 설치 실패: mouse=Not enough memory. keyboard=Access is denied."},
        {"F8 held by another program",
         [&] {
             hooks->refuseInstall(platform::sim::SimHooks::Kind::Mouse, "");
             hooks->refuseInstall(platform::sim::SimHooks::Kind::Keyboard, "");
             run.fake.hotkeys->holdInOtherProcess(0, platform::kVkF8);
         },
         "F8 단축키 등록 실패: Hot key is already registered."},
    };
    for (const auto& c : cases) {
        c.arrange();
        const auto refused = run.call("/api/record");
        EXPECT_EQ(refused.status, 409) << c.name;
        EXPECT_EQ(refused.body, c.answer + "\n") << c.name;
        run.settle();
        EXPECT_EQ(run.lastError(), c.answer) << c.name;
        EXPECT_EQ(hooksInstalled(), 0u) << c.name;
        EXPECT_FALSE(run.ui->stopHotkeyArmed()) << c.name;
        EXPECT_TRUE(run.isFree()) << c.name;
    }
}

TEST_F(RecordingTest, ARecordingIsRefusedWhileAnythingRuns) {
    for (const auto mode : {agent::Mode::Recording, agent::Mode::Overlay, agent::Mode::Playing}) {
        { agent::AgentProbe(*run.agent).setMode(mode); }
        const auto refused = run.call("/api/record");
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(refused.body, "녹화/재생이 이미 진행 중입니다\n");
    }
    // A playback winding down after F8: idle, but not free yet.
    {
        agent::AgentProbe(*run.agent).setMode(agent::Mode::Idle);
        agent::AgentProbe(*run.agent).setPlaybackActive(true);
    }
    EXPECT_EQ(run.call("/api/record").body, "녹화/재생이 이미 진행 중입니다\n");
    EXPECT_EQ(hooksInstalled(), 0u);
}

// However a recording ends, what it pressed comes up at its end: played back, it leaves no key
// or button down. Each row holds something down when the recording ends.
TEST_F(RecordingTest, EveryWayARecordingEndsLeavesItBalanced) {
    struct Case {
        const char* name;
        std::function<void()> during;  // the user's input while recording
        std::function<void()> end;
        timeline::Timeline tail;  // what the recording ends with
    };
    const auto pressF8 = [&] {
        hooks->physicalKey(platform::kVkF8, false);
        run.pressHotkey(input::kHotkeyStop);
    };
    const Case cases[] = {
        {"F8 pressed while Shift and Ctrl are held",
         [&] {
             hooks->physicalKey(0x10, false);
             hooks->physicalKey(0x11, false);
             hooks->physicalKey(0x11, false);  // auto-repeat: still one release
         },
         pressF8,
         {key("key_down", 0x11), key("key_up", 0x11), key("key_up", 0x10)}},
        {"a stop request while a button is held",
         [&] {
             hooks->physicalMouse(platform::buttonAction(platform::Button::Left, false), 40, 50);
         },
         [&] { EXPECT_EQ(run.call("/api/stop").status, 200); },
         {mouse("mouse_down", 40, 50, "left"), mouse("mouse_up", 40, 50, "left")}},
        {"the desktop locked by Win+L",
         [&] {
             hooks->physicalKey(0x5B, false);
             hooks->physicalKey(0x4C, false);
         },
         [&] { lockDesktop(); },
         {key("key_down", 0x4C), key("key_up", 0x4C), key("key_up", 0x5B)}},
        {"the last editor tab closed while Alt is held and the pointer has moved on",
         [&] {
             hooks->physicalMouse(platform::buttonAction(platform::Button::Right, false), 1, 2);
             hooks->physicalKey(0x12, false);
             hooks->physicalMove(9, 9);
         },
         [&] {
             EXPECT_EQ(run.call("/api/session/close", R"({"id":"tab-000000000001"})").status, 200);
         },
         {mouse("move", 9, 9), key("key_up", 0x12), mouse("mouse_up", 9, 9, "right")}},
        {"a key-up lost while the hooks were out: pressed again, released once",
         [&] {
             hooks->physicalKey(65, false);
             // Its release never reached a hook; the next press and release did.
             hooks->physicalKey(65, false);
             hooks->physicalKey(65, true);
             hooks->physicalKey(66, false);
         },
         [&] { EXPECT_EQ(run.call("/api/stop").status, 200); },
         {key("key_up", 65), key("key_down", 66), key("key_up", 66)}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run.call("/api/session/open", R"({"id":"tab-000000000001"})").status, 200);
        ASSERT_EQ(run.call("/api/record").status, 200) << c.name;
        c.during();
        c.end();
        run.settle();
        EXPECT_EQ(run.mode(), agent::Mode::Idle) << c.name;
        auto recorded = run.events();
        ASSERT_GE(recorded.size(), c.tail.size()) << c.name;
        for (auto& e : recorded) e.delayMs = 0;
        EXPECT_EQ(timeline::Timeline(recorded.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                     recorded.end()),
                  c.tail)
            << c.name;
        auto saved = storage::load(run.agent->paths().workspaceFile);
        ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error().text();
        EXPECT_EQ(saved->size(), recorded.size()) << c.name << ": the balanced recording is saved";
        // Keys still down at the end are the user's, not the next recording's.
        hooks->physicalKey(0x10, true);
    }
}

TEST_F(RecordingTest, ALockedDesktopStopsAPlaybackAndReleasesWhatItHolds) {
    auto hold = key("key_down", 0x11);
    auto wait = mouse("move", 1, 1);
    wait.delayMs = 600000;
    run.setEvents({hold, wait});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"countdown":0,"speed":1})").status, 200);
    auto* input = run.fake.input;
    ASSERT_TRUE(testing_support::eventually(
        [&] { return input->pressedKeys() == std::set<std::uint16_t>{0x11}; }));
    lockDesktop();
    ASSERT_TRUE(run.playbacksEnded(1));
    EXPECT_EQ(input->pressedKeys(), std::set<std::uint16_t>{});
    EXPECT_EQ(run.lastError(), agent::kDesktopLockedText);
    EXPECT_EQ(run.mode(), agent::Mode::Idle);
}

}  // namespace
