// What the UI thread does with each message it takes from its queue.
#include "agent/runner.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace {

TEST(AgentLoop, MessagesAreDispatchedByNumber) {
    testing_support::FakePlatform fake;
    agent::AgentProcess process(fake.platform);
    auto& agent = process.agent();
    agent.state.uiThreadId = 77;
    int saves = 0;
    agent.setWorkspacePersister([&] { ++saves; });

    // F8 while idle stops everything: nothing to save, the stop message still goes out.
    EXPECT_TRUE(process.handleMessage({0, agent::kWmHotkey, 1, 0}));
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(fake.queue->posts.size(), 1u);
    EXPECT_EQ(fake.queue->posts[0].second, agent::msgStopInput);

    // F8 during a recording keeps and saves what was recorded.
    agent.state.mode = "recording";
    EXPECT_TRUE(process.handleMessage({0, agent::kWmHotkey, 1, 0}));
    EXPECT_EQ(agent.state.mode, "idle");
    EXPECT_EQ(saves, 1);

    // Unknown hotkey ids and the agent's own messages addressed to a window change nothing.
    fake.queue->posts.clear();
    EXPECT_TRUE(process.handleMessage({0, agent::kWmHotkey, 9, 0}));
    EXPECT_TRUE(process.handleMessage({0x55, agent::msgStopInput, 0, 0}));
    EXPECT_TRUE(fake.queue->posts.empty());

    // Quit ends the loop whatever window the record names.
    EXPECT_FALSE(process.handleMessage({0, agent::msgQuit, 0, 0}));
    EXPECT_FALSE(process.handleMessage({0x55, agent::msgQuit, 0, 0}));
}

// Without randomness for its API token the agent must not serve anything: the run fails before
// the UI thread publishes its id or the server starts.
TEST(AgentStart, NoRandomnessForTheTokenIsAFatalError) {
    testing_support::FakePlatform fake;
    fake.system->failRandom = true;
    agent::AgentProcess process(fake.platform);
    const auto ran = process.run();
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().text(), "API token: no randomness");
    EXPECT_EQ(process.agent().state.apiToken, "");
    EXPECT_EQ(process.agent().state.uiThreadId, 0u);
    EXPECT_FALSE(process.requestQuit());
}

}  // namespace
