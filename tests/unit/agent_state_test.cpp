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
        agent.state.uiThreadId = 77;
    }
    int saves() { return data_testing::takeSaves(agent.paths().workspaceFile); }
};

TEST_F(AgentStateTest, StopAllWhileIdleSavesNothingAndStillPostsStopInput) {
    agent.stopAll();
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(fake.queue->posts,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{77, agent::msgStopInput}}));
}

TEST_F(AgentStateTest, StopAllEndsRecordingAndOverlayAndSavesTheirWork) {
    for (const auto mode : {agent::Mode::Recording, agent::Mode::Overlay}) {
        agent.state.mode = mode;
        agent.state.events = {timeline::Event{"move", 1, 2}};
        agent.stopAll();
        EXPECT_EQ(agent.state.mode, agent::Mode::Idle);
        EXPECT_EQ(agent.state.events.size(), 1u) << agent::modeName(mode);
        EXPECT_EQ(saves(), 1) << agent::modeName(mode);
    }
}

TEST_F(AgentStateTest, StopAllDuringPlaybackCancelsButStaysBusyUntilTheTaskEnds) {
    bool cancelled = false;
    agent.state.mode = agent::Mode::Playing;
    agent.state.playbackActive = true;
    agent.state.continuous = true;
    agent.state.cancelPlay = [&] { cancelled = true; };
    agent.stopAll();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(agent.state.mode, agent::Mode::Idle);
    EXPECT_FALSE(agent.state.continuous);
    EXPECT_FALSE(agent.state.cancelPlay);
    EXPECT_FALSE(agent.state.isFree());  // the playback task has not wound down yet
    EXPECT_EQ(saves(), 0);
}

TEST_F(AgentStateTest, MarkErrAndCurrentError) {
    EXPECT_EQ(agent.currentError("녹화 시작 실패").text(), "녹화 시작 실패");
    agent.markErr(base::Status{});
    EXPECT_EQ(agent.state.lastError, "");
    agent.markErr(base::Error("F8 단축키 등록 실패: busy"));
    EXPECT_EQ(agent.currentError("녹화 시작 실패").text(), "F8 단축키 등록 실패: busy");
    EXPECT_EQ(agent.state.lastError, "F8 단축키 등록 실패: busy");  // not cleared by reading
}

TEST_F(AgentStateTest, PostBeforeTheUiThreadExistsSendsNothing) {
    agent.state.uiThreadId = 0;
    agent.post(agent::msgStopInput);
    EXPECT_TRUE(fake.queue->posts.empty());
}

TEST_F(AgentStateTest, AcknowledgeAnswersAStartAtMostOnce) {
    auto queue = std::make_shared<agent::ReplyQueue>();
    agent.state.recordAck = queue;
    agent.acknowledge(&agent::AgentState::recordAck, base::Error("first"));
    agent.acknowledge(&agent::AgentState::recordAck, base::Error("second"));
    EXPECT_EQ(agent.state.recordAck, nullptr);
    auto answer = queue->waitFor(0ms);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->error().text(), "first");
}

TEST_F(AgentStateTest, StartAndAnswerSucceedsWhenTheUiThreadAnswers) {
    fake.queue->onPost = [&](std::uint32_t message) {
        if (message == agent::msgStartRecording) {
            std::thread([&] { agent.acknowledge(&agent::AgentState::recordAck, {}); }).detach();
        }
    };
    auto status = agent.startAndAnswer(agent::kStartRecord, [](agent::AgentState& s) {
        if (!s.isFree()) return base::Status(base::Error("busy"));
        return base::Status{};
    });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(agent.state.mode, agent::Mode::Recording);
}

TEST_F(AgentStateTest, StartAndAnswerRefusesWithoutPostingWhenClaimFails) {
    agent.state.playbackActive = true;
    auto status = agent.startAndAnswer(agent::kStartOverlay, [](agent::AgentState& s) {
        if (!s.isFree()) return base::Status(base::Error("Busy"));
        return base::Status{};
    });
    EXPECT_EQ(status.error().text(), "Busy");
    EXPECT_TRUE(fake.queue->posts.empty());
    EXPECT_EQ(agent.state.overlayAck, nullptr);
}

TEST_F(AgentStateTest, StartAndAnswerTimesOutWithTheOperationsText) {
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
        fake.queue->posts.clear();
        auto status = agent.startAndAnswer(
            *c.operation,
            [&](agent::AgentState& s) {
                if (c.operation->playback) s.playbackActive = true;
                return base::Status{};
            },
            50ms);
        EXPECT_EQ(status.error().text(), c.text);
        EXPECT_EQ(agent.state.mode, agent::Mode::Idle);
        EXPECT_FALSE(agent.state.playbackActive);
        // stopAll ran: the UI thread is told to tear down whatever it set up.
        ASSERT_EQ(fake.queue->posts.size(), 2u);
        EXPECT_EQ(fake.queue->posts[1].second, agent::msgStopInput);
    }
}

TEST_F(AgentStateTest, PlaybackErrorAnswerStopsAndClearsPlaybackActive) {
    fake.queue->onPost = [&](std::uint32_t message) {
        if (message == agent::msgShowIndicator) {
            agent.acknowledge(&agent::AgentState::indicatorAck, base::Error("F8 단축키 등록 실패"));
        }
    };
    auto status = agent.startAndAnswer(agent::kStartPlay, [](agent::AgentState& s) {
        s.playbackActive = true;
        return base::Status{};
    });
    EXPECT_EQ(status.error().text(), "F8 단축키 등록 실패");
    EXPECT_EQ(agent.state.mode, agent::Mode::Idle);
    EXPECT_FALSE(agent.state.playbackActive);
}

TEST_F(AgentStateTest, LateAnswerAfterTimeoutDoesNotBlockTheAnsweringThread) {
    auto status = agent.startAndAnswer(
        agent::kStartRecord, [](agent::AgentState&) { return base::Status{}; }, 10ms);
    ASSERT_FALSE(status.ok());
    // The UI thread answers late, twice: the first answer lands in the abandoned queue without
    // waiting for a reader, the second finds the slot empty.
    agent.acknowledge(&agent::AgentState::recordAck, {});
    EXPECT_EQ(agent.state.recordAck, nullptr);
    agent.acknowledge(&agent::AgentState::recordAck, {});
    EXPECT_EQ(agent.state.recordAck, nullptr);
}

TEST(AgentToken, SixtyFourLowerHexDigitsAndDifferentEachTime) {
    testing_support::FakePlatform fake;
    fake.system->realRandom = true;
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
    auto token = agent::newToken(*fake.platform.system);
    ASSERT_TRUE(token.ok());
    // The fake source yields 0x00, 0x01, ... 0x1f.
    EXPECT_EQ(*token, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    fake.system->failRandom = true;
    EXPECT_FALSE(agent::newToken(*fake.platform.system).ok());
}

}  // namespace
