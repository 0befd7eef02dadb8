// What a recording could not see is counted and shown in the diagnostics reply while it runs
// and after it ends, until the next recording begins: an elevated program in front, records the
// full queue dropped, input no macro stores, and re-installs of the hooks.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "agent_probe.h"
#include "base/json.h"
#include "input/recorder.h"
#include "platform/hotkeys.h"
#include "platform/win32/win32_input_records.h"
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

class RecordingWarningsTest : public ::testing::Test {
protected:
    RecordingWarningsTest() {
        run.agent->setRecordingClock([this] { return now.load(); });
        hooks = run.fake.hooks;
    }
    // The "recording" member of the diagnostics reply.
    json::Value recordingReport() {
        const auto reply = run.call("/api/diagnostics", "", "GET");
        EXPECT_EQ(reply.status, 200) << reply.body;
        auto parsed = json::parseWhole(reply.body);
        EXPECT_TRUE(parsed.ok()) << reply.body;
        return parsed.ok() ? (*parsed)["recording"] : json::Value{};
    }
    static json::Value parsed(const std::string& text) {
        auto value = json::parseWhole(text);
        EXPECT_TRUE(value.ok()) << text;
        return value.ok() ? *value : json::Value{};
    }

    std::atomic<input::RecordClock::time_point> now{input::RecordClock::time_point{} + 1h};
    testing_support::RunningAgent run;
    SimHooks* hooks = nullptr;
};

// Keys and buttons the recording holds at its end: none, however much was dropped.
std::set<std::pair<std::int64_t, std::string>> leftDown(const timeline::Timeline& events) {
    std::set<std::pair<std::int64_t, std::string>> held;
    for (const auto& e : events) {
        if (e.type == "key_down" || e.type == "mouse_down") held.insert({e.key, e.button});
        if (e.type == "key_up" || e.type == "mouse_up") held.erase({e.key, e.button});
    }
    return held;
}

// What the Windows hooks report, and whether it counts as input no macro stores: the press of
// an X button, a turn of the horizontal wheel, the press of key 0 or 255, each of real input.
TEST(NotRecordable, CountsThePressesAndTurnsNoMacroStoresOfRealInputOnce) {
    namespace win = platform::win32;
    const auto xButton = [](std::uint32_t message, std::uint32_t button, std::uint32_t flags = 0) {
        return win::seenFromMouse(win::MouseHookRecord{message, 1, 2, button << 16, flags});
    };
    const auto wheel = [](std::uint32_t message) {
        return win::seenFromMouse(win::MouseHookRecord{message, 1, 2, 120u << 16});
    };
    const auto keyRecord = [](std::uint32_t message, std::uint32_t code) {
        return win::seenFromKeyboard(win::KeyboardHookRecord{message, code});
    };
    struct Case {
        const char* name;
        std::optional<platform::Seen> seen;
        bool counted;
    };
    const Case cases[] = {
        {"X1 pressed", xButton(win::kWmXButtonDown, win::kXButton1), true},
        {"X2 pressed", xButton(win::kWmXButtonDown, win::kXButton2), true},
        {"X1 released", xButton(win::kWmXButtonUp, win::kXButton1), false},
        {"X1 pressed by a program",
         xButton(win::kWmXButtonDown, win::kXButton1, win::kLlmhfInjected), false},
        {"the horizontal wheel", wheel(win::kWmMouseHWheel), true},
        {"the wheel", wheel(win::kWmMouseWheel), false},
        {"key 0 pressed", keyRecord(win::kWmKeyDown, 0), true},
        {"key 255 pressed", keyRecord(win::kWmKeyDown, 255), true},
        {"key 255 released", keyRecord(win::kWmKeyUp, 255), false},
        {"A pressed", keyRecord(win::kWmKeyDown, 0x41), false},
        {"F8 pressed", keyRecord(win::kWmKeyDown, platform::kVkF8), false},
        {"a text unit", keyRecord(win::kWmKeyDown, win::kVkPacket), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.seen) << c.name;
        EXPECT_EQ(input::notRecordable(*c.seen), c.counted) << c.name;
        if (c.counted) EXPECT_FALSE(input::recordedAction(*c.seen)) << c.name << " is not recorded";
    }
}

TEST_F(RecordingWarningsTest, EachWarningIsCountedWhileRecordingAndKeptAfterTheStop) {
    struct Case {
        const char* name;
        std::function<void()> during;
        const char* warnings;  // the reply's "warnings", as JSON
    };
    const auto elevatedInFront = [&](bool elevated) {
        run.fake.windows->setForegroundElevated(elevated);
        (void)run.events();  // a drain looks at the foreground
    };
    const Case cases[] = {
        {"nothing missed",
         [&] {
             hooks->physicalKey(0x41, false);
             hooks->physicalKey(0x41, true);
         },
         "[]"},
        {"an elevated program comes to the front twice",
         [&] {
             elevatedInFront(true);
             hooks->physicalKey(0x41, false);  // kept from our hooks
             elevatedInFront(false);
             elevatedInFront(true);
             elevatedInFront(false);
         },
         R"([{"code":"elevatedTarget","count":2}])"},
        {"the queue is full while the drain falls behind",
         [&] {
             auto held = agent::AgentProbe(*run.agent).holdDrain();
             hooks->physicalKey(0x10, false);
             for (std::size_t i = 1; i < input::kHookQueueCapacity; ++i) {
                 hooks->physicalMove(static_cast<std::int32_t>(i % 1000), 7);
             }
             // Shift's release and two moves find no room.
             hooks->physicalKey(0x10, true);
             hooks->physicalMove(1, 1);
             hooks->physicalMove(2, 2);
         },
         R"([{"code":"inputDropped","count":3}])"},
        {"side buttons, the horizontal wheel and keys 0 and 255",
         [&] {
             for (const auto button : {platform::Button::X1, platform::Button::X2}) {
                 hooks->physicalMouse(platform::buttonAction(button, false), 3, 4);
                 hooks->physicalMouse(platform::buttonAction(button, true), 3, 4);
             }
             hooks->physicalMouse(platform::wheelAction(120, true), 3, 4);
             for (const std::uint32_t code : {0u, 255u}) {
                 hooks->physicalKey(code, false);
                 hooks->physicalKey(code, true);
             }
         },
         R"([{"code":"notRecordable","count":5}])"},
        {"the hooks put back after a resume and a change of the clock",
         [&] {
             hooks->notice(platform::DesktopNotice::Resume);
             hooks->notice(platform::DesktopNotice::TimeChange);
         },
         R"([{"code":"hooksReinstalled","count":2}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run.call("/api/record").status, 200);
        EXPECT_EQ(recordingReport(), parsed(R"({"warnings":[]})"))
            << "a new recording starts clean";
        c.during();
        const auto want = parsed(std::string(R"({"warnings":)") + c.warnings + "}");
        EXPECT_EQ(recordingReport(), want) << "while recording";
        ASSERT_EQ(run.call("/api/stop").status, 200);
        run.settle();
        EXPECT_EQ(recordingReport(), want) << "after the stop";
        EXPECT_EQ(leftDown(run.events()), (std::set<std::pair<std::int64_t, std::string>>{}))
            << "the recording ends balanced";
        run.fake.windows->setForegroundElevated(false);
    }
    // Dropped input is the queue's and counts nowhere outside a recording; the warnings of
    // the last recording stay.
    EXPECT_EQ(recordingReport(), parsed(R"({"warnings":[{"code":"hooksReinstalled","count":2}]})"));
}

// What the full queue dropped (here Shift's release) leaves nothing held: the system says Shift
// is up at the next press, and the recording releases it there.
TEST_F(RecordingWarningsTest, ARecordingWithDroppedRecordsStaysBalanced) {
    ASSERT_EQ(run.call("/api/record").status, 200);
    {
        auto held = agent::AgentProbe(*run.agent).holdDrain();
        hooks->physicalKey(0x10, false);
        for (std::size_t i = 1; i < input::kHookQueueCapacity; ++i) hooks->physicalMove(5, 5);
        hooks->physicalKey(0x10, true);
    }
    (void)run.events();  // the drain catches up: room again
    hooks->physicalKey(0x41, false);
    hooks->physicalKey(0x41, true);
    const auto events = run.events();
    ASSERT_GE(events.size(), 4u) << shown(events);
    const auto key = [](const char* type, std::int64_t code) {
        timeline::Event e;
        e.type = type;
        e.key = code;
        return e;
    };
    timeline::Timeline tail(events.end() - 3, events.end());
    for (auto& e : tail) e.delayMs = 0;
    EXPECT_EQ(shown(tail),
              shown({key("key_up", 0x10), key("key_down", 0x41), key("key_up", 0x41)}));
    ASSERT_EQ(run.call("/api/stop").status, 200);
    EXPECT_EQ(leftDown(run.events()), (std::set<std::pair<std::int64_t, std::string>>{}));
}

}  // namespace
