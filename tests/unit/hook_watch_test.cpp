// The hooks on their own thread: the queue between the procedures and the recording, the
// watchdog that compares the hooks with raw input, the re-installs after resume, unlock and a
// change of the clock, and what the diagnostics reply and the UI thread learn of it. The
// simulated desktop plays Windows: it takes hooks out without notice, delivers raw input the
// hooks never see, and sends the session and power notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent.h"
#include "agent/playback.h"
#include "base/json.h"
#include "input/hook_thread.h"
#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_input.h"
#include "running_agent.h"

namespace {

using namespace std::chrono_literals;
using platform::HookKind;
using platform::sim::SimHooks;
using Clock = input::RecordClock;

const Clock::time_point kStart = Clock::time_point{} + 1h;

TEST(HookQueue, KeepsOrderCountsItsHighWaterMarkAndDropsWhenFull) {
    input::HookQueue queue;
    input::HookEntry entry;
    for (std::uint32_t i = 0; i < 3; ++i) {
        entry.seen.action.key = i;
        ASSERT_TRUE(queue.push(entry));
    }
    EXPECT_EQ(queue.highWater(), 3u);
    EXPECT_EQ(queue.pop()->seen.action.key, 0u);
    entry.seen.action.key = 3;
    ASSERT_TRUE(queue.push(entry));
    EXPECT_EQ(queue.highWater(), 3u) << "three were held at most";
    for (std::uint32_t want : {1u, 2u, 3u}) EXPECT_EQ(queue.pop()->seen.action.key, want);
    EXPECT_FALSE(queue.pop());

    for (std::size_t i = 0; i < input::kHookQueueCapacity; ++i) ASSERT_TRUE(queue.push(entry));
    EXPECT_FALSE(queue.push(entry)) << "a full queue refuses instead of waiting";
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(queue.highWater(), input::kHookQueueCapacity);
}

// A consumer sleeps on the queue while nothing comes in: a push, or a wake for its stop, ends
// the sleep; the signal count moves only then.
TEST(HookQueue, AWaitingConsumerWakesOnAPushOrAWakeOnly) {
    input::HookQueue queue;
    const auto idle = queue.signals();
    EXPECT_EQ(queue.signals(), idle) << "nothing pushed, nothing to wake for";
    std::atomic<bool> woke{false};
    std::thread consumer([&] {
        queue.waitForPush(idle);
        woke = true;
    });
    ASSERT_TRUE(queue.push(input::HookEntry{}));
    consumer.join();
    EXPECT_TRUE(woke);
    EXPECT_NE(queue.signals(), idle);
    EXPECT_TRUE(queue.pop());

    const auto drained = queue.signals();
    std::thread stopping([&] { queue.waitForPush(drained); });
    queue.wake();
    stopping.join();
    EXPECT_FALSE(queue.pop()) << "a wake brings no entry";
    // A push made before the wait began is not slept through.
    const auto before = queue.signals();
    ASSERT_TRUE(queue.push(input::HookEntry{}));
    queue.waitForPush(before);
    EXPECT_TRUE(queue.pop());
}

TEST(HookWatchdog, NamesTheHookThatStayedSilentAfterRawInputFromADevice) {
    struct Case {
        const char* name;
        HookKind kind;
        bool fromDevice;
        std::optional<std::chrono::milliseconds> hookCall;  // when the hook ran, from kStart
        std::chrono::milliseconds checkAt;
        bool opened;
        bool mouseSilent;
        bool keyboardSilent;
        bool stillWaiting;
    };
    const Case cases[] = {
        {"keyboard hook answered after the raw input", HookKind::Keyboard, true, 3ms, 500ms, true,
         false, false, false},
        {"keyboard hook ran just before the raw input", HookKind::Keyboard, true, -10ms, 500ms,
         true, false, false, false},
        {"keyboard hook last ran long before", HookKind::Keyboard, true, -400ms, 500ms, true, false,
         true, false},
        {"keyboard hook never ran", HookKind::Keyboard, true, std::nullopt, 500ms, true, false,
         true, false},
        {"mouse hook silent", HookKind::Mouse, true, std::nullopt, 600ms, true, true, false, false},
        {"check before the limit keeps waiting", HookKind::Mouse, true, std::nullopt, 499ms, true,
         false, false, true},
        {"injected input opens no wait", HookKind::Keyboard, false, std::nullopt, 500ms, false,
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input::HookWatchdog watchdog;
        EXPECT_EQ(watchdog.rawInput(c.kind, c.fromDevice, kStart), c.opened);
        EXPECT_FALSE(watchdog.rawInput(c.kind, c.fromDevice, kStart + 1ms))
            << "one wait per kind at a time";
        std::optional<Clock::time_point> call;
        if (c.hookCall) call = kStart + *c.hookCall;
        const auto verdict =
            watchdog.check(kStart + c.checkAt, c.kind == HookKind::Mouse ? call : std::nullopt,
                           c.kind == HookKind::Keyboard ? call : std::nullopt);
        EXPECT_EQ(verdict.mouseSilent, c.mouseSilent);
        EXPECT_EQ(verdict.keyboardSilent, c.keyboardSilent);
        EXPECT_EQ(verdict.stillWaiting, c.stillWaiting);
    }
}

// A hook thread on the simulated desktop, with a clock the test moves.
class HookThreadTest : public ::testing::Test {
protected:
    HookThreadTest() : hooks(input) {}

    void start() {
        thread.emplace(
            hooks, queue, health, [this] { return now.load(); },
            input::HookThread::Callbacks{[this] { ++locks; }, [] { return 1234; }});
    }
    std::size_t installed() {
        return hooks.installed(SimHooks::Kind::Mouse) + hooks.installed(SimHooks::Kind::Keyboard);
    }
    std::size_t installs() {
        std::size_t n = 0;
        for (const auto& call : hooks.calls()) n += call.installing && call.hook != 0 ? 1 : 0;
        return n;
    }
    std::size_t drained() {
        std::size_t n = 0;
        while (queue.pop()) ++n;
        return n;
    }
    bool watchdogTimerSet() { return hooks.watchTimers().count(input::kWatchdogTimer) != 0; }

    platform::sim::SimInput input;
    SimHooks hooks;
    input::HookQueue queue;
    input::HookHealth health;
    std::atomic<Clock::time_point> now{kStart};
    std::atomic<int> locks{0};
    std::optional<input::HookThread> thread;
};

TEST_F(HookThreadTest, TheProcedureOnlyQueuesStampedRecords) {
    start();
    ASSERT_TRUE(thread->install().ok());
    EXPECT_EQ(installed(), 2u);
    hooks.physicalKey(0x41, false);
    now = kStart + 7ms;
    hooks.physicalMouse(platform::buttonAction(platform::Button::Left, false), 10, 20);
    const auto first = queue.pop();
    const auto second = queue.pop();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->seen.action, platform::keyAction(0x41, false));
    EXPECT_EQ(first->at, kStart);
    EXPECT_EQ(second->seen.action, platform::buttonAction(platform::Button::Left, false));
    EXPECT_EQ(second->seen.x, 10);
    EXPECT_EQ(second->at, kStart + 7ms);
    EXPECT_EQ(thread->procedure().lastCall(HookKind::Mouse), kStart + 7ms);
    thread->remove();
    EXPECT_EQ(installed(), 0u);
}

TEST_F(HookThreadTest, AHookTakenOutSilentlyIsPutBackWhenRawInputGoesUnanswered) {
    start();
    ASSERT_TRUE(hooks.watching());
    ASSERT_TRUE(thread->install().ok());
    const auto installsBefore = installs();

    // Alive: raw input with the hook's own call opens a wait that closes without a re-install.
    hooks.physicalKey(0x41, false);
    ASSERT_TRUE(watchdogTimerSet());
    EXPECT_EQ(hooks.watchTimers().at(input::kWatchdogTimer), input::kHookSilenceLimit);
    now = kStart + 500ms;
    ASSERT_TRUE(hooks.fireWatchTimer(input::kWatchdogTimer));
    EXPECT_EQ(installs(), installsBefore);
    EXPECT_FALSE(watchdogTimerSet()) << "nothing left to wait for";
    EXPECT_EQ(health.snapshot(queue).reinstalls, 0u);

    // Our own input has no device: it opens no wait, whatever the hooks did.
    hooks.removeSilently(SimHooks::Kind::Keyboard);
    hooks.rawInput(SimHooks::Kind::Keyboard, false);
    EXPECT_FALSE(watchdogTimerSet());

    // Gone: the keystroke reaches raw input only.
    (void)drained();
    hooks.physicalKey(0x42, false);
    EXPECT_EQ(drained(), 0u) << "the silently removed hook saw nothing";
    ASSERT_TRUE(watchdogTimerSet());
    now = now.load() + 499ms;
    ASSERT_TRUE(hooks.fireWatchTimer(input::kWatchdogTimer));
    EXPECT_EQ(installs(), installsBefore) << "not before the limit";
    now = now.load() + 1ms;
    ASSERT_TRUE(hooks.fireWatchTimer(input::kWatchdogTimer));
    EXPECT_EQ(installs(), installsBefore + 2) << "both hooks go in afresh";
    EXPECT_EQ(installed(), 2u);
    const auto report = health.snapshot(queue);
    EXPECT_EQ(report.reinstalls, 1u);
    EXPECT_EQ(report.lastReason, "keyboard-hook-silent");
    EXPECT_EQ(report.lastAtUnixMs, 1234);

    // The re-install is marked in the queue, where a recording looks again at what it holds;
    // then the new hook sees the user again.
    const auto mark = queue.pop();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->kind, input::HookEntryKind::Reinstalled);
    EXPECT_TRUE(mark->seen.injected) << "nobody takes a mark for the person's input";
    hooks.physicalKey(0x43, false);
    const auto entry = queue.pop();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, input::HookEntryKind::Input);
    EXPECT_EQ(entry->seen.action.key, 0x43u);

    // The mouse the same way.
    hooks.removeSilently(SimHooks::Kind::Mouse);
    hooks.rawInput(SimHooks::Kind::Mouse);
    now = now.load() + 600ms;
    ASSERT_TRUE(hooks.fireWatchTimer(input::kWatchdogTimer));
    EXPECT_EQ(health.snapshot(queue).reinstalls, 2u);
    EXPECT_EQ(health.snapshot(queue).lastReason, "mouse-hook-silent");
    EXPECT_EQ(installed(), 2u);
}

TEST_F(HookThreadTest, ResumeUnlockAndAClockChangePutBothHooksBackWhileTheyAreIn) {
    start();
    // Without hooks in, nothing is put back and raw input opens no wait.
    hooks.notice(platform::DesktopNotice::Resume);
    hooks.rawInput(SimHooks::Kind::Keyboard);
    EXPECT_EQ(installs(), 0u);
    EXPECT_FALSE(watchdogTimerSet());

    ASSERT_TRUE(thread->install().ok());
    struct Case {
        platform::DesktopNotice notice;
        const char* reason;
    };
    const Case cases[] = {{platform::DesktopNotice::Resume, "resume"},
                          {platform::DesktopNotice::SessionUnlock, "unlock"},
                          {platform::DesktopNotice::TimeChange, "time-change"}};
    std::uint64_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto before = installs();
        hooks.notice(c.notice);
        EXPECT_EQ(installs(), before + 2);
        EXPECT_EQ(installed(), 2u) << "the old handles are gone";
        const auto report = health.snapshot(queue);
        EXPECT_EQ(report.reinstalls, ++count);
        EXPECT_EQ(report.lastReason, c.reason);
        const auto mark = queue.pop();
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->kind, input::HookEntryKind::Reinstalled);
    }

    // A lock re-installs nothing and is handed on.
    const auto before = installs();
    hooks.notice(platform::DesktopNotice::SessionLock);
    EXPECT_EQ(installs(), before);
    EXPECT_EQ(locks.load(), 1);
}

// The secure desktop is handed on whether or not the hooks are in; only hooks that are in get
// the mark a recording releases its held keys at, behind what they queued before the switch.
TEST_F(HookThreadTest, TheSecureDesktopIsMarkedBehindTheInputBeforeItAndHandedOn) {
    std::atomic<int> switches{0};
    thread.emplace(
        hooks, queue, health, [this] { return now.load(); },
        input::HookThread::Callbacks{[] {}, [] { return 0; }, nullptr, [&] { ++switches; }});
    hooks.notice(platform::DesktopNotice::SecureDesktop);
    EXPECT_EQ(switches.load(), 1);
    EXPECT_EQ(drained(), 0u) << "no hooks, no recording to mark";

    ASSERT_TRUE(thread->install().ok());
    hooks.physicalKey(0x11, false);
    now = kStart + 3ms;
    hooks.switchDesktop(true);
    hooks.physicalKey(0x11, true);  // on the secure desktop: no hook sees it
    hooks.switchDesktop(false);
    EXPECT_EQ(switches.load(), 2) << "a return to the user's desktop is not handed on";
    const auto press = queue.pop();
    const auto mark = queue.pop();
    ASSERT_TRUE(press && mark);
    EXPECT_EQ(press->seen.action, platform::keyAction(0x11, false));
    EXPECT_EQ(mark->kind, input::HookEntryKind::SecureDesktop);
    EXPECT_EQ(mark->at, kStart + 3ms);
    EXPECT_FALSE(queue.pop()) << "the key-up on the secure desktop reached no hook";
    EXPECT_EQ(hooks.systemHolds(platform::keyAction(0x11, false)), false)
        << "but the system's key state has it";
    EXPECT_EQ(installs(), 2u) << "nothing re-installed";
}

TEST_F(HookThreadTest, SessionNotificationsAreAskedForAgainUntilTheServiceAnswers) {
    hooks.refuseSessionRegistration(2);
    start();
    EXPECT_FALSE(hooks.watchingSessions());
    ASSERT_EQ(hooks.watchTimers().count(input::kSessionRetryTimer), 1u);
    EXPECT_EQ(hooks.watchTimers().at(input::kSessionRetryTimer), input::kSessionRetryPeriod);
    ASSERT_TRUE(hooks.fireWatchTimer(input::kSessionRetryTimer));
    EXPECT_FALSE(hooks.watchingSessions());
    ASSERT_TRUE(hooks.fireWatchTimer(input::kSessionRetryTimer));
    EXPECT_TRUE(hooks.watchingSessions());
    EXPECT_EQ(hooks.watchTimers().count(input::kSessionRetryTimer), 0u) << "no more retries";
}

TEST_F(HookThreadTest, TheWatchEndsWithTheThreadAndTakesTheHooksWithIt) {
    start();
    ASSERT_TRUE(thread->install().ok());
    thread.reset();
    EXPECT_EQ(installed(), 0u);
    EXPECT_FALSE(hooks.watching());
    EXPECT_TRUE(hooks.watchTimers().empty());
}

// The agent around it: the recording drains the queue with each action timed by its stamp, the
// diagnostics reply reports the watchdog, and a lock reaches the UI thread.
class AgentHooksTest : public ::testing::Test {
protected:
    AgentHooksTest() {
        run.agent->setRecordingClock([this] { return now.load(); });
        hooks = run.fake.hooks;
    }
    json::Value diagnostics() {
        const auto reply = run.call("/api/diagnostics", "", "GET");
        EXPECT_EQ(reply.status, 200) << reply.body;
        auto parsed = json::parseWhole(reply.body);
        EXPECT_TRUE(parsed.ok()) << reply.body;
        return parsed.ok() ? *parsed : json::Value{};
    }

    std::atomic<Clock::time_point> now{kStart};
    testing_support::RunningAgent run;
    SimHooks* hooks = nullptr;
};

TEST_F(AgentHooksTest, PausesComeFromTheStampsHoweverLateTheQueueIsDrained) {
    ASSERT_EQ(run.call("/api/record").status, 200);
    now = kStart + 40ms;
    hooks->physicalKey(0x41, false);
    now = kStart + 65ms;
    hooks->physicalKey(0x41, true);
    // The clock runs on before anything drains: the pauses stay those of the input.
    now = kStart + 5s;
    ASSERT_EQ(run.call("/api/stop").status, 200);
    const auto events = run.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].delayMs, 40);
    EXPECT_EQ(events[1].delayMs, 25);
    EXPECT_GE(run.agent->hookQueue().highWater(), 1u);
}

TEST_F(AgentHooksTest, DiagnosticsReportReinstallsTheQueueAndAnElevatedForeground) {
    run.agent->setDesktop("simulated", "QV_DESKTOP=sim asks for it");
    auto before = diagnostics();
    EXPECT_EQ(before["desktop"].get<std::string>(), "simulated");
    EXPECT_EQ(before["desktopReason"].get<std::string>(), "QV_DESKTOP=sim asks for it");
    EXPECT_EQ(before["hookReinstalls"].get<std::int64_t>(), 0);
    EXPECT_EQ(before["lastReinstallReason"].get<std::string>(), "");
    EXPECT_EQ(before["hookWatch"].get<bool>(), true);
    EXPECT_EQ(before["foregroundElevated"].get<bool>(), false);

    ASSERT_EQ(run.call("/api/record").status, 200);
    hooks->removeSilently(SimHooks::Kind::Mouse);
    hooks->physicalMove(5, 5);
    now = kStart + 500ms;
    ASSERT_TRUE(hooks->fireWatchTimer(input::kWatchdogTimer));
    hooks->physicalKey(0x41, false);
    run.fake.windows->setForegroundElevated(true);

    auto after = diagnostics();
    EXPECT_EQ(after["hookReinstalls"].get<std::int64_t>(), 1);
    EXPECT_EQ(after["lastReinstallReason"].get<std::string>(), "mouse-hook-silent");
    EXPECT_GT(after["lastReinstallAt"].get<std::int64_t>(), 1700000000000);
    EXPECT_GE(after["hookQueueHighWater"].get<std::int64_t>(), 1);
    EXPECT_EQ(after["hookQueueDropped"].get<std::int64_t>(), 0);
    EXPECT_EQ(after["foregroundElevated"].get<bool>(), true);

    // The status reply keeps exactly its members.
    auto status = json::parseWhole(run.call("/api/status", "", "GET").body);
    ASSERT_TRUE(status.ok());
    std::vector<std::string> keys;
    for (const auto& [key, value] : status->items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"autostart", "continuous", "count", "error", "installPath",
                                        "mode", "openTabs", "screen", "version"}));
    ASSERT_EQ(run.call("/api/stop").status, 200);
}

TEST_F(AgentHooksTest, ALockedSessionReachesTheUiThread) {
    const auto posted = run.loop->postedCount(agent::kMsgDesktopLocked);
    hooks->notice(platform::DesktopNotice::SessionLock);
    EXPECT_TRUE(run.loop->waitForPosts(agent::kMsgDesktopLocked, posted + 1));
    run.settle();
}

// Windows drops what we send to an elevated program without an error: the run goes on and
// lastError says why nothing happens, before the run and when the foreground changes.
TEST_F(AgentHooksTest, AnElevatedForegroundIsReportedWithoutStoppingTheRun) {
    struct Case {
        const char* name;
        std::optional<std::optional<std::uint32_t>> before;  // foreground at the start
        std::optional<std::optional<std::uint32_t>> during;  // after the first action
        bool warned;
    };
    const Case cases[] = {
        {"our own level throughout", platform::kIntegrityMedium, std::nullopt, false},
        {"elevated before the run", platform::kIntegrityHigh, std::nullopt, true},
        {"elevated window comes to the front", platform::kIntegrityMedium, platform::kIntegrityHigh,
         true},
        {"system process in front", platform::kIntegritySystem, std::nullopt, true},
        {"level cannot be read", std::optional<std::uint32_t>{}, std::nullopt, false},
    };
    platform::WindowHandle next = 0x600100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run.agent->markErr(base::Error("earlier"));
        run.fake.windows->foreignForeground(++next, *c.before);
        agent::ForegroundWatchedInput watched(*run.agent, *run.fake.platform.input);
        watched.look();
        EXPECT_TRUE(watched.send(platform::moveAction(1, 1)).ok());
        if (c.during) run.fake.windows->foreignForeground(++next, *c.during);
        EXPECT_TRUE(watched.send(platform::keyAction(0, false)).ok());
        EXPECT_EQ(run.lastError() == agent::kElevatedTarget, c.warned) << run.lastError();
    }

    // A whole run into an elevated window plays every action.
    run.fake.windows->setForegroundElevated(true);
    timeline::Event click;
    click.type = "click";
    click.x = 3;
    click.y = 4;
    click.button = "left";
    run.setEvents({click, click});
    const auto journalBefore = run.fake.input->journal().size();
    ASSERT_EQ(run.call("/api/play", R"({"repeat":1,"speed":1,"countdown":0})").status, 200);
    ASSERT_TRUE(run.playbacksEnded(1));
    EXPECT_EQ(run.lastError(), agent::kElevatedTarget);
    EXPECT_EQ(run.fake.input->journal().size() - journalBefore, 4u) << "two presses, two releases";
}

}  // namespace
