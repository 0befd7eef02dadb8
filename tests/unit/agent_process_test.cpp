// What the UI thread does with each message it takes from its queue, and the agent's start.
#include "agent_probe.h"
#include "app/agent_process.h"
#include "app/ui_thread.h"

#include <gtest/gtest.h>

#include <optional>

#include "data_files_support.h"
#include "fake_platform.h"
#include "installpaths/installpaths.h"
#include "sim_desktop.h"

namespace {

// The UI thread over neutral fakes of its queue and hotkeys, so that the same decisions are
// checked on Linux and against the Windows build; a data folder of its own makes saves of the
// working macro visible on disk.
class UiThreadTest : public ::testing::Test {
protected:
    UiThreadTest() {
        agent.emplace(fake.platform);
        agent->uiTasks().attach(fake.uiThread);
        agent->setExePath(data / "QuorvantileAgent.exe");
        ui.emplace(*agent, fake.platform);
    }

    std::vector<std::uint32_t> posted() const { return fake.postedMessages(); }
    int saves() { return data_testing::takeSaves(agent->paths().workspaceFile); }
    bool handle(std::uint32_t message, std::uintptr_t wParam = 0, std::uintptr_t window = 0) {
        return ui->handleMessage({window, message, wParam, 0});
    }

    data_testing::TempFolder data;
    testing_support::FakePlatform fake;
    std::optional<agent::Agent> agent;
    std::optional<app::UiThread> ui;
};

TEST_F(UiThreadTest, MessagesAreDispatchedByNumber) {
    // F8 while idle stops everything: nothing to save, the stop message still goes out.
    EXPECT_TRUE(handle(platform::kWmHotkey, 1));
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgStopInput}));

    // F8 during a recording keeps and saves what was recorded.
    agent::AgentProbe(*agent).setMode(agent::Mode::Recording);
    agent::AgentProbe(*agent).setEvents({timeline::Event{"move", 1, 2}});
    EXPECT_TRUE(handle(platform::kWmHotkey, 1));
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(saves(), 1);

    // So does F8 that arrives as Shift+F8 because the run holds Shift.
    agent::AgentProbe(*agent).setMode(agent::Mode::Recording);
    EXPECT_TRUE(handle(platform::kWmHotkey, input::kHotkeyStopWithModifiersBase + 4));
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(saves(), 1);

    // Unknown hotkey ids and the agent's own messages addressed to a window change nothing.
    const auto before = posted().size();
    EXPECT_TRUE(handle(platform::kWmHotkey, 9));
    EXPECT_TRUE(handle(platform::kWmHotkey, 32));
    EXPECT_TRUE(handle(agent::kMsgStopInput, 0, 0x55));
    EXPECT_EQ(posted().size(), before);

    // Quit ends the loop whatever window the record names.
    EXPECT_FALSE(handle(agent::kMsgQuit));
    EXPECT_FALSE(handle(agent::kMsgQuit, 0, 0x55));
}

TEST_F(UiThreadTest, ThreadMessageNumbersAreWmAppBased) {
    EXPECT_EQ(agent::kMsgRunTask, 32785u);
    EXPECT_EQ(agent::kMsgDisarmStartHotkey, 32792u);
}

TEST_F(UiThreadTest, F7FollowsTheSessionTableAsItIsWhenTheUiThreadLooks) {
    auto& tracker = agent->tabs();
    const auto now = tracker.now();

    // Opened and closed again before the UI thread got to the arm message.
    ASSERT_TRUE(tracker.open("tab-aaaaaaaaaa", now).ok());
    ASSERT_TRUE(tracker.close("tab-aaaaaaaaaa"));
    handle(agent::kMsgArmStartHotkey);
    handle(agent::kMsgDisarmStartHotkey);
    EXPECT_TRUE(fake.hotkeys->calls().empty());

    // A tab opens: F7 is armed.
    ASSERT_TRUE(tracker.open("tab-bbbbbbbbbb", now).ok());
    handle(agent::kMsgArmStartHotkey);
    EXPECT_TRUE(ui->startHotkeyArmed());

    // The last tab closes, but another opens before the disarm message is handled: F7 stays.
    ASSERT_TRUE(tracker.close("tab-bbbbbbbbbb"));
    ASSERT_TRUE(tracker.open("tab-cccccccccc", now).ok());
    handle(agent::kMsgDisarmStartHotkey);
    handle(agent::kMsgArmStartHotkey);
    EXPECT_TRUE(ui->startHotkeyArmed());

    ASSERT_TRUE(tracker.close("tab-cccccccccc"));
    handle(agent::kMsgDisarmStartHotkey);
    EXPECT_FALSE(ui->startHotkeyArmed());
    using Call = platform::sim::SimHotkeys::Call;
    EXPECT_EQ(fake.hotkeys->calls(),
              (std::vector<Call>{{true, fake.uiThread, 2, platform::kModNoRepeat, platform::kVkF7},
                                 {false, fake.uiThread, 2, 0, 0}}));
    EXPECT_EQ(agent::AgentProbe(*agent).lastError(), "");
}

TEST_F(UiThreadTest, AnF7HeldByAnotherProgramIsRecordedAsTheLastError) {
    ASSERT_TRUE(agent->tabs().open("tab-aaaaaaaaaa", agent->tabs().now()).ok());
    fake.hotkeys->holdInOtherProcess(0, platform::kVkF7);
    handle(agent::kMsgArmStartHotkey);
    EXPECT_FALSE(ui->startHotkeyArmed());
    EXPECT_EQ(agent::AgentProbe(*agent).lastError(),
              "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음): Hot key is already "
              "registered.");
}

TEST_F(UiThreadTest, ShutdownReleasesF7EndsTheOverlayAndSavesTheWorkingMacro) {
    ASSERT_TRUE(agent->tabs().open("tab-aaaaaaaaaa", agent->tabs().now()).ok());
    handle(agent::kMsgArmStartHotkey);
    ASSERT_TRUE(ui->startHotkeyArmed());
    agent::AgentProbe(*agent).setMode(agent::Mode::Overlay);
    agent::AgentProbe(*agent).setEvents({timeline::Event{"click", 3, 4, "left"}});

    ui->shutdown();
    EXPECT_FALSE(ui->startHotkeyArmed());
    EXPECT_TRUE(fake.hotkeys->registrations().empty());
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(saves(), 1);
}

#ifndef _WIN32

// An agent that runs for days posts and repaints without end; what the simulated desktop keeps
// of it for tests stays bounded.
TEST(SimMessageQueue, TheJournalDoesNotGrowWithoutBound) {
    testing_support::SimDesktop desktop;
    auto* queue = desktop.queue;
    platform::Message message;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(queue->postThreadMessage(desktop.thread, agent::kMsgRefreshIndicator, 0, 0));
        ASSERT_TRUE(queue->getMessage(message));
    }
    EXPECT_LE(queue->posted().size(), platform::sim::SimMessageQueue::kJournalLimit);
    EXPECT_EQ(queue->posted().back().second.message, agent::kMsgRefreshIndicator);
}

#endif

// Without randomness for its API token the agent must not serve anything: the run fails before
// the UI thread publishes its id or the server starts.
TEST(AgentStart, NoRandomnessForTheTokenIsAFatalError) {
    testing_support::FakePlatform fake;
    fake.system->failRandom = true;
    app::AgentProcess process(fake.platform);
    const auto ran = process.run();
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().text(), "API token: random source unavailable");
    EXPECT_EQ(process.agent().apiToken(), "");
    EXPECT_EQ(process.agent().uiTasks().thread(), 0u);
    EXPECT_FALSE(process.requestQuit());
}

// The single-instance guard is asked first, with the user's default data folder (not the folder
// of whichever installed agent runs): another agent of the user means a quiet end, a guard that
// cannot be set up a failure with its reason; neither gets as far as a token or a UI thread.
TEST(AgentStart, TheSingleInstanceGuardDecidesFirst) {
    struct Case {
        const char* name;
        base::Result<bool> answer;
        std::string failure;  // empty: the run ends without one
    };
    const Case cases[] = {
        {"another agent runs", false, ""},
        {"no lock to be had",
         base::Error("single-instance lock /x/y.lock: the file belongs to another account"),
         "single-instance lock /x/y.lock: the file belongs to another account"},
    };
    for (const auto& c : cases) {
        testing_support::FakePlatform fake;
        const bool windows = installpaths::kNativeStyle == installpaths::PathStyle::Windows;
        const std::string local = windows ? "C:\\Users\\u\\AppData\\Local" : "/home/u/.local";
        const std::string exe = windows ? "D:\\Tools\\Quorvantile\\QuorvantileAgent.exe"
                                        : "/opt/u/Quorvantile/QuorvantileAgent.exe";
        ASSERT_TRUE(installpaths::validInstalledExe(exe)) << exe;
        fake.system->env["LOCALAPPDATA"] = local;
        fake.system->exePath = exe;
        fake.system->singleInstance = c.answer;
        app::AgentProcess process(fake.platform);
        const auto ran = process.run();
        EXPECT_EQ(ran.ok(), c.failure.empty()) << c.name;
        if (!ran.ok()) EXPECT_EQ(ran.error().text(), c.failure) << c.name;
        EXPECT_EQ(fake.system->singleInstanceFolder, installpaths::join(local, "Quorvantile"))
            << c.name;
        EXPECT_EQ(process.agent().apiToken(), "") << c.name;
        EXPECT_EQ(process.agent().uiTasks().thread(), 0u) << c.name;
    }
}

}  // namespace
