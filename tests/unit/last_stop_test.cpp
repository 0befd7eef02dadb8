// Every way a run ends leaves its reason in the diagnostics reply's "lastStop": the person can be
// told why a run stopped that they did not stop themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "input/run_hotkeys.h"
#include "platform/windows.h"
#include "running_agent.h"

namespace {

using testing_support::eventually;
using testing_support::RunningAgent;

// The "lastStop" member of the diagnostics reply, as written.
std::string lastStopOf(RunningAgent& run) {
    const auto body = run.call("/api/diagnostics", "", "GET").body;
    const auto at = body.find("\"lastStop\":");
    if (at == std::string::npos) return "missing";
    const auto value = body.substr(at + 11);
    if (value.rfind("null", 0) == 0) return "null";
    const auto reason = value.find("\"reason\":\"");
    if (reason == std::string::npos) return value.substr(0, 40);
    const auto start = reason + 10;
    return value.substr(start, value.find('"', start) - start);
}

const timeline::Timeline kLongWait{timeline::Event{.type = "wait", .ms = 600000}};
const timeline::Timeline kOneClick{
    timeline::Event{.type = "click", .x = 5, .y = 5, .button = "left"}};

TEST(LastStop, EveryWayARunEndsNamesItsReason) {
    struct Case {
        const char* name;
        timeline::Timeline macro;  // empty: a recording
        std::function<void(RunningAgent&)> arrange;
        std::function<void(RunningAgent&)> end;
        std::string reason;
    };
    const auto start = [](const char* path) {
        return [path](RunningAgent& run) { ASSERT_EQ(run.call(path).status, 200) << path; };
    };
    const auto play = [](RunningAgent& run) {
        const auto played = run.call("/api/play", R"({"repeat":1,"speed":1})");
        ASSERT_EQ(played.status, 200) << played.body;
    };
    const Case cases[] = {
        {"the editor's stop of a recording",
         {},
         start("/api/record"),
         [](RunningAgent& run) { (void)run.call("/api/stop"); },
         "api"},
        {"F8 during a playback", kLongWait, play,
         [](RunningAgent& run) { run.pressHotkey(input::kHotkeyStop); }, "stopHotkey"},
        {"the last tab closed during a playback", kLongWait, play,
         [](RunningAgent& run) {
             (void)run.call("/api/session/close", R"({"id":"tab-last-stop-0000"})");
         },
         "lastTabClosed"},
        {"the desktop locked during a recording",
         {},
         start("/api/record"),
         [](RunningAgent& run) {
             (void)run.fake.queue->postThreadMessage(run.loop->thread(), agent::kMsgDesktopLocked,
                                                     0, 0);
         },
         "desktopLocked"},
        {"a playback that plays to its end", kOneClick, play, [](RunningAgent&) {}, "end"},
        {"a playback whose cursor cannot be placed", kOneClick,
         [&](RunningAgent& run) {
             run.fake.input->refuseSetCursorPos(true);
             play(run);
         },
         [](RunningAgent&) {}, "error"},
        {"an overlay closed with Escape",
         {},
         start("/api/overlay"),
         [](RunningAgent& run) {
             const auto closed = run.agent->uiTasks().ask(
                 [&run] {
                     run.fake.windows->send(run.ui->windows().scrimWindow(), platform::kWmKeyDown,
                                            platform::kVkEscape);
                     return base::Status();
                 },
                 std::chrono::seconds(5));
             ASSERT_TRUE(closed.has_value());
         },
         "end"},
        {"a start whose F8 another program holds", kOneClick,
         [](RunningAgent& run) {
             run.fake.hotkeys->holdInOtherProcess(0, platform::kVkF8);
             EXPECT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1})").status, 409);
         },
         [](RunningAgent&) {}, "error"},
    };
    for (const auto& c : cases) {
        RunningAgent run;
        ASSERT_EQ(run.call("/api/session/open", R"({"id":"tab-last-stop-0000"})").status, 200);
        EXPECT_EQ(lastStopOf(run), "null") << c.name;
        if (!c.macro.empty()) run.setEvents(c.macro);
        c.arrange(run);
        c.end(run);
        EXPECT_TRUE(eventually([&] { return run.isFree(); })) << c.name;
        run.settle();
        EXPECT_EQ(lastStopOf(run), c.reason) << c.name;
        // A stop while nothing runs keeps the reason of the run before.
        (void)run.call("/api/stop");
        EXPECT_EQ(lastStopOf(run), c.reason) << c.name << ", after a stop while idle";
    }
}

}  // namespace
