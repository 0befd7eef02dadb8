// The person takes control back: during a run that asks for it, their own key or mouse move
// stops the run as F8 does, while the agent's own input never does. And human pacing: the
// pauses and positions of a run vary at random without drifting.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "agent_probe.h"
#include "input/person_watch.h"
#include "input/player.h"
#include "platform/win32/win32_input_records.h"
#include "running_agent.h"

namespace {

using namespace std::chrono_literals;
using input::PersonInputWatch;
using platform::Seen;
using testing_support::eventually;
using testing_support::RunningAgent;

Seen key(std::uint32_t code, bool release, bool ours) {
    Seen seen;
    seen.action = platform::keyAction(code, release);
    seen.injected = ours;
    seen.ours = ours;
    return seen;
}

Seen move(std::int32_t x, std::int32_t y) {
    Seen seen;
    seen.action = platform::moveAction(x, y);
    seen.x = x;
    seen.y = y;
    return seen;
}

TEST(PersonInputWatch, TellsThePersonsInputFromTheAgentsOwn) {
    const auto t0 = PersonInputWatch::Clock::time_point{} + 1h;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> placed;  // at t0, in order
        Seen seen;
        std::chrono::milliseconds after;  // when the hooks see it
        bool person;
    };
    Seen injectedByAnother = key(65, false, false);
    injectedByAnother.injected = true;
    const Case cases[] = {
        {"a key the person presses", {}, key(65, false, false), 0ms, true},
        {"a key another program injects", {}, injectedByAnother, 0ms, true},
        {"a key the agent sent", {}, key(65, false, true), 0ms, false},
        {"a key the person lets go", {}, key(65, true, false), 0ms, false},
        {"F8, which stops with its own reason", {}, key(0x77, false, false), 0ms, false},
        {"the echo of the agent's move", {{100, 100}}, move(100, 100), 0ms, false},
        {"a move within 8 px of it", {{100, 100}}, move(108, 92), 0ms, false},
        {"a move 9 px away", {{100, 100}}, move(109, 100), 0ms, true},
        {"the late echo of an earlier move", {{100, 100}, {400, 400}}, move(100, 100), 10ms, false},
        {"an echo too late to be one", {{100, 100}, {400, 400}}, move(100, 100), 600ms, true},
        {"near the last placement, however long ago", {{100, 100}}, move(101, 100), 10s, false},
        {"the first move before any placement: where the pointer rests",
         {},
         move(900, 900),
         0ms,
         false},
    };
    for (const auto& c : cases) {
        PersonInputWatch watch;
        watch.arm(true);
        for (const auto& [x, y] : c.placed) watch.placed(x, y, t0);
        EXPECT_EQ(watch.personal(c.seen, t0 + c.after), c.person) << c.name;
    }
}

TEST(PersonInputWatch, AnswersOnceAndOnlyWhileArmed) {
    PersonInputWatch watch;
    EXPECT_FALSE(watch.personal(key(65, false, false)));
    watch.arm(true);
    EXPECT_TRUE(watch.armed());
    // Moves count from where the pointer rested when nothing placed it yet.
    EXPECT_FALSE(watch.personal(move(10, 10)));
    EXPECT_FALSE(watch.personal(move(15, 15)));
    EXPECT_TRUE(watch.personal(move(30, 10)));
    EXPECT_FALSE(watch.armed());
    EXPECT_FALSE(watch.personal(key(65, false, false)));
    // A new arming starts over.
    watch.arm(true);
    EXPECT_TRUE(watch.personal(key(65, false, false)));
}

TEST(PersonInputWatch, PlacementsOffTheScreenAreWhereTheSystemPutsTheCursor) {
    PersonInputWatch watch;
    watch.arm(true);
    watch.useScreen({0, 0, 1920, 1080});
    watch.placed(5000, -40);
    EXPECT_FALSE(watch.personal(move(1919, 0)));
    EXPECT_TRUE(watch.personal(move(1900, 0)));
}

TEST(AgentInputMark, OnlyInjectedInputWithTheAgentsMarkIsOurs) {
    using namespace platform::win32;
    struct Case {
        std::uint32_t flags;
        std::uintptr_t extra;
        bool ours;
    };
    const Case cases[] = {{kLlkhfInjected, kAgentInputMark, true},
                          {kLlkhfInjected, 0, false},
                          {0, kAgentInputMark, false},
                          {kLlkhfInjected, kAgentInputMark + 1, false}};
    for (const auto& c : cases) {
        const auto keyboard = seenFromKeyboard({kWmKeyDown, 65, 30, c.flags, 7, c.extra});
        ASSERT_TRUE(keyboard.has_value());
        EXPECT_EQ(keyboard->ours, c.ours) << c.flags << " " << c.extra;
        const std::uint32_t mouseFlags = c.flags == kLlkhfInjected ? kLlmhfInjected : 0;
        const auto mouse = seenFromMouse({kWmLButtonDown, 3, 4, 0, mouseFlags, 7, c.extra});
        ASSERT_TRUE(mouse.has_value());
        EXPECT_EQ(mouse->ours, c.ours) << c.flags << " " << c.extra;
    }
}

// ---- pacing

TEST(Jitter, PausesVaryWithinTheirRangeAroundTheWrittenLength) {
    struct Case {
        std::int64_t jitter;
        std::int64_t pause;
    };
    for (const Case c : {Case{6, 20}, Case{50, 20}, Case{1000, 3}, Case{6, 0}}) {
        input::Jitter jitter({1, 0, false, 1.0, c.jitter, 0}, {}, 42);
        const std::int64_t reach = std::min(c.jitter, c.pause);
        std::map<std::int64_t, int> seen;
        double sum = 0;
        constexpr int kDraws = 20000;
        for (int i = 0; i < kDraws; ++i) {
            const auto p = jitter.pause(c.pause);
            ASSERT_GE(p, c.pause - reach) << c.jitter << "/" << c.pause;
            ASSERT_LE(p, c.pause + reach) << c.jitter << "/" << c.pause;
            ++seen[p];
            sum += static_cast<double>(p);
        }
        // Every length of the range comes up, and on average the pause is the written one.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * reach + 1)) << c.jitter;
        EXPECT_NEAR(sum / kDraws, static_cast<double>(c.pause), 0.1 + 0.02 * reach) << c.jitter;
    }
}

TEST(Jitter, PositionsMoveWithinTheScreenAndAReleaseKeepsItsPress) {
    const platform::ScreenRect screen{-100, 0, 300, 200};
    input::Jitter jitter({1, 0, false, 1.0, 0, 4}, screen, 7);
    timeline::Event down{.type = "mouse_down", .x = 50, .y = 50, .button = "left"};
    timeline::Event up = down;
    up.type = "mouse_up";
    int moved = 0;
    for (int i = 0; i < 500; ++i) {
        const auto pressed = jitter.place(down);
        const std::int64_t x = pressed.x, y = pressed.y;
        EXPECT_LE(std::abs(x - 50), 4);
        EXPECT_LE(std::abs(y - 50), 4);
        if (x != 50 || y != 50) ++moved;
        const auto released = jitter.place(up);
        EXPECT_EQ(released.x, x);
        EXPECT_EQ(released.y, y);
    }
    EXPECT_GT(moved, 400);
    // At the screen's corner the point stays on it.
    for (int i = 0; i < 200; ++i) {
        const auto corner = jitter.place({.type = "click", .x = -100, .y = 199, .button = "left"});
        EXPECT_GE(corner.x, -100);
        EXPECT_LE(corner.x, -96);
        EXPECT_LE(corner.y, 199);
        EXPECT_GE(corner.y, 195);
    }
    // Keys and waits have no position to move.
    const timeline::Event keyDown{.type = "key_down", .x = 50, .key = 65};
    EXPECT_EQ(jitter.place(keyDown), keyDown);
}

TEST(Jitter, WithoutItARunIsExact) {
    input::Jitter jitter({1, 0, false, 1.0, 0, 0}, {}, 1);
    EXPECT_FALSE(jitter.active());
    EXPECT_EQ(jitter.pause(20), 20);
    const timeline::Event click{.type = "click", .x = 5, .y = 6, .button = "left"};
    EXPECT_EQ(jitter.place(click), click);
}

// ---- the failsafe in a running agent

const timeline::Timeline kLongRun{timeline::Event{.type = "move", .x = 300, .y = 300},
                                  timeline::Event{.type = "wait", .ms = 600000}};

std::string lastStopReason(RunningAgent& run) {
    const auto body = run.call("/api/diagnostics", "", "GET").body;
    const auto at = body.find("\"lastStop\":{");
    if (at == std::string::npos) return "none";
    const auto reason = body.find("\"reason\":\"", at);
    if (reason == std::string::npos) return "none";
    const auto start = reason + 10;
    return body.substr(start, body.find('"', start) - start);
}

TEST(Failsafe, ThePersonsKeyOrMoveStopsARunThatAsksForIt) {
    struct Case {
        const char* name;
        bool stopOnInput;
        std::function<void(RunningAgent&)> person;
        bool stops;
    };
    const auto keyPress = [](RunningAgent& run) {
        run.fake.hooks->physicalKey(65, false);
        run.fake.hooks->physicalKey(65, true);
    };
    const Case cases[] = {
        {"a key", true, keyPress, true},
        {"a move far from the agent's cursor", true,
         [](RunningAgent& run) { run.fake.hooks->physicalMove(340, 300); }, true},
        {"a small move", true, [](RunningAgent& run) { run.fake.hooks->physicalMove(304, 297); },
         false},
        {"a key, without the option", false, keyPress, false},
    };
    for (const auto& c : cases) {
        RunningAgent run;
        run.setEvents(kLongRun);
        const std::string body = std::string(R"({"repeat":1,"speed":1,"stop_on_input":)") +
                                 (c.stopOnInput ? "true}" : "false}");
        ASSERT_EQ(run.call("/api/play", body).status, 200) << c.name;
        // The run has placed its cursor and waits; the hooks are in only when asked for.
        ASSERT_TRUE(eventually([&] {
            return run.fake.input->cursor() == platform::sim::Point{300, 300} &&
                   run.agent->held().hooks == c.stopOnInput;
        })) << c.name;
        c.person(run);
        if (c.stops) {
            EXPECT_TRUE(run.playbacksEnded(1)) << c.name;
            EXPECT_EQ(lastStopReason(run), "personInput") << c.name;
            run.settle();
            EXPECT_EQ(run.agent->held(), agent::Held{}) << c.name;
        } else {
            // Whatever the person did has been looked at: the drain runs every few ms, and
            // a drain on request sees the same queue.
            run.agent->drainRecordedInput();
            EXPECT_FALSE(run.isFree()) << c.name;
            (void)run.call("/api/stop");
            EXPECT_TRUE(run.playbacksEnded(1)) << c.name;
            EXPECT_EQ(lastStopReason(run), "api") << c.name;
        }
        EXPECT_TRUE(run.fake.input->pressedKeys().empty()) << c.name;
    }
}

TEST(Failsafe, TheAgentsOwnKeysAndMovesNeverStopTheRun) {
    RunningAgent run;
    timeline::Timeline macro;
    for (int i = 0; i < 20; ++i) {
        macro.push_back({.type = "move", .x = 100 + 40 * i, .y = 100 + 30 * i});
        macro.push_back({.type = "key_down", .key = 65});
        macro.push_back({.type = "key_up", .key = 65});
        macro.push_back({.type = "click", .x = 900 - 20 * i, .y = 50, .button = "left"});
    }
    run.setEvents(macro);
    ASSERT_EQ(run.call("/api/play", R"({"repeat":2,"speed":1,"stop_on_input":true})").status, 200);
    ASSERT_TRUE(run.playbacksEnded(1));
    EXPECT_EQ(lastStopReason(run), "end");
    EXPECT_EQ(run.lastError(), "");
}

// A run promised this stop does not go without the hooks that see the person: it does not start
// when they cannot go in, and it ends when a re-install cannot put them back.
TEST(Failsafe, ARunWithoutItsHooksDoesNotGoOn) {
    {
        RunningAgent run;
        run.setEvents(kLongRun);
        run.fake.hooks->refuseInstall(platform::sim::SimHooks::Kind::Keyboard, "Access is denied.");
        const auto refused =
            run.call("/api/play", R"({"repeat":1,"speed":1,"stop_on_input":true})");
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(refused.body,
                  "Windows 입력 녹화 후크 설치 실패: mouse=The operation completed successfully. "
                  "keyboard=Access is denied.\n");
        EXPECT_TRUE(eventually([&] { return run.isFree(); }));
        run.settle();
        EXPECT_TRUE(run.fake.input->journal().empty());
        EXPECT_EQ(run.agent->held(), agent::Held{});
    }
    {
        RunningAgent run;
        run.setEvents(kLongRun);
        ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1,"stop_on_input":true})").status,
                  200);
        ASSERT_TRUE(eventually([&] { return run.agent->held().hooks; }));
        run.fake.hooks->refuseInstall(platform::sim::SimHooks::Kind::Keyboard, "Access is denied.");
        run.fake.hooks->notice(platform::DesktopNotice::Resume);
        EXPECT_TRUE(run.playbacksEnded(1));
        EXPECT_EQ(lastStopReason(run), "error");
        run.settle();
        EXPECT_EQ(run.agent->held(), agent::Held{});
    }
}

}  // namespace
