// What a recording holds down stays what the system holds down. A key-up no hook of ours saw (it
// happened on the secure desktop of a UAC prompt or Ctrl+Alt+Del, in an elevated program's
// window, while the hooks were out) is released in the recording where the agent learns of it,
// so that replaying it never drags or holds a key across what follows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "agent_probe.h"
#include "base/json.h"
#include "running_agent.h"

namespace {

using namespace std::chrono_literals;

// A timeline as its JSON text, so that a failure shows which actions differ.
std::string shown(const timeline::Timeline& events) {
    json::Writer w;
    timeline::writeTimeline(w, events);
    return w.take();
}
using platform::sim::SimHooks;
using timeline::Event;

constexpr std::uint32_t kCtrl = 0x11;
constexpr std::uint32_t kShift = 0x10;
constexpr std::uint32_t kEnter = 0x0D;
constexpr std::uint32_t kA = 0x41;

Event key(const char* type, std::int64_t code) {
    Event e;
    e.type = type;
    e.key = code;
    return e;
}

Event mouse(const char* type, std::int64_t x, std::int64_t y, const char* button) {
    Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

class HeldKeysTest : public ::testing::Test {
protected:
    HeldKeysTest() {
        run.agent->setRecordingClock([this] { return now.load(); });
        hooks = run.fake.hooks;
    }
    void click(std::int32_t x, std::int32_t y) {
        hooks->physicalMouse(platform::buttonAction(platform::Button::Left, false), x, y);
        hooks->physicalMouse(platform::buttonAction(platform::Button::Left, true), x, y);
    }
    void tap(std::uint32_t code) {
        hooks->physicalKey(code, false);
        hooks->physicalKey(code, true);
    }
    // The recording so far, without its pauses.
    timeline::Timeline recorded() {
        auto events = run.events();
        for (auto& e : events) e.delayMs = 0;
        return events;
    }

    std::atomic<input::RecordClock::time_point> now{input::RecordClock::time_point{} + 1h};
    testing_support::RunningAgent run;
    SimHooks* hooks = nullptr;
};

// Ctrl, Shift and Enter go down, a UAC prompt takes the desktop and their key-ups happen there,
// the person comes back and clicks, then types A, all through the simulated desktop's physical
// input file. The recording releases the three at the switch, before the click; played back, the
// click carries no modifier.
TEST_F(HeldKeysTest, KeysReleasedOnTheSecureDesktopAreReleasedBeforeTheClickThatFollows) {
    const auto feed = run.data / "physical-input.txt";
    hooks->feedFrom(feed);
    ASSERT_EQ(run.call("/api/record").status, 200);
    {
        std::ofstream out(feed, std::ios::app);
        out << "key down 17\nkey down 16\nkey down 13\n"
               "desktop secure\n"
               "key up 13\nkey up 16\nkey up 17\n"
               "desktop normal\n"
               "mouse leftdown 300 200\nmouse leftup 300 200\n"
               "key down 65\nkey up 65\n";
    }
    const timeline::Timeline want{
        key("key_down", kCtrl),
        key("key_down", kShift),
        key("key_down", kEnter),
        key("key_up", kEnter),
        key("key_up", kShift),
        key("key_up", kCtrl),
        mouse("mouse_down", 300, 200, "left"),
        mouse("mouse_up", 300, 200, "left"),
        key("key_down", kA),
        key("key_up", kA),
    };
    EXPECT_TRUE(testing_support::eventually([&] { return recorded().size() >= want.size(); }));
    EXPECT_EQ(run.mode(), agent::Mode::Recording) << "the recording goes on across the prompt";
    ASSERT_EQ(run.call("/api/stop").status, 200);
    ASSERT_EQ(shown(recorded()), shown(want));

    const auto sentBefore = run.fake.input->journal().size();
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1,"countdown":0})").status, 200);
    ASSERT_TRUE(run.playbacksEnded(1));
    const auto journal = run.fake.input->journal();
    std::set<std::uint32_t> down;
    bool clicked = false;
    for (auto it = journal.begin() + static_cast<std::ptrdiff_t>(sentBefore); it != journal.end();
         ++it) {
        if (it->kind == platform::InputKind::Key) {
            if (it->release) {
                down.erase(it->key);
            } else {
                down.insert(it->key);
            }
        }
        if (it->kind == platform::InputKind::Button && !it->release) {
            clicked = true;
            EXPECT_EQ(down, std::set<std::uint32_t>{}) << "the click carries no modifier";
        }
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(run.fake.input->pressedKeys(), std::set<std::uint16_t>{});
}

// Without any word from the system, the key state alone finds what came up unseen: at the next
// press or button press, and at a re-install of the hooks.
TEST_F(HeldKeysTest, WhatTheSystemSaysIsUpIsReleasedAtTheNextPressOrReinstall) {
    struct Case {
        const char* name;
        std::function<void()> during;
        timeline::Timeline want;  // the whole recording, once stopped
    };
    const Case cases[] = {
        {"key-ups in an elevated program's window, then a click",
         [&] {
             hooks->physicalKey(kCtrl, false);
             hooks->physicalMouse(platform::buttonAction(platform::Button::Right, false), 5, 6);
             run.fake.windows->setForegroundElevated(true);
             hooks->physicalKey(kCtrl, true);
             hooks->physicalMouse(platform::buttonAction(platform::Button::Right, true), 7, 8);
             run.fake.windows->setForegroundElevated(false);
             click(9, 9);
         },
         // The button comes up where the hooks last saw the pointer: no drag to the click.
         {key("key_down", kCtrl), mouse("mouse_down", 5, 6, "right"),
          mouse("mouse_up", 5, 6, "right"), key("key_up", kCtrl), mouse("mouse_down", 9, 9, "left"),
          mouse("mouse_up", 9, 9, "left")}},
        {"a key-up lost while the hook was out, found at its re-install",
         [&] {
             hooks->physicalKey(kShift, false);
             hooks->removeSilently(SimHooks::Kind::Keyboard);
             hooks->physicalKey(kShift, true);
             hooks->notice(platform::DesktopNotice::Resume);
             tap(kA);
         },
         {key("key_down", kShift), key("key_up", kShift), key("key_down", kA), key("key_up", kA)}},
        {"a key still held stays held across a click and a repeat",
         [&] {
             hooks->physicalKey(kCtrl, false);
             hooks->physicalKey(kCtrl, false);
             click(1, 2);
         },
         {key("key_down", kCtrl), key("key_down", kCtrl), mouse("mouse_down", 1, 2, "left"),
          mouse("mouse_up", 1, 2, "left"), key("key_up", kCtrl)}},
        {"a button held when the secure desktop comes is released where the pointer was",
         [&] {
             hooks->physicalMouse(platform::buttonAction(platform::Button::Left, false), 4, 4);
             hooks->physicalMove(40, 40);
             hooks->switchDesktop(true);
             hooks->physicalMouse(platform::buttonAction(platform::Button::Left, true), 50, 50);
             hooks->switchDesktop(false);
             tap(kA);
         },
         {mouse("mouse_down", 4, 4, "left"), mouse("move", 40, 40, ""),
          mouse("mouse_up", 40, 40, "left"), key("key_down", kA), key("key_up", kA)}},
        {"a key-up the drain has not taken yet is the key's own, where it happened",
         [&] {
             auto held = agent::AgentProbe(*run.agent).holdDrain();
             hooks->physicalKey(kCtrl, false);
             hooks->physicalKey(kA, false);
             hooks->physicalKey(kCtrl, true);
             hooks->physicalKey(kA, true);
         },
         {key("key_down", kCtrl), key("key_down", kA), key("key_up", kCtrl), key("key_up", kA)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run.call("/api/record").status, 200);
        c.during();
        ASSERT_EQ(run.call("/api/stop").status, 200);
        EXPECT_EQ(shown(recorded()), shown(c.want));
        // Whatever the person still holds is let go before the next row, once the hooks are out.
        run.settle();
        hooks->physicalKey(kCtrl, true);
    }
}

// A UAC prompt during a playback: what it sends would reach nothing, so the run stops as at a
// lock, releases what it holds and says why.
TEST_F(HeldKeysTest, TheSecureDesktopStopsAPlaybackAsALockDoes) {
    Event wait;
    wait.type = "wait";
    wait.ms = 600000;
    run.setEvents({key("key_down", kCtrl), wait});
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"countdown":0,"speed":1})").status, 200);
    auto* input = run.fake.input;
    ASSERT_TRUE(testing_support::eventually(
        [&] { return input->pressedKeys() == std::set<std::uint16_t>{kCtrl}; }));
    hooks->switchDesktop(true);
    ASSERT_TRUE(run.playbacksEnded(1));
    EXPECT_EQ(input->pressedKeys(), std::set<std::uint16_t>{});
    EXPECT_EQ(run.lastError(), agent::kDesktopLockedText);
    const auto diagnostics = run.call("/api/diagnostics", "", "GET").body;
    EXPECT_NE(diagnostics.find(R"("lastStop":{"at":)"), std::string::npos) << diagnostics;
    EXPECT_NE(diagnostics.find(R"("reason":"desktopLocked")"), std::string::npos) << diagnostics;
    hooks->switchDesktop(false);
}

}  // namespace
