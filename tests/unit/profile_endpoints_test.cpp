#include "editor_request.h"
#include "agent_probe.h"
#include "api/profile_endpoints.h"

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "api/routes.h"
#include "data_files_support.h"
#include "storage/storage.h"

namespace {

using data_testing::exists;
using data_testing::TempFolder;
using timeline::Event;
using timeline::Timeline;

const std::string kToken(64, 'a');

Timeline scrolls(std::int64_t delta) {
    Event scroll;
    scroll.type = "scroll";
    scroll.x = 3;
    scroll.y = 4;
    scroll.delta = delta;
    scroll.delayMs = 10;
    return {scroll};
}

class ProfileEndpointsTest : public ::testing::Test {
protected:
    ProfileEndpointsTest() {
        platform_.system = std::make_unique<testing_support::TestSystem>();
        agent.setApiToken(kToken);
        agent.setExePath(installpaths::join(folder_ / "Quorvantile", "QuorvantileAgent.exe"));
    }

    http::Response call(std::string method, std::string path, std::string body = "{}",
                        std::string token = kToken) {
        http::Request request = testing_support::editorRequest(std::move(method), std::move(path),
                                                               std::move(body), token);
        http::Response response;
        router_.serve(request, response);
        return response;
    }

    void setMode(agent::Mode mode, bool playing = false) {
        agent::AgentProbe(agent).setMode(mode);
        agent::AgentProbe(agent).setPlaybackActive(playing);
    }

    TempFolder folder_;
    platform::Platform platform_;
    agent::Agent agent{platform_};
    api::Router router_{api::tokenGuard(agent), api::routeTable(agent, agent.tabs())};
};

TEST_F(ProfileEndpointsTest, ListIsEmptyWithoutAFolderAndGetOnly) {
    auto listed = call("GET", "/api/profiles", "");
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.body, "{\"profiles\":[]}\n");

    auto posted = call("POST", "/api/profiles");
    EXPECT_EQ(posted.status, 405);
    EXPECT_EQ(posted.body, "Method\n");
}

TEST_F(ProfileEndpointsTest, SaveStoresTheWorkingMacroWithItsSettings) {
    agent::AgentProbe(agent).setEvents(scrolls(-120));
    auto saved = call("POST", "/api/profiles/save",
                      R"({"Name":" 점심 ","settings":{"recordSpeed":1.5,"clickRepeat":2}})");
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body, "{\"ok\":true}\n");
    EXPECT_EQ(call("GET", "/api/profiles", "").body, "{\"profiles\":[\"점심\"]}\n");

    auto read = call("POST", "/api/profiles/read", R"({"name":"  점심"})");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body,
              "{\"events\":[{\"type\":\"scroll\",\"x\":3,\"y\":4,\"delta\":-120,\"delay_ms\":10}],"
              "\"name\":\"  점심\",\"settings\":{\"clickRepeat\":2,\"recordSpeed\":1.5},"
              "\"version\":3}\n");
}

TEST_F(ProfileEndpointsTest, RefusalsOfSave) {
    struct Case {
        const char* name;
        std::string body;
        std::string token;
        int status;
        std::string reply;
    };
    const Case cases[] = {
        {"no token", R"({"name":"x"})", "", 403, "Forbidden\n"},
        {"empty body", "", kToken, 400, "EOF\n"},
        {"settings of the wrong kind", R"({"name":"x","settings":[1]})", kToken, 400,
         "json: cannot unmarshal array into field \"settings\" of type map[string]float64\n"},
        {"a boolean setting", R"({"name":"x","settings":{"clickContinuous":true}})", kToken, 400,
         "json: cannot unmarshal bool into field \"settings\" of type float64\n"},
        {"bad name", R"({"name":"   "})", kToken, 400, "매크로 이름은 1~48자로 입력하세요\n"},
        {"bad setting", R"({"name":"x","settings":{"clickRepeat":0}})", kToken, 400,
         "지원하지 않는 매크로 실행 설정: clickRepeat\n"},
    };
    for (const auto& c : cases) {
        auto r = call("POST", "/api/profiles/save", c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.body, c.reply) << c.name;
    }
    EXPECT_FALSE(exists(agent.paths().profilesDir));
}

TEST_F(ProfileEndpointsTest, SaveWhileRecordingIsBusyAndWritesNothing) {
    setMode(agent::Mode::Recording);
    auto r = call("POST", "/api/profiles/save", R"({"name":"x"})");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body, "Busy\n");
    EXPECT_FALSE(exists(agent.paths().profilesDir));
}

TEST_F(ProfileEndpointsTest, ReadWorksDuringPlaybackButLoadIsBusy) {
    agent::AgentProbe(agent).setEvents(scrolls(240));
    ASSERT_EQ(call("POST", "/api/profiles/save", R"({"name":"p"})").status, 200);
    agent::AgentProbe(agent).setEvents(scrolls(360));
    setMode(agent::Mode::Idle, /*playing=*/true);

    auto read = call("POST", "/api/profiles/read", R"({"name":"p"})");
    EXPECT_EQ(read.status, 200);
    EXPECT_NE(read.body.find("\"delta\":240"), std::string::npos) << read.body;
    EXPECT_NE(read.body.find("\"settings\":null"), std::string::npos) << read.body;

    auto load = call("POST", "/api/profiles/load", R"({"name":"p"})");
    EXPECT_EQ(load.status, 409);
    EXPECT_EQ(load.body, "Busy\n");
    EXPECT_EQ(agent::AgentProbe(agent).events(), scrolls(360));
    EXPECT_FALSE(exists(agent.paths().workspaceFile));
}

TEST_F(ProfileEndpointsTest, LoadReplacesAndSavesTheWorkingMacro) {
    agent::AgentProbe(agent).setEvents(scrolls(480));
    ASSERT_EQ(
        call("POST", "/api/profiles/save", R"({"name":"l","settings":{"profileMode":1}})").status,
        200);
    agent::AgentProbe(agent).setEvents({});

    auto load = call("POST", "/api/profiles/load", R"({"name":"l"})");
    EXPECT_EQ(load.status, 200);
    EXPECT_EQ(load.body,
              "{\"events\":[{\"type\":\"scroll\",\"x\":3,\"y\":4,\"delta\":480,\"delay_ms\":10}],"
              "\"ok\":true,\"settings\":{\"profileMode\":1}}\n");
    EXPECT_EQ(agent::AgentProbe(agent).events(), scrolls(480));
    auto onDisk = storage::load(agent.paths().workspaceFile);
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(*onDisk, scrolls(480));
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");
}

TEST_F(ProfileEndpointsTest, UnknownNamesAndDeletes) {
    auto read = call("POST", "/api/profiles/read", R"({"name":"never"})");
    EXPECT_EQ(read.status, 400);
    EXPECT_TRUE(read.body.starts_with("저장된 작업을 복구할 수 없습니다: ")) << read.body;

    auto load = call("POST", "/api/profiles/load", R"({"name":"never"})");
    EXPECT_EQ(load.status, 400);
    EXPECT_TRUE(load.body.starts_with("저장된 작업을 복구할 수 없습니다: ")) << load.body;

    auto deleted = call("POST", "/api/profiles/delete", R"({"name":"never"})");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body, "{\"ok\":true}\n");

    ASSERT_EQ(call("POST", "/api/profiles/save", R"({"name":"gone"})").status, 200);
    EXPECT_EQ(call("POST", "/api/profiles/delete", R"({"name":"gone"})").status, 200);
    EXPECT_EQ(call("GET", "/api/profiles", "").body, "{\"profiles\":[]}\n");

    for (const char* path : {"/api/profiles/read", "/api/profiles/load", "/api/profiles/delete"}) {
        EXPECT_EQ(call("POST", path, R"({"name":"x"})", "wrong").status, 403) << path;
        EXPECT_EQ(call("GET", path, "").status, 403) << path;
        EXPECT_EQ(call("POST", path, "[").body, "unexpected EOF\n") << path;
    }
}

}  // namespace
