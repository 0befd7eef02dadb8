// The playback engine: one action's input, the pauses and their timing, whole runs with
// release of what they held, and playback started through the API and F7.
#include "agent_probe.h"
#include "input/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "agent/playback.h"
#include "input/injection.h"
#include "platform/platform.h"
#include "platform/sim/sim_screen.h"
#include "running_agent.h"

namespace {

using namespace std::chrono_literals;
using platform::Action;
using platform::Button;
using timeline::Event;

Action keyRecord(std::uint16_t vk, bool release) { return platform::keyAction(vk, release); }
Action unicodeRecord(char16_t unit, bool release) { return platform::textAction(unit, release); }

Event action(std::string type) {
    Event e;
    e.type = std::move(type);
    return e;
}

Event keyAction(const char* type, std::int64_t code, std::int64_t delayMs = 0) {
    Event e = action(type);
    e.key = code;
    e.delayMs = delayMs;
    return e;
}

Event buttonAction(const char* type, const char* button, std::int64_t x = 0, std::int64_t y = 0) {
    Event e = action(type);
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}

TEST(PlayEvent, EachTypeSendsItsInput) {
    Event scroll = action("scroll");
    scroll.x = 40;
    scroll.y = 50;
    scroll.delta = -120;
    Event text = action("text");
    text.text = "a\t😀";
    Event hotkey = action("hotkey");
    hotkey.keys = {17, 65};
    Event move = action("move");
    move.x = -5;
    move.y = 7;
    struct Case {
        const char* name;
        Event event;
        std::vector<Action> sent;
        platform::sim::Point cursor;
    };
    const Case cases[] = {
        {"move", move, {}, {-5, 7}},
        {"click",
         buttonAction("click", "right", 10, 20),
         {platform::buttonAction(Button::Right, false),
          platform::buttonAction(Button::Right, true)},
         {10, 20}},
        {"mouse_down",
         buttonAction("mouse_down", "middle", 1, 2),
         {platform::buttonAction(Button::Middle, false)},
         {1, 2}},
        {"mouse_up",
         buttonAction("mouse_up", "left", 3, 4),
         {platform::buttonAction(Button::Left, true)},
         {3, 4}},
        {"scroll", scroll, {platform::wheelAction(-120)}, {40, 50}},
        {"key_down", keyAction("key_down", 65), {keyRecord(65, false)}, {0, 0}},
        {"key_up", keyAction("key_up", 65), {keyRecord(65, true)}, {0, 0}},
        {"text",
         text,
         {unicodeRecord(u'a', false), unicodeRecord(u'a', true), keyRecord(9, false),
          keyRecord(9, true), unicodeRecord(0xD83D, false), unicodeRecord(0xD83D, true),
          unicodeRecord(0xDE00, false), unicodeRecord(0xDE00, true)},
         {0, 0}},
        {"hotkey",
         hotkey,
         {keyRecord(17, false), keyRecord(65, false), keyRecord(65, true), keyRecord(17, true)},
         {0, 0}},
        {"wait", action("wait"), {}, {0, 0}},
    };
    for (const auto& c : cases) {
        platform::sim::SimInput input(platform::sim::VirtualScreen{-1920, 0, 3840, 1080});
        const auto played = input::playEvent(input, c.event);
        EXPECT_TRUE(played.ok()) << c.name;
        EXPECT_EQ(input.journal(), c.sent) << c.name;
        EXPECT_EQ(input.cursor(), c.cursor) << c.name;
    }
}

TEST(PlayEvent, ButtonNamesAndScaledPauses) {
    const std::pair<const char*, std::optional<Button>> buttons[] = {
        {"left", Button::Left}, {"right", Button::Right}, {"middle", Button::Middle},
        {"Left", std::nullopt}, {"x1", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [name, button] : buttons) {
        EXPECT_EQ(input::buttonNamed(name), button) << name;
    }
    const std::tuple<std::int64_t, double, std::int64_t> pauses[] = {
        {1, 2, 0},      {100, 3, 33}, {100, 0.5, 200},        {200, 2, 100},
        {1000, 2, 500}, {3, 0.1, 30}, {600000, 0.1, 6000000}, {0, 10, 0},
    };
    for (const auto& [ms, speed, scaled] : pauses) {
        EXPECT_EQ(input::scaledPause(ms, speed), scaled) << ms << " / " << speed;
    }
}

// A timer on a clock of its own: every wait ends `overshoot` after its deadline (the way real
// timers wake late), and the signal can be raised at the n-th wait.
class ScriptedTimer final : public platform::PauseTimer {
public:
    using Clock = platform::PauseClock;

    Clock::time_point now = Clock::time_point{} + 1h;
    Clock::duration overshoot{};
    // Raised when this many waits have started (0: never).
    int cancelAtWait = 0;
    // Called as each wait starts, with how many have started.
    std::function<void(int)> onWait;
    // Deadlines asked for, relative to the first reading of the clock.
    std::vector<Clock::duration> deadlines;
    Clock::time_point origin = now;

    bool waitUntil(Clock::time_point deadline) override {
        deadlines.push_back(deadline - origin);
        if (onWait) onWait(static_cast<int>(deadlines.size()));
        if (cancelAtWait != 0 && static_cast<int>(deadlines.size()) == cancelAtWait) {
            cancelled_ = true;
        }
        if (cancelled_) return false;
        now = std::max(now, deadline + overshoot);
        return true;
    }
    void cancel() override { cancelled_ = true; }
    bool cancelled() const override { return cancelled_; }

private:
    bool cancelled_ = false;
};

std::vector<std::chrono::milliseconds> inMs(const std::vector<ScriptedTimer::Clock::duration>& d) {
    std::vector<std::chrono::milliseconds> out;
    for (const auto x : d) out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(x));
    return out;
}

TEST(Pacer, PausesEndOnPlanAndTheTimersLatenessDoesNotAddUp) {
    ScriptedTimer timer;
    timer.overshoot = 1ms;
    input::Pacer pacer(timer, [&] { return timer.now; });
    const std::chrono::milliseconds sending{3};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(pacer.wait(10));
        // The time spent sending the next action counts; the engine's own time around it
        // (2 ms here, microseconds in life) is taken off the next pause.
        timer.now += 1ms;
        ASSERT_TRUE(pacer
                        .send([&] {
                            timer.now += sending;
                            return base::Status();
                        })
                        .ok());
        timer.now += 1ms;
    }
    // 10 ms each, plus 3 ms of sending between them; a timer 1 ms late every time does not
    // push the later pauses back.
    EXPECT_EQ(inMs(timer.deadlines),
              (std::vector<std::chrono::milliseconds>{10ms, 23ms, 36ms, 49ms}));
    // The run ends 1 ms after its plan, not 4 ms (and not 12 ms).
    EXPECT_EQ(timer.now - timer.origin, 49ms + 1ms + 1ms + sending + 1ms);
}

// A failed send is handed back as it is, and its time counts all the same.
TEST(Pacer, SendingTimeCountsWhateverTheOutcome) {
    ScriptedTimer timer;
    input::Pacer pacer(timer, [&] { return timer.now; });
    ASSERT_TRUE(pacer.wait(10));
    const auto refused = pacer.send([&] {
        timer.now += 4ms;
        return base::Status(base::Error("SendInput keyboard: Access is denied."));
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "SendInput keyboard: Access is denied.");
    ASSERT_TRUE(pacer.wait(10));
    EXPECT_EQ(inMs(timer.deadlines), (std::vector<std::chrono::milliseconds>{10ms, 24ms}));
}

TEST(Pacer, PausesOfNothingStartNoTimerAndAStallIsNotMadeUpBeyondTheCap) {
    ScriptedTimer timer;
    input::Pacer pacer(timer, [&] { return timer.now; });
    EXPECT_TRUE(pacer.wait(0));
    EXPECT_TRUE(pacer.wait(-5));
    EXPECT_TRUE(timer.deadlines.empty());

    // A pause that overran by 2 ms makes the next 1 ms pause come to nothing: no timer.
    timer.overshoot = 2ms;
    ASSERT_TRUE(pacer.wait(5));
    timer.overshoot = {};
    ASSERT_TRUE(pacer.wait(1));
    EXPECT_EQ(timer.deadlines.size(), 1u);

    // A timer that wakes a second late is made up for only by kMaxCatchUp.
    timer.overshoot = 1s;
    ASSERT_TRUE(pacer.wait(5));
    timer.overshoot = {};
    const auto before = timer.now;
    ASSERT_TRUE(pacer.wait(100));
    EXPECT_EQ(timer.now - before, 100ms - input::kMaxCatchUp);

    // Once raised, the signal ends every pause at once, those of nothing included.
    timer.cancel();
    EXPECT_FALSE(pacer.wait(0));
    EXPECT_FALSE(pacer.wait(100));
}

TEST(PlayRun, CountdownIsNotScaledAndWaitsAreScaled) {
    ScriptedTimer timer;
    input::Pacer pacer(timer, [&] { return timer.now; });
    platform::sim::SimInput input;
    Event wait = action("wait");
    wait.delayMs = 200;
    wait.ms = 1000;
    const timeline::Timeline events{wait, keyAction("key_down", 65, 100),
                                    keyAction("key_up", 65, 1)};
    ASSERT_TRUE(input::playRun(input, timer, {1, 2, false, 2.0}, events, pacer).ok());
    // Countdown 2 s as it is; then 200/2, 1000/2, 100/2; the last 1/2 comes to nothing.
    EXPECT_EQ(inMs(timer.deadlines),
              (std::vector<std::chrono::milliseconds>{2000ms, 2100ms, 2600ms, 2650ms}));
    EXPECT_EQ(input.journal(), (std::vector<Action>{keyRecord(65, false), keyRecord(65, true)}));
}

TEST(PlayRun, WhatAPassLeavesHeldIsReleasedBeforeTheNextAndAtAStop) {
    // A key_down without its key_up: let go at the end of every pass.
    {
        ScriptedTimer timer;
        input::Pacer pacer(timer, [&] { return timer.now; });
        platform::sim::SimInput input;
        ASSERT_TRUE(
            input::playRun(input, timer, {2, 0, false, 1.0}, {keyAction("key_down", 16)}, pacer)
                .ok());
        EXPECT_EQ(input.journal(),
                  (std::vector<Action>{keyRecord(16, false), keyRecord(16, true),
                                       keyRecord(16, false), keyRecord(16, true)}));
    }
    // Stopped in the middle of a pass: every key and button still down is released.
    {
        ScriptedTimer timer;
        timer.cancelAtWait = 2;
        input::Pacer pacer(timer, [&] { return timer.now; });
        platform::sim::SimInput input;
        const timeline::Timeline events{
            keyAction("key_down", 17),           buttonAction("mouse_down", "left"),
            buttonAction("mouse_down", "right"), buttonAction("mouse_down", "middle"),
            keyAction("key_down", 65, 5),        keyAction("key_up", 65),
        };
        ASSERT_TRUE(input::playRun(input, timer, {1, 1, false, 1.0}, events, pacer).ok());
        EXPECT_TRUE(input.pressedKeys().empty());
        EXPECT_TRUE(input.pressedButtons().empty());
        const auto journal = input.journal();
        ASSERT_EQ(journal.size(), 8u);
        EXPECT_EQ(journal[4], keyRecord(17, true));
    }
}

TEST(PlayRun, ContinuousRunsUntilStoppedWithThirtyMillisecondsBetweenPasses) {
    ScriptedTimer timer;
    timer.cancelAtWait = 4;
    input::Pacer pacer(timer, [&] { return timer.now; });
    platform::sim::SimInput input;
    // repeat 1 does not limit a continuous run; speed does not scale the gap.
    ASSERT_TRUE(
        input::playRun(input, timer, {1, 0, true, 10.0}, {keyAction("key_down", 65, 100)}, pacer)
            .ok());
    EXPECT_EQ(inMs(timer.deadlines),
              (std::vector<std::chrono::milliseconds>{10ms, 40ms, 50ms, 80ms}));
    EXPECT_EQ(input.journal().size(), 4u);  // two passes: press and release each
}

TEST(PlayRun, AFailingActionEndsTheRunWithItsTextAndReleasesWhatWasHeld) {
    ScriptedTimer timer;
    input::Pacer pacer(timer, [&] { return timer.now; });
    platform::sim::SimInput input;
    input.refuseSendInput([](const Action& r) { return r == platform::keyAction(66, false); });
    const timeline::Timeline events{keyAction("key_down", 65), keyAction("key_down", 66),
                                    keyAction("key_down", 67)};
    const auto played = input::playRun(input, timer, {3, 0, false, 1.0}, events, pacer);
    ASSERT_FALSE(played.ok());
    EXPECT_EQ(played.error().text(), "SendInput keyboard: Access is denied.");
    EXPECT_TRUE(input.pressedKeys().empty());
    EXPECT_EQ(input.journal().size(), 3u);  // 65 down, 66 refused, 65 up
}

Event colorWait(const char* color, std::int64_t ms, const char* until = "") {
    Event e = action("wait_color");
    e.x = 30;
    e.y = 40;
    e.color = color;
    e.ms = ms;
    e.until = until;
    return e;
}

constexpr platform::Color kBlack{0, 0, 0};
constexpr platform::Color kRed{255, 0, 0};
const platform::ScreenRect kPoint{30, 40, 1, 1};

// A colour wait looks at its point every 10 ms on the run's timer, not scaled by the speed,
// plays the next action as soon as the colour came (or went), and at its time-out ends the run
// with its position and nothing after it played.
TEST(PlayRun, AColourWaitSamplesUntilTheColourOrItsTimeOut) {
    struct Case {
        const char* name;
        Event wait;
        platform::Color before;
        platform::Color after;  // painted as the wait's third sample period starts
        std::string error;      // "" when the key after the wait plays
        std::vector<std::chrono::milliseconds> deadlines;
    };
    // Every case: a 5 ms pause (2.5 ms at speed 2, truncated to 2), the wait, then a key 10 ms
    // (5 ms) after it.
    const Case cases[] = {
        {"shown", colorWait("#ff0000", 1000), kBlack, kRed, "", {2ms, 12ms, 22ms, 32ms, 37ms}},
        {"shown at once", colorWait("#ff0000", 1000), kRed, kRed, "", {2ms, 7ms}},
        {"within the tolerance",
         [] {
             Event e = colorWait("#f00a05", 1000);
             e.tolerance = 15;
             return e;
         }(),
         kBlack,
         kRed,
         "",
         {2ms, 12ms, 22ms, 32ms, 37ms}},
        {"just beyond the tolerance",
         [] {
             Event e = colorWait("#f00a05", 25);
             e.tolerance = 14;
             return e;
         }(),
         kBlack,
         kRed,
         "2: 색상을 기다리다 제한 시간이 지났습니다",
         {2ms, 12ms, 22ms, 27ms}},
        {"gone",
         colorWait("#ff0000", 1000, "gone"),
         kRed,
         kBlack,
         "",
         {2ms, 12ms, 22ms, 32ms, 37ms}},
        {"never comes: the time-out, unscaled",
         colorWait("#ff0000", 45),
         kBlack,
         kBlack,
         "2: 색상을 기다리다 제한 시간이 지났습니다",
         {2ms, 12ms, 22ms, 32ms, 42ms, 47ms}},
    };
    for (const auto& c : cases) {
        ScriptedTimer timer;
        input::Pacer pacer(timer, [&] { return timer.now; });
        platform::sim::SimInput input;
        platform::sim::SimScreen screen;
        screen.paint(kPoint, c.before);
        timer.onWait = [&](int started) {
            if (started == 4) screen.paint(kPoint, c.after);
        };
        Event first = keyAction("key_down", 65, 5);
        Event after = keyAction("key_up", 65, 10);
        const auto played = input::playRun(input, timer, {1, 0, false, 2.0}, {first, c.wait, after},
                                           pacer, &screen);
        EXPECT_EQ(played.ok() ? "" : played.error().text(), c.error) << c.name;
        EXPECT_EQ(inMs(timer.deadlines), c.deadlines) << c.name;
        // The key is let go either by the action after the wait or by the end of the run; only
        // a run that went on has its pause of 5 ms after the wait.
        EXPECT_EQ(input.journal(), (std::vector<Action>{keyRecord(65, false), keyRecord(65, true)}))
            << c.name;
    }
}

TEST(PlayRun, AStopAnUnreadableScreenOrAPointOffItEndsAColourWait) {
    // Stopped during the wait: the run ends quietly, the key after it never plays.
    {
        ScriptedTimer timer;
        timer.cancelAtWait = 3;
        input::Pacer pacer(timer, [&] { return timer.now; });
        platform::sim::SimInput input;
        platform::sim::SimScreen screen;
        const auto played = input::playRun(
            input, timer, {1, 0, false, 1.0},
            {colorWait("#ff0000", 600000), keyAction("key_down", 66)}, pacer, &screen);
        EXPECT_TRUE(played.ok());
        EXPECT_EQ(inMs(timer.deadlines),
                  (std::vector<std::chrono::milliseconds>{10ms, 20ms, 30ms}));
        EXPECT_TRUE(input.journal().empty());
    }
    // The screen refuses: the run ends with the position and the system's text; a desktop that
    // reads no screen at all ends it too.
    {
        ScriptedTimer timer;
        input::Pacer pacer(timer, [&] { return timer.now; });
        platform::sim::SimInput input;
        platform::sim::SimScreen screen;
        screen.refuseReads("BitBlt: Access is denied.");
        const timeline::Timeline events{keyAction("key_down", 65), colorWait("#ff0000", 100),
                                        keyAction("key_down", 66)};
        const auto played =
            input::playRun(input, timer, {1, 0, false, 1.0}, events, pacer, &screen);
        ASSERT_FALSE(played.ok());
        EXPECT_EQ(played.error().text(),
                  "2: 화면 색상을 읽을 수 없습니다: BitBlt: Access is denied.");
        const auto unread = input::playRun(input, timer, {1, 0, false, 1.0}, events, pacer);
        ASSERT_FALSE(unread.ok());
        EXPECT_EQ(unread.error().text(), "2: 화면 색상을 읽을 수 없습니다");
        // A point off the virtual screen is not read at all.
        const auto reads = screen.reads();
        Event offScreen = colorWait("#ff0000", 100);
        offScreen.x = 1920;
        const auto off =
            input::playRun(input, timer, {1, 0, false, 1.0}, {offScreen}, pacer, &screen);
        ASSERT_FALSE(off.ok());
        EXPECT_EQ(off.error().text(), "1: 색을 기다릴 위치가 화면 밖에 있습니다");
        EXPECT_EQ(screen.reads(), reads);
        EXPECT_EQ(input.journal(),
                  (std::vector<Action>{keyRecord(65, false), keyRecord(65, true),
                                       keyRecord(65, false), keyRecord(65, true)}));
    }
}

// The timer of this platform (on Windows the high-resolution waitable timer) and the timed wait
// on a condition, sleeping to the deadline or watching the clock for its last millisecond.
TEST(PauseTimer, NeverEndsEarlyAndACancelCutsAnyPauseAtOnce) {
    auto native = platform::makeNativePlatform();
    std::unique_ptr<platform::PauseTimer> timers[] = {
        native.timers->makePauseTimer(), std::make_unique<platform::ConditionPauseTimer>(),
        std::make_unique<platform::ConditionPauseTimer>(1000us)};
    for (auto& timer : timers) {
        // Short and long enough to take both the timer and the watched last stretch.
        for (const auto pause : {300us, 3000us, 12000us}) {
            const auto start = platform::PauseClock::now();
            ASSERT_TRUE(timer->waitUntil(start + pause));
            EXPECT_GE(platform::PauseClock::now(), start + pause);
        }

        std::atomic<bool> returned{false};
        bool finished = true;
        std::thread sleeper([&] {
            finished = timer->waitUntil(platform::PauseClock::now() + 100min);
            returned = true;
        });
        timer->cancel();
        EXPECT_TRUE(testing_support::eventually([&] { return returned.load(); }));
        sleeper.join();
        EXPECT_FALSE(finished);
        EXPECT_TRUE(timer->cancelled());
        EXPECT_FALSE(timer->waitUntil(platform::PauseClock::now() + 1h));
        EXPECT_FALSE(timer->waitUntil(platform::PauseClock::now()));
    }
}

// The last stretch of a pause watches the clock: a stop still ends it at once, and a stop
// raised before the deadline is never reported as the deadline.
TEST(ConditionPauseTimer, TheWatchedEndOfAPauseStopsToo) {
    std::atomic<bool> cancelled{false};
    const auto now = platform::PauseClock::now();
    EXPECT_TRUE(platform::finishPause(now, cancelled));
    std::atomic<bool> returned{false};
    bool finished = true;
    std::thread watcher([&] {
        finished = platform::finishPause(platform::PauseClock::now() + 1h, cancelled);
        returned = true;
    });
    cancelled = true;
    EXPECT_TRUE(testing_support::eventually([&] { return returned.load(); }));
    watcher.join();
    EXPECT_FALSE(finished);
    EXPECT_FALSE(platform::finishPause(now, cancelled));
}

// ---- playback through the API, F8 and F7

class PlaybackTest : public ::testing::Test {
protected:
    std::string status() { return run.call("/api/status", "", "GET").body; }
    // The one playback of a test has ended.
    bool idleAgain() { return run.playbacksEnded(1); }

    testing_support::RunningAgent run;
};

TEST_F(PlaybackTest, SettingsOutOfRangeAreRefusedBeforeAnythingElse) {
    run.setEvents({keyAction("key_down", 65)});
    const char* refused[] = {
        R"({"repeat":0,"speed":1,"countdown":0,"continuous":true})",
        R"({"repeat":10001,"speed":1,"countdown":0})",
        R"({"repeat":1,"speed":0.09,"countdown":0})",
        R"({"repeat":1,"speed":10.5,"countdown":0})",
        R"({"repeat":1,"speed":1,"countdown":16})",
        R"({"repeat":1,"speed":1,"countdown":-1})",
        R"({"repeat":1,"speed":1,"jitter_ms":1001})",
        R"({"repeat":1,"speed":1,"jitter_ms":-1})",
        R"({"repeat":1,"speed":1,"jitter_px":51})",
        R"({"repeat":1,"speed":1,"jitter_px":-1})",
        R"({})",
    };
    for (const char* body : refused) {
        const auto r = run.call("/api/play", body);
        EXPECT_EQ(r.status, 409) << body;
        EXPECT_EQ(r.body, "반복·속도·카운트다운 설정 오류\n") << body;
    }
    for (const double speed :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const auto played = agent::play(*run.agent, {1, 0, false, speed});
        ASSERT_FALSE(played.ok());
        EXPECT_EQ(played.error().text(), "반복·속도·카운트다운 설정 오류");
    }
    EXPECT_TRUE(run.fake.input->journal().empty());
    EXPECT_EQ(run.loop->posted(), std::vector<std::uint32_t>{});
}

TEST_F(PlaybackTest, BusyComesBeforeEmptyAndAnInvalidMacroIsRefusedWithItsRule) {
    { agent::AgentProbe(*run.agent).setMode(agent::Mode::Recording); }
    EXPECT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").body,
              "현재 다른 작업이 진행 중입니다\n");
    { agent::AgentProbe(*run.agent).setMode(agent::Mode::Idle); }
    EXPECT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").body, "재생할 동작이 없습니다\n");
    run.setEvents({keyAction("key_down", 65), keyAction("key_down", 255)});
    EXPECT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").body, "2: 키 코드 범위 오류\n");
    EXPECT_TRUE(run.isFree());
}

TEST_F(PlaybackTest, APlaybackRunsToItsEndAndTheAgentIsIdleAgain) {
    Event text = action("text");
    text.text = "한글 😀 tab\tend";
    run.setEvents({buttonAction("click", "left", 640, 360), text});
    const auto started = run.call("/api/play", R"({"repeat":2,"speed":2.5,"countdown":0})");
    ASSERT_EQ(started.status, 200) << started.body;
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(run.fake.input->typedText(), "한글 😀 tab\tend한글 😀 tab\tend");
    EXPECT_EQ(run.fake.input->cursor(), (platform::sim::Point{640, 360}));
    EXPECT_TRUE(run.fake.input->pressedKeys().empty());
    EXPECT_EQ(run.lastError(), "");
    EXPECT_NE(status().find("\"mode\":\"idle\""), std::string::npos);
    // The UI thread showed the indicator with F8, and took both away at the end.
    const auto posted = run.loop->posted();
    EXPECT_EQ(posted,
              (std::vector<std::uint32_t>{agent::kMsgRunTask, agent::kMsgRefreshIndicator}));
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
}

// The simulated desktop is the Linux agent's whenever there is no X display, and it may play for
// days: what it keeps of each playback (the records sent, F8 armed and released, the indicator
// made and destroyed) must stay bounded however many playbacks run. Enough playbacks here to
// pass every bound; the figure for 40,000 is in bench/sim_playback_rss.sh.
TEST_F(PlaybackTest, ThousandsOfPlaybacksKeepWhatTheSimulatedDesktopRecordsBounded) {
    using platform::sim::Journal;
    constexpr std::size_t kPlaybacks = 2500;
    run.setEvents({buttonAction("click", "left", 64, 36)});
    for (std::size_t i = 1; i <= kPlaybacks; ++i) {
        const auto started = run.call("/api/play", R"({"repeat":1,"speed":10,"countdown":0})");
        ASSERT_EQ(started.status, 200) << i << ": " << started.body;
        ASSERT_TRUE(run.loop->waitForPosts(agent::kMsgRefreshIndicator, i)) << i;
        ASSERT_TRUE(testing_support::eventually([&] { return run.isFree(); })) << i;
    }
    run.settle();
    EXPECT_EQ(run.lastError(), "");
    // Each bound was reached, and held.
    EXPECT_EQ(run.fake.input->journal().size(), Journal<platform::Action>::kLimit);
    EXPECT_EQ(run.fake.hotkeys->calls().size(), Journal<platform::sim::SimHotkeys::Call>::kLimit);
    EXPECT_LE(run.fake.queue->posted().size(), platform::sim::SimMessageQueue::kJournalLimit);
    // No indicator is left; the one window alive is the agent's hidden session-end window.
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
    EXPECT_EQ(run.fake.windows->liveWindows().size(), 1u);
    EXPECT_EQ(run.fake.input->cursor(), (platform::sim::Point{64, 36}));
    EXPECT_TRUE(run.fake.input->pressedButtons().empty());
}

TEST_F(PlaybackTest, AFailingActionEndsTheRunWithItsTextAsTheStatusError) {
    run.setEvents({keyAction("key_down", 17), keyAction("key_down", 66)});
    run.fake.input->refuseSendInput(
        [](const Action& r) { return r == platform::keyAction(66, false); });
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").status, 200);
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(run.lastError(), "SendInput keyboard: Access is denied.");
    EXPECT_TRUE(run.fake.input->pressedKeys().empty());
}

// Through the agent, on the real clock: a run waits on a black point, goes on once it turns red,
// and a colour that never comes ends the run with the time-out in lastError and nothing after.
TEST_F(PlaybackTest, AColourWaitHoldsTheRunUntilThePointChangesOrItsTimeOutEndsIt) {
    run.fake.screen->paint(kPoint, kBlack);
    run.setEvents(
        {colorWait("#ff0000", 600000), keyAction("key_down", 66), keyAction("key_up", 66)});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").status, 200);
    // Several samples pass while nothing plays.
    const auto readsBefore = run.fake.screen->reads();
    ASSERT_TRUE(
        testing_support::eventually([&] { return run.fake.screen->reads() > readsBefore + 3; }));
    EXPECT_TRUE(run.fake.input->journal().empty());
    EXPECT_NE(status().find("\"mode\":\"playing\""), std::string::npos);
    run.fake.screen->paint(kPoint, kRed);
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(run.lastError(), "");
    EXPECT_EQ(run.fake.input->journal(),
              (std::vector<Action>{keyRecord(66, false), keyRecord(66, true)}));

    run.setEvents({keyAction("key_down", 65), keyAction("key_up", 65), colorWait("#00ff00", 30),
                   keyAction("key_down", 67)});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").status, 200);
    ASSERT_TRUE(run.playbacksEnded(2));
    EXPECT_EQ(run.lastError(), "3: 색상을 기다리다 제한 시간이 지났습니다");
    EXPECT_EQ(run.fake.input->journal(),
              (std::vector<Action>{keyRecord(66, false), keyRecord(66, true), keyRecord(65, false),
                                   keyRecord(65, true)}));
    EXPECT_TRUE(run.fake.input->pressedKeys().empty());
}

TEST_F(PlaybackTest, AStopCutsAColourWaitAtOnce) {
    run.setEvents({colorWait("#ff0000", 600000), keyAction("key_down", 66)});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").status, 200);
    const auto readsBefore = run.fake.screen->reads();
    ASSERT_TRUE(
        testing_support::eventually([&] { return run.fake.screen->reads() > readsBefore; }));
    ASSERT_EQ(run.call("/api/stop").status, 200);
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(run.lastError(), "");
    EXPECT_TRUE(run.fake.input->journal().empty());
}

TEST_F(PlaybackTest, F8HeldElsewhereMeansNothingRuns) {
    run.setEvents({keyAction("key_down", 65)});
    run.fake.hotkeys->holdInOtherProcess(0, platform::kVkF8);
    const auto refused = run.call("/api/play", R"({"repeat":1,"speed":1})");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, "F8 단축키 등록 실패: Hot key is already registered.\n");
    EXPECT_TRUE(run.isFree());
    run.settle();
    EXPECT_TRUE(run.fake.input->journal().empty());
    EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
}

TEST_F(PlaybackTest, AContinuousRunGoesOnUntilF8AndHoldsNothingAfterwards) {
    run.setEvents({keyAction("key_down", 16), buttonAction("mouse_down", "left", 5, 5),
                   keyAction("key_down", 65, 1)});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1,"continuous":true})").status, 200);
    // Several passes go by.
    ASSERT_TRUE(testing_support::eventually([&] { return run.fake.input->journal().size() > 20; }));
    EXPECT_NE(status().find("\"continuous\":true"), std::string::npos);
    run.pressHotkey(input::kHotkeyStop);
    ASSERT_TRUE(idleAgain());
    run.settle();
    EXPECT_TRUE(run.fake.input->pressedKeys().empty());
    EXPECT_TRUE(run.fake.input->pressedButtons().empty());
    EXPECT_FALSE(run.ui->stopHotkeyArmed());
    EXPECT_NE(status().find("\"continuous\":false"), std::string::npos);
}

TEST_F(PlaybackTest, AStopCutsALongCountdownAtOnce) {
    run.setEvents({keyAction("key_down", 65)});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":10000,"speed":0.1,"countdown":15})").status, 200);
    ASSERT_EQ(run.call("/api/stop").status, 200);
    ASSERT_TRUE(idleAgain());
    EXPECT_TRUE(run.fake.input->journal().empty());
}

TEST_F(PlaybackTest, F7PlaysTheSavedSettingsOnlyWithAnOpenTabAndAFreeAgent) {
    auto& tracker = run.agent->tabs();
    {
        agent::AgentProbe(*run.agent)
            .setStartShortcut(shortcuts::Config{"record", 3, 1.0, 0, false});
    }
    // No tab open: nothing.
    run.setEvents({keyAction("key_down", 65), keyAction("key_up", 65)});
    run.pressHotkey(input::kHotkeyStart);
    run.settle();
    EXPECT_TRUE(run.fake.input->journal().empty());

    // A tab but no macro: nothing either.
    ASSERT_TRUE(tracker.open("tab-aaaaaaaaaa", tracker.now()).ok());
    run.setEvents({});
    run.pressHotkey(input::kHotkeyStart);
    run.settle();
    EXPECT_TRUE(run.fake.input->journal().empty());

    // Busy: nothing.
    run.setEvents({keyAction("key_down", 65), keyAction("key_up", 65)});
    { agent::AgentProbe(*run.agent).setMode(agent::Mode::Overlay); }
    run.pressHotkey(input::kHotkeyStart);
    run.settle();
    EXPECT_TRUE(run.fake.input->journal().empty());
    { agent::AgentProbe(*run.agent).setMode(agent::Mode::Idle); }

    // Three passes, as saved, whatever the editor last sent.
    run.pressHotkey(input::kHotkeyStart);
    ASSERT_TRUE(testing_support::eventually(
        [&] { return run.fake.input->journal().size() == 6 && run.isFree(); }));
    EXPECT_EQ(run.lastError(), "");
}

TEST_F(PlaybackTest, AnF7StartThatIsRefusedLandsInTheStatusError) {
    auto& tracker = run.agent->tabs();
    ASSERT_TRUE(tracker.open("tab-aaaaaaaaaa", tracker.now()).ok());
    run.setEvents({keyAction("key_down", 65)});
    run.fake.hotkeys->holdInOtherProcess(0, platform::kVkF8);
    run.pressHotkey(input::kHotkeyStart);
    ASSERT_TRUE(testing_support::eventually([&] { return run.lastError().starts_with("F7"); }));
    EXPECT_EQ(run.lastError(),
              "F7 매크로 실행 실패: F8 단축키 등록 실패: Hot key is already registered.");
    EXPECT_TRUE(run.isFree());
}

}  // namespace
