#include "editor_request.h"
#include "agent_probe.h"
#include "api/session_endpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/agent.h"
#include "api/routes.h"
#include "data_files_support.h"
#include "fake_platform.h"
#include "sessions/tracker.h"

namespace {

using namespace std::chrono_literals;

const std::string kToken(64, 'a');

class SessionEndpointsTest : public ::testing::Test {
protected:
    testing_support::FakePlatform fake;
    agent::Agent agent{fake.platform};
    sessions::TimePoint now{};
    sessions::Tracker tracker{[this] { return now; }};
    data_testing::TempFolder data;
    api::Router router{api::tokenGuard(agent), api::routeTable(agent, tracker)};

    void SetUp() override {
        agent.setApiToken(kToken);
        agent.uiTasks().attach(fake.uiThread);
        agent.setExePath(data / "QuorvantileAgent.exe");
    }
    int saves() { return data_testing::takeSaves(agent.paths().workspaceFile); }

    http::Response call(std::string_view action, std::string body, std::string token = kToken,
                        std::string method = "POST") {
        const http::Request request = testing_support::editorRequest(
            std::move(method), "/api/session/" + std::string(action), std::move(body), token);
        http::Response response;
        router.serve(request, response);
        return response;
    }

    http::Response session(std::string_view action, std::string_view id) {
        return call(action, R"({"id":")" + std::string(id) + R"("})");
    }

    std::vector<std::uint32_t> posted() const {
        std::vector<std::uint32_t> messages;
        for (auto [thread, message] : fake.posts()) {
            EXPECT_EQ(thread, fake.uiThread);
            messages.push_back(message);
        }
        return messages;
    }
};

void expectOk(const http::Response& r, const std::string& context = "") {
    EXPECT_EQ(r.status, 200) << context;
    EXPECT_EQ(r.body, "{\"ok\":true}\n") << context;
    EXPECT_EQ(r.headers.get("Content-Type"), "application/json; charset=utf-8") << context;
}

void expectRefusal(const http::Response& r, int status, const std::string& text,
                   const std::string& context = "") {
    EXPECT_EQ(r.status, status) << context;
    EXPECT_EQ(r.body, text + "\n") << context;
}

TEST_F(SessionEndpointsTest, GuardComesFirst) {
    for (const char* action : {"open", "ping", "close"}) {
        expectRefusal(call(action, R"({"id":"tab-000000000001"})", "wrong"), 403, "Forbidden",
                      action);
        expectRefusal(call(action, R"({"id":"tab-000000000001"})", kToken, "GET"), 403, "Forbidden",
                      action);
    }
    EXPECT_EQ(tracker.count(), 0u);
    EXPECT_TRUE(posted().empty());
}

TEST_F(SessionEndpointsTest, UnreadableBodiesAndBadIdsAreInvalidSessions) {
    const std::string bodies[] = {
        "",
        "{",
        "[]",
        "null",
        "{}",
        R"({"id":5})",
        R"({"id":"tab-0000000"})",                     // 11 bytes
        R"({"id":")" + std::string(101, 'a') + "\"}",  // 101 bytes
        R"({"id":"------------"})",
        R"({"id":"tab.000000001"})",
        R"({"id":"tab-00000000한"})",
    };
    for (const char* action : {"open", "ping", "close"}) {
        for (const auto& body : bodies) {
            expectRefusal(call(action, body), 400, "Invalid session",
                          std::string(action) + " " + body);
        }
    }
    EXPECT_EQ(tracker.count(), 0u);
    EXPECT_TRUE(posted().empty());
}

TEST_F(SessionEndpointsTest, OpenAsksTheUiThreadToArmF7) {
    expectOk(session("open", "____________"));
    expectOk(call("open", R"({"ID":"tab-000000000002","other":1} trailing)"));
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_EQ(posted(),
              (std::vector<std::uint32_t>{agent::kMsgArmStartHotkey, agent::kMsgArmStartHotkey}));
}

TEST_F(SessionEndpointsTest, PingOfAnUnknownSessionIsRefused) {
    expectRefusal(session("ping", "tab-000000000001"), 409, "Unknown session");
    expectOk(session("open", "tab-000000000001"));
    expectOk(session("ping", "tab-000000000001"));
    EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgArmStartHotkey}));
}

TEST_F(SessionEndpointsTest, ClosingTheLastTabStopsEverythingAndDisarmsF7) {
    expectOk(session("open", "tab-000000000001"));
    expectOk(session("open", "tab-000000000002"));
    agent::AgentProbe(agent).setMode(agent::Mode::Recording);
    agent::AgentProbe(agent).setEvents({timeline::Event{"click", 10, 20, "left"}});

    expectOk(session("close", "tab-000000000001"));
    EXPECT_EQ(agent.mode(), agent::Mode::Recording);  // another tab is still open
    EXPECT_EQ(saves(), 0);

    expectOk(session("close", "tab-000000000002"));
    EXPECT_EQ(agent.mode(), agent::Mode::Idle);
    EXPECT_EQ(agent::AgentProbe(agent).events().size(), 1u);
    EXPECT_EQ(saves(), 1);  // the recording survives

    expectOk(session("close", "tab-000000000002"));  // twice: nothing more happens
    expectOk(session("close", "tab-000000000009"));  // never open: likewise
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(posted(),
              (std::vector<std::uint32_t>{agent::kMsgArmStartHotkey, agent::kMsgArmStartHotkey,
                                          agent::kMsgStopInput, agent::kMsgDisarmStartHotkey}));
}

TEST_F(SessionEndpointsTest, ExpiryOnAnEmptyTableStopsNothing) {
    now += 1h;
    api::expireSessions(agent, tracker);
    EXPECT_TRUE(posted().empty());
}

// The expiry task looks every 10 s, at a phase that has nothing to do with the tab's last ping;
// whatever the phase, a silent tab goes between 120 and 130 s after that ping.
TEST_F(SessionEndpointsTest, ASilentTabIsDroppedBetween120And130Seconds) {
    for (const auto phase : {0ms, 1ms, 3500ms, 9999ms}) {
        fake.queue->clearPosted();
        (void)saves();
        now = sessions::TimePoint{} + 1h;
        expectOk(session("open", "tab-000000000001"));
        now += 30s;
        expectOk(session("ping", "tab-000000000001"));
        const auto lastPing = now;
        agent::AgentProbe(agent).setMode(agent::Mode::Recording);

        now += phase;
        while (tracker.count() > 0) {
            api::expireSessions(agent, tracker);
            if (tracker.count() > 0) now += sessions::kExpiryInterval;
        }
        const auto silence = now - lastPing;
        EXPECT_GT(silence, 120s) << phase.count();
        EXPECT_LE(silence, 130s) << phase.count();
        EXPECT_EQ(agent.mode(), agent::Mode::Idle) << phase.count();
        EXPECT_EQ(saves(), 1) << phase.count();
        EXPECT_EQ(posted(),
                  (std::vector<std::uint32_t>{agent::kMsgArmStartHotkey, agent::kMsgStopInput,
                                              agent::kMsgDisarmStartHotkey}))
            << phase.count();
    }
}

}  // namespace
