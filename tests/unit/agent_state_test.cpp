#include "agent_probe.h"
#include "agent/agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "data_files_support.h"
#include "fake_platform.h"

namespace {

using namespace std::chrono_literals;

class AgentStateTest : public ::testing::Test {
protected:
    testing_support::FakePlatform fake;
    data_testing::TempFolder data;
    agent::Agent agent{fake.platform};

    void SetUp() override {
        agent.setExePath(data / "QuorvantileAgent.exe");
        agent.uiTasks().attach(fake.uiThread);
    }
    int saves() { return data_testing::takeSaves(agent.paths().workspaceFile); }
};

TEST_F(AgentStateTest, StopAllWhileIdleSavesNothingAndStillPostsStopInput) {
    agent.stopAll(agent::StopReason::Api);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(fake.posts(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                {fake.uiThread, agent::kMsgStopInput}}));
}

TEST_F(AgentStateTest, StopAllEndsRecordingAndOverlayAndSavesTheirWork) {
    for (const auto mode : {agent::Mode::Recording, agent::Mode::Overlay}) {
        agent::AgentProbe(agent).setMode(mode);
        agent::AgentProbe(agent).setEvents({timeline::Event{"move", 1, 2}});
        agent.stopAll(agent::StopReason::Api);
        EXPECT_EQ(agent.mode(), agent::Mode::Idle);
        EXPECT_EQ(agent::AgentProbe(agent).events().size(), 1u) << agent::modeName(mode);
        EXPECT_EQ(saves(), 1) << agent::modeName(mode);
    }
}

TEST_F(AgentStateTest, StopAllDuringPlaybackCancelsButStaysBusyUntilTheTaskEnds) {
    bool cancelled = false;
    agent::AgentProbe(agent).setMode(agent::Mode::Playing);
    agent::AgentProbe(agent).setPlaybackActive(true);
    agent::AgentProbe(agent).setContinuous(true);
    agent::AgentProbe(agent).setCancelPlay([&] { cancelled = true; });
    agent.stopAll(agent::StopReason::Api);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(agent.mode(), agent::Mode::Idle);
    EXPECT_FALSE(agent::AgentProbe(agent).continuous());
    EXPECT_FALSE(agent::AgentProbe(agent).cancelPlaySet());
    EXPECT_FALSE(agent.isFree());  // the playback task has not wound down yet
    EXPECT_EQ(saves(), 0);
}

TEST_F(AgentStateTest, MarkErrAndCurrentError) {
    EXPECT_EQ(agent.currentError("녹화 시작 실패").text(), "녹화 시작 실패");
    agent.markErr(base::Status{});
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");
    agent.markErr(base::Error("F8 단축키 등록 실패: busy"));
    EXPECT_EQ(agent.currentError("녹화 시작 실패").text(), "F8 단축키 등록 실패: busy");
    EXPECT_EQ(agent::AgentProbe(agent).lastError(),
              "F8 단축키 등록 실패: busy");  // not cleared by reading
}

TEST_F(AgentStateTest, PostBeforeTheUiThreadExistsSendsNothing) {
    agent.uiTasks().attach(0);
    agent.post(agent::kMsgStopInput);
    EXPECT_TRUE(fake.posts().empty());
}

// The UI thread's half of the starts as a test plays it: what it was asked to do, and what it
// answers.
struct ScriptedStartSide final : agent::StartSide {
    std::vector<std::string> calls;
    base::Status answer;
    std::function<void()> duringSetUp;

    base::Status setUp(agent::Mode mode, std::uint64_t /*run*/) override {
        calls.push_back("setUp " + std::string(agent::modeName(mode)));
        if (duringSetUp) duringSetUp();
        return answer;
    }
    void tearDown(std::uint64_t /*run*/) override { calls.emplace_back("tearDown"); }
};

class StartTest : public AgentStateTest {
protected:
    void SetUp() override {
        AgentStateTest::SetUp();
        agent.attachStartSide(&side);
    }
    // The UI thread runs every task the moment it is posted.
    void answerAtOnce() {
        fake.onPost([&](const platform::Message& posted) {
            if (posted.message == agent::kMsgRunTask) agent.uiTasks().run(posted);
        });
    }
    std::vector<std::uint32_t> posted() const { return fake.postedMessages(); }
    static base::Status claimWhenFree(agent::Run::Claim& run, agent::WorkingMacro&) {
        if (!run.free()) return base::Error("Busy");
        return {};
    }

    ScriptedStartSide side;
};

TEST_F(StartTest, AnAskedTaskRunsOnTheUiThreadAndItsAnswerComesBack) {
    std::thread ui;
    std::thread::id uiThread;
    std::thread::id ranOn;
    fake.onPost([&](const platform::Message& posted) {
        ui = std::thread([&, posted] {
            uiThread = std::this_thread::get_id();
            agent.uiTasks().run(posted);
        });
    });
    const auto answer = agent.uiTasks().ask(
        [&] {
            ranOn = std::this_thread::get_id();
            return base::Status(base::Error("from the UI thread"));
        },
        10s);
    ui.join();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->error().text(), "from the UI thread");
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgRunTask}));
}

TEST_F(StartTest, ATaskWhoseCallerGaveUpNeverRunsAndATaskRunsOnlyOnce) {
    int runs = 0;
    const auto answer = agent.uiTasks().ask(
        [&] {
            ++runs;
            return base::Status();
        },
        10ms);
    EXPECT_FALSE(answer.has_value());
    // The UI thread gets to the message late, then a second time.
    const platform::Message late = fake.lastPost();
    agent.uiTasks().run(late);
    agent.uiTasks().run(late);
    EXPECT_EQ(runs, 0);
}

TEST_F(StartTest, TheModeIsEnteredOnlyOnceTheUiThreadHasSetUp) {
    side.duringSetUp = [&] {
        // Claimed, not yet entered: busy for other starts, and the status still says idle.
        EXPECT_EQ(agent.mode(), agent::Mode::Idle);
        EXPECT_FALSE(agent.isFree());
    };
    answerAtOnce();
    EXPECT_TRUE(agent.startAndAnswer(agent::kStartRecord, claimWhenFree).ok());
    EXPECT_EQ(agent.mode(), agent::Mode::Recording);
    EXPECT_EQ(side.calls, (std::vector<std::string>{"setUp recording"}));
}

TEST_F(StartTest, ARefusedClaimPostsNothing) {
    agent::AgentProbe(agent).setPlaybackActive(true);
    auto status = agent.startAndAnswer(agent::kStartOverlay, claimWhenFree);
    EXPECT_EQ(status.error().text(), "Busy");
    EXPECT_TRUE(fake.posts().empty());
    EXPECT_FALSE(agent::AgentProbe(agent).startInFlight());
}

TEST_F(StartTest, AStartWithoutAnAnswerInTimeFailsWithItsOwnTextAndStopsEverything) {
    struct Case {
        const agent::StartOperation* operation;
        std::string text;
    };
    const Case cases[] = {
        {&agent::kStartRecord, "Windows 녹화 준비 시간이 초과되었습니다"},
        {&agent::kStartOverlay, "좌표 배치 화면을 열지 못했습니다"},
        {&agent::kStartPlay, "긴급 중지 단축키를 준비하지 못했습니다"},
    };
    for (const auto& c : cases) {
        fake.queue->clearPosted();
        auto status = agent.startAndAnswer(
            *c.operation,
            [&](agent::Run::Claim& run, agent::WorkingMacro&) {
                if (c.operation->playback) run.beginPlayback([] {}, false);
                return base::Status{};
            },
            50ms);
        EXPECT_EQ(status.error().text(), c.text);
        EXPECT_EQ(agent.mode(), agent::Mode::Idle);
        EXPECT_FALSE(agent::AgentProbe(agent).playbackActive());
        EXPECT_TRUE(agent.isFree());
        // stopAll ran: the UI thread is told to tear down whatever it set up.
        EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgRunTask, agent::kMsgStopInput}));
        // The task the UI thread never got to stays undone when it finally gets there.
        agent.uiTasks().run(fake.lastPost());
    }
    EXPECT_TRUE(side.calls.empty());
}

TEST_F(StartTest, AStartStoppedWhileTheUiThreadSetsUpIsTornDownAndNeverEntersItsMode) {
    side.duringSetUp = [&] { agent.stopAll(agent::StopReason::Api); };
    answerAtOnce();
    const auto status = agent.startAndAnswer(agent::kStartRecord, claimWhenFree);
    EXPECT_EQ(status.error().text(), "녹화 시작 실패");
    EXPECT_EQ(agent.mode(), agent::Mode::Idle);
    EXPECT_TRUE(agent.isFree());
    EXPECT_EQ(side.calls, (std::vector<std::string>{"setUp recording", "tearDown"}));
}

TEST_F(StartTest, AFailedSetUpIsTheAnswerAndFreesTheAgent) {
    struct Case {
        const agent::StartOperation* operation;
        bool stopsEverything;  // a playback's failure also ends the run it claimed
    };
    const Case cases[] = {
        {&agent::kStartRecord, false}, {&agent::kStartOverlay, false}, {&agent::kStartPlay, true}};
    side.answer = base::Error("F8 단축키 등록 실패");
    answerAtOnce();
    for (const auto& c : cases) {
        fake.queue->clearPosted();
        auto status =
            agent.startAndAnswer(*c.operation, [&](agent::Run::Claim& run, agent::WorkingMacro&) {
                if (c.operation->playback) run.beginPlayback([] {}, false);
                return base::Status{};
            });
        const auto name = agent::modeName(c.operation->mode);
        EXPECT_EQ(status.error().text(), "F8 단축키 등록 실패") << name;
        EXPECT_EQ(agent.mode(), agent::Mode::Idle) << name;
        EXPECT_TRUE(agent.isFree()) << name;
        const std::vector<std::uint32_t> stopped{agent::kMsgRunTask, agent::kMsgStopInput};
        const std::vector<std::uint32_t> asked{agent::kMsgRunTask};
        EXPECT_EQ(posted(), c.stopsEverything ? stopped : asked) << name;
    }
}

TEST(AgentToken, SixtyFourLowerHexDigitsAndDifferentEachTime) {
    testing_support::FakePlatform fake;
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto token = agent::newToken(*fake.platform.system);
        ASSERT_TRUE(token.ok());
        ASSERT_EQ(token->size(), 64u);
        EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
        seen.insert(*token);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(AgentToken, BytesBecomeHexHighHalfFirst) {
    testing_support::FakePlatform fake;
    for (std::uint8_t i = 0; i < 32; ++i) fake.system->fixedRandom.push_back(i);
    auto token = agent::newToken(*fake.platform.system);
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(*token, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    fake.system->failRandom = true;
    EXPECT_FALSE(agent::newToken(*fake.platform.system).ok());
}

}  // namespace
