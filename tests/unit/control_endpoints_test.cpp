// The status, events, settings, language, stop and quit endpoints, driven through the API as a
// browser tab would, against the build's own backend with data in a scratch folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "editor_request.h"
#include "agent_probe.h"
#include "agent/agent.h"
#include "agentversion/versions.h"
#include "api/control_endpoints.h"
#include "api/routes.h"
#include "data_files_support.h"
#include "fake_platform.h"
#include "http/server.h"
#include "install/registration.h"
#include "installpaths/paths.h"
#include "platform/registry.h"

namespace {

using namespace std::chrono_literals;

// Waits up to `limit` for `condition`; true when it came about.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class ControlEndpointsTest : public ::testing::Test {
protected:
    data_testing::TempFolder folder;
    platform::Platform platform;
    testing_support::TestSystem* system = nullptr;
    platform::sim::SimMessageQueue* queue = nullptr;
    platform::sim::SimWindows* windows = nullptr;
    std::unique_ptr<agent::Agent> agent;
    std::unique_ptr<api::Api> api;
    const std::string token = std::string(64, 'c');

    void SetUp() override {
#ifndef _WIN32
        setenv("QV_SIM_REGISTRY", (folder / "registry.json").c_str(), 1);
#endif
        platform = platform::makeNativePlatform();
        auto testSystem = std::make_unique<testing_support::TestSystem>();
        system = testSystem.get();
        system->env["XDG_CONFIG_HOME"] = folder / "config";
        system->env["APPDATA"] = folder / "config";
        platform.system = std::move(testSystem);
        // This thread plays the UI thread.
        auto simQueue = std::make_unique<platform::sim::SimMessageQueue>();
        queue = simQueue.get();
        queue->createQueue();
        platform.messages = std::move(simQueue);
        auto simWindows = std::make_unique<platform::sim::SimWindows>();
        windows = simWindows.get();
        platform.windows = std::move(simWindows);

        agent = std::make_unique<agent::Agent>(platform);
        agent->setApiToken(token);
        agent->uiTasks().attach(queue->currentThreadId());
        agent->setExePath(installpaths::join(folder / "Quorvantile", "QuorvantileAgent.exe"));
        api = std::make_unique<api::Api>(api::makeAPI(*agent));
    }

    http::Response call(std::string method, std::string path, std::string body = "",
                        bool guarded = true) {
        http::Request request = testing_support::editorRequest(std::move(method), std::move(path),
                                                               std::move(body), token);
        // The read-only routes answer a request with none of the editor's headers.
        if (!guarded) request.headers = {};
        http::Response response;
        (*api)(request, response);
        return response;
    }

    std::string workspace() const {
        return data_testing::readText(installpaths::join(folder / "Quorvantile", "workspace.json"));
    }
};

TEST_F(ControlEndpointsTest, StatusReportsEveryKeyInByteOrder) {
    agent::AgentProbe(*agent).setLastError("단축키 실행 설정을 불러오지 못했어요: x");
    ASSERT_TRUE(agent->tabs().open("tab-aaaaaaaaaaaaaaaa", sessions::Clock::now()).ok());
    ASSERT_TRUE(agent->tabs().open("tab-bbbbbbbbbbbbbbbb", sessions::Clock::now()).ok());
    auto r = call("GET", "/api/status", "", false);
    ASSERT_EQ(r.status, 200);
    std::string installPath;  // Windows paths carry backslashes, escaped in JSON
    json::appendString(installPath, agent->exePath());
    const std::string prefix =
        "{\"autostart\":false,\"continuous\":false,\"count\":0,\"error\":\"단축키 실행 설정을 "
        "불러오지 못했어요: x\",\"installPath\":" +
        installPath + ",\"mode\":\"idle\",\"openTabs\":2,\"screen\":{\"height\":";
    EXPECT_EQ(r.body.substr(0, prefix.size()), prefix) << r.body;
    EXPECT_TRUE(
        r.body.ends_with(",\"version\":\"" + std::string(agentversion::kAgentVersion) + "\"}\n"))
        << r.body;
    EXPECT_EQ(call("POST", "/api/status").body, "Method\n");
}

// The server's connection faults are counted in the diagnostics reply, in a member of their own.
TEST_F(ControlEndpointsTest, DiagnosticsCountTheServersConnectionFaults) {
    auto r = call("GET", "/api/diagnostics", "", false);
    ASSERT_EQ(r.status, 200);
    auto parsed = json::parseWhole(r.body);
    ASSERT_TRUE(parsed.ok()) << r.body;
    const auto& server = (*parsed)["server"];
    ASSERT_TRUE(server.is_object()) << r.body;
    EXPECT_EQ(server.size(), 1u) << r.body;
    EXPECT_EQ(server["connectionFaults"].get<std::int64_t>(),
              static_cast<std::int64_t>(http::processConnectionFaults()));
}

TEST_F(ControlEndpointsTest, EventsReadValidateReplaceAndSave) {
    EXPECT_EQ(call("GET", "/api/events", "", false).body, "{\"events\":[]}\n");

    auto invalid = call("POST", "/api/events", R"({"events":[{"type":"click","x":1}]})");
    EXPECT_EQ(invalid.status, 400);
    EXPECT_EQ(invalid.body, "1: 클릭 버튼 오류\n");
    EXPECT_EQ(call("POST", "/api/events", "").body, "EOF\n");
    EXPECT_EQ(call("POST", "/api/events", R"({"events":[{"type":"move","x":1.5}]})").status, 400);

    const std::string valid = R"({"EVENTS":[{"type":"click","x":1,"y":2,"button":"left"}]})";
    auto ok = call("POST", "/api/events", valid);
    EXPECT_EQ(ok.body, "{\"ok\":true}\n");
    EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u);
    EXPECT_NE(workspace().find("\"button\": \"left\""), std::string::npos);
    EXPECT_EQ(call("GET", "/api/events", "", false).body,
              "{\"events\":[{\"type\":\"click\",\"x\":1,\"y\":2,\"button\":\"left\","
              "\"delay_ms\":0}]}\n");

    // Busy: invalid input is still a 400, valid input a 409 that changes nothing.
    agent::AgentProbe(*agent).setMode(agent::Mode::Recording);
    EXPECT_EQ(call("POST", "/api/events", R"({"events":[{"type":"nope"}]})").status, 400);
    auto busy = call("POST", "/api/events", R"({"events":[]})");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.body, "Busy\n");
    EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u);
    agent::AgentProbe(*agent).setMode(agent::Mode::Idle);

    EXPECT_EQ(call("POST", "/api/events", R"({"events":[]})").status, 200);
    EXPECT_TRUE(agent::AgentProbe(*agent).events().empty());
    EXPECT_NE(workspace().find("\"events\": []"), std::string::npos);

    EXPECT_EQ(call("POST", "/api/events", valid, false).body, "Forbidden\n");
}

TEST_F(ControlEndpointsTest, StartShortcutConfig) {
    EXPECT_EQ(call("GET", "/api/hotkeys/config").body, "Forbidden\n");
    auto bad = call("POST", "/api/hotkeys/config", R"({"mode":"click","repeat":0,"speed":1})");
    EXPECT_EQ(bad.body, "반복 횟수는 1~10000 사이여야 합니다\n");
    EXPECT_EQ(call("POST", "/api/hotkeys/config", R"({"repeat":"10"})").status, 400);

    const std::string config = R"({"mode":"record","repeat":5,"speed":2.5,"countdown":0})";
    agent::AgentProbe(*agent).setMode(agent::Mode::Recording);
    EXPECT_EQ(call("POST", "/api/hotkeys/config", config).body, "Busy\n");
    EXPECT_EQ(agent->startShortcut(), shortcuts::defaultConfig());
    EXPECT_FALSE(
        data_testing::exists(installpaths::join(folder / "Quorvantile", "shortcut-config.json")));
    agent::AgentProbe(*agent).setMode(agent::Mode::Idle);

    EXPECT_EQ(call("POST", "/api/hotkeys/config", config).body, "{\"ok\":true}\n");
    EXPECT_EQ(agent->startShortcut(), (shortcuts::Config{"record", 5, 2.5, 0, false}));
    EXPECT_EQ(
        data_testing::readText(installpaths::join(folder / "Quorvantile", "shortcut-config.json")),
        R"({"mode":"record","repeat":5,"speed":2.5,"countdown":0,"continuous":false})");
}

TEST_F(ControlEndpointsTest, StartShortcutPacingLivesInItsOwnFile) {
    const std::string data = folder / "Quorvantile";
    const std::string configFile = installpaths::join(data, "shortcut-config.json");
    const std::string pacingFile = installpaths::join(data, "shortcut-pacing.json");
    const std::string config = R"({"mode":"click","repeat":3,"speed":1,"countdown":0)";
    const std::string configBytes =
        R"({"mode":"click","repeat":3,"speed":1,"countdown":0,"continuous":false})";

    // An editor that knows nothing of pacing leaves the folder as it always was.
    ASSERT_EQ(call("POST", "/api/hotkeys/config", config + "}").status, 200);
    EXPECT_FALSE(data_testing::exists(pacingFile));

    struct Refused {
        const char* keys;
        const char* text;
    };
    for (const auto& r :
         {Refused{R"(,"jitter_ms":1001)", "일시 정지 흔들림은 0~1000ms 사이여야 합니다\n"},
          Refused{R"(,"jitter_px":-1)", "위치 흔들림은 0~50px 사이여야 합니다\n"}}) {
        const auto refused = call("POST", "/api/hotkeys/config", config + r.keys + "}");
        EXPECT_EQ(refused.status, 400) << r.keys;
        EXPECT_EQ(refused.body, r.text) << r.keys;
    }
    EXPECT_FALSE(data_testing::exists(pacingFile));

    ASSERT_EQ(
        call("POST", "/api/hotkeys/config", config + R"(,"jitter_ms":6,"jitter_px":4})").status,
        200);
    EXPECT_EQ(data_testing::readText(configFile), configBytes);
    EXPECT_EQ(data_testing::readText(pacingFile), R"({"jitter_ms":6,"jitter_px":4})");
    EXPECT_EQ(agent->startPacing(), (shortcuts::Pacing{6, 4}));

    // A fresh agent reads both back.
    agent::Agent fresh(platform);
    fresh.setExePath(installpaths::join(data, "QuorvantileAgent.exe"));
    fresh.loadDataFiles();
    EXPECT_EQ(fresh.startPacing(), (shortcuts::Pacing{6, 4}));
    EXPECT_EQ(fresh.startShortcut(), (shortcuts::Config{"click", 3, 1, 0, false}));

    // Back to exact replay: the file says so.
    ASSERT_EQ(call("POST", "/api/hotkeys/config", config + "}").status, 200);
    EXPECT_EQ(data_testing::readText(pacingFile), R"({"jitter_ms":0,"jitter_px":0})");
}

TEST_F(ControlEndpointsTest, LanguageReadChangeAndRepaint) {
    EXPECT_EQ(call("GET", "/api/language", "", false).body, "{\"lang\":\"ko\"}\n");
    for (const char* body : {R"({"lang":"EN"})", R"({"lang":"zh-cn"})", "", "{\"lang\":5}"}) {
        auto r = call("POST", "/api/language", body);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(r.body, "Invalid language\n") << body;
    }
    EXPECT_EQ(call("PUT", "/api/language").body, "Method\n");
    EXPECT_EQ(call("POST", "/api/language", R"({"lang":"ja"})", false).body, "Forbidden\n");

    // Nothing to repaint: only the reply.
    EXPECT_EQ(call("POST", "/api/language", R"({"lang":"en"})").body,
              "{\"lang\":\"en\",\"ok\":true}\n");
    EXPECT_TRUE(windows->invalidated().empty());

    agent->windowHandles().indicatorWindow = 0x1234;
    EXPECT_EQ(call("POST", "/api/language", R"({"lang":"zh-CN"})").status, 200);
    EXPECT_EQ(windows->invalidated(), (std::vector<std::uintptr_t>{0x1234}));
    EXPECT_EQ(agent->language(), "zh-CN");
    EXPECT_EQ(data_testing::readText(installpaths::join(
                  installpaths::join(folder / "config", "Quorvantile"), "language.json")),
              "{\"lang\":\"zh-CN\"}");
}

TEST_F(ControlEndpointsTest, AutostartSettingWritesAndRemovesTheRunValue) {
    EXPECT_EQ(call("POST", "/api/settings", "").body, "EOF\n");
    EXPECT_EQ(call("POST", "/api/settings", R"({"autostart":true})").body, "{\"ok\":true}\n");
    EXPECT_TRUE(agent::AgentProbe(*agent).autoStart());

    platform::Registry& registry = *platform.registry;
    platform::RegistryHandle handle = 0;
    ASSERT_EQ(registry.openKey(install::kRunKey, platform::kKeyRead, handle), 0);
    platform::RegistryKey key(registry, handle);
    std::vector<std::uint8_t> data(4096);
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    std::uint32_t type = 0;
    ASSERT_EQ(registry.queryValue(key.get(), install::kRunValue, &type, data.data(), &size), 0);
    EXPECT_EQ(platform::registryTextValue(std::span(data.data(), size)),
              "\"" + agent->exePath() + "\" --agent");

    for (int i = 0; i < 2; ++i) {  // switching off twice succeeds both times
        EXPECT_EQ(call("POST", "/api/settings", R"({"autostart":false})").body, "{\"ok\":true}\n");
    }
    EXPECT_FALSE(agent::AgentProbe(*agent).autoStart());
    size = static_cast<std::uint32_t>(data.size());
    EXPECT_EQ(registry.queryValue(key.get(), install::kRunValue, &type, data.data(), &size), 2);
}

// The agent learns at start whether autostart is on by asking the system's reg.exe, named by
// its path in the system folder.
TEST(AutoStartEnabled, ReadsRegQueryOutputAndTreatsEveryTroubleAsOff) {
    struct Case {
        const char* name;
        base::Result<platform::ProcessOutput> output;
        bool enabled;
    };
    const Case cases[] = {
        {"value listed",
         platform::ProcessOutput{0,
                                 "HKEY_CURRENT_USER\\...\\Run\r\n    QuorvantileAgent    REG_SZ    "
                                 "\"C:\\Q\\a.exe\" --agent\r\n"},
         true},
        {"value missing", platform::ProcessOutput{1, "ERROR: The system was unable to find"},
         false},
        {"exit 0 without the value", platform::ProcessOutput{0, "HKEY_CURRENT_USER\r\n"}, false},
        {"reg cannot start", base::Error("start reg: not found"), false},
    };
    for (const auto& c : cases) {
        testing_support::FakePlatform fake;
        fake.system->processOutput = c.output;
        EXPECT_EQ(install::autoStartEnabled(fake.platform), c.enabled) << c.name;
        const auto runs = fake.system->runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].program, fake.system->systemProgram("reg.exe"));
        EXPECT_EQ(runs[0].arguments,
                  (std::vector<std::string>{
                      "query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                      "QuorvantileAgent"}));
    }
    // Without a system folder nothing is searched for by name: autostart reads as off.
    testing_support::FakePlatform fake;
    fake.system->systemFolderPath.reset();
    fake.system->processOutput = platform::ProcessOutput{0, "QuorvantileAgent"};
    EXPECT_FALSE(install::autoStartEnabled(fake.platform));
    EXPECT_TRUE(fake.system->runs().empty());
}

TEST_F(ControlEndpointsTest, StopAnswersInEveryModeAndQuitPostsAfterTheReply) {
    EXPECT_EQ(call("POST", "/api/stop").body, "{\"ok\":true}\n");
    EXPECT_EQ(call("GET", "/api/stop").body, "Forbidden\n");

    std::atomic<bool> quitPosted{false};
    queue->observePosts([&](std::uint32_t, const platform::Message& posted) {
        if (posted.message == agent::kMsgQuit) quitPosted = true;
    });
    agent::AgentProbe(*agent).setMode(agent::Mode::Recording);
    auto r = call("POST", "/api/quit");
    EXPECT_EQ(r.body, "{\"ok\":true}\n");
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_FALSE(quitPosted);  // the reply comes first
    EXPECT_TRUE(eventually([&] { return quitPosted.load(); }));
}

// The value F7 uses and the value in the file are changed in one step: a request that waits for
// the file does not put its value in force before it may write it, so a concurrent one can never
// leave the file holding one value and memory another.
TEST_F(ControlEndpointsTest, AStartShortcutChangeWaitsForTheFileBeforeTakingEffect) {
    const std::string config = R"({"mode":"record","repeat":7,"speed":1,"countdown":1})";
    std::unique_lock held(agent::AgentProbe(*agent).shortcutChange());  // another save is under way
    std::thread request(
        [&] { EXPECT_EQ(call("POST", "/api/hotkeys/config", config).status, 200); });
    const bool changedEarly =
        eventually([&] { return agent->startShortcut() != shortcuts::defaultConfig(); }, 300ms);
    held.unlock();
    request.join();
    EXPECT_FALSE(changedEarly) << "the value took effect before its file could be written";
    EXPECT_EQ(agent->startShortcut(), (shortcuts::Config{"record", 7, 1, 1, false}));
}

TEST_F(ControlEndpointsTest, ConcurrentLanguageChangesLeaveTheFileWholeAndInForce) {
    const std::string file =
        installpaths::join(installpaths::join(folder / "config", "Quorvantile"), "language.json");
    for (int round = 0; round < 50; ++round) {
        std::vector<std::thread> writers;
        for (const char* lang : {"en", "zh-CN", "ja"}) {
            writers.emplace_back([&, lang] {
                const std::string body = std::string(R"({"lang":")") + lang + R"("})";
                EXPECT_EQ(call("POST", "/api/language", body).status, 200);
            });
        }
        for (auto& w : writers) w.join();
        EXPECT_EQ(data_testing::readText(file), "{\"lang\":\"" + agent->language() + "\"}")
            << "round " << round;
    }
}

// The delayed quit belongs to the agent: an agent that goes away first takes it along, and
// nothing is posted afterwards through an agent that no longer exists.
TEST_F(ControlEndpointsTest, APendingQuitEndsWithTheAgent) {
    std::atomic<int> quits{0};
    queue->observePosts([&](std::uint32_t, const platform::Message& posted) {
        if (posted.message == agent::kMsgQuit) ++quits;
    });
    EXPECT_EQ(call("POST", "/api/quit").body, "{\"ok\":true}\n");
    api.reset();
    agent.reset();
    EXPECT_FALSE(eventually([&] { return quits > 0; }, 400ms));
}

}  // namespace

// The working macro's revision: every change at the agent advances it, each reply that shows the
// macro names it, and a push from an older revision is refused while one without is not.
TEST_F(ControlEndpointsTest, APushFromAnOlderRevisionIsRefusedAndOneWithoutNoneIs) {
    const auto revisionOf = [](const http::Response& r) {
        return std::stoull(std::string(r.headers.get(api::kRevisionHeader)));
    };
    const auto read = call("GET", "/api/events", "", false);
    const std::uint64_t first = revisionOf(read);
    EXPECT_EQ(revisionOf(call("GET", "/api/status", "", false)), first);

    const std::string one = R"([{"type":"wait","ms":1000,"delay_ms":0}])";
    const std::string two = R"([{"type":"wait","ms":9000,"delay_ms":0}])";
    auto pushed = call("POST", "/api/events",
                       R"({"events":)" + one + R"(,"revision":)" + std::to_string(first) + "}");
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    EXPECT_EQ(pushed.body, "{\"ok\":true}\n");
    const std::uint64_t second = revisionOf(pushed);
    EXPECT_GT(second, first);
    EXPECT_EQ(revisionOf(call("GET", "/api/status", "", false)), second);

    // A second tab still at the first revision: refused, the macro unchanged, the reply naming
    // the revision it is at.
    auto stale = call("POST", "/api/events",
                      R"({"events":)" + two + R"(,"revision":)" + std::to_string(first) + "}");
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.body, "Stale\n");
    EXPECT_EQ(revisionOf(stale), second);
    EXPECT_EQ(agent::AgentProbe(*agent).events().front().ms, 1000);
    // A save from the older revision is refused the same way, and stores nothing.
    auto staleSave = call("POST", "/api/profiles/save",
                          R"({"name":"p","revision":)" + std::to_string(first) + "}");
    EXPECT_EQ(staleSave.status, 409);
    EXPECT_EQ(staleSave.body, "Stale\n");
    EXPECT_EQ(call("POST", "/api/profiles/save",
                   R"({"name":"p","revision":)" + std::to_string(second) + "}")
                  .status,
              200);

    // Malformed revisions are the decoder's 400, before anything changes.
    for (const char* bad : {R"("3")", "0", "-1", "1.5"}) {
        auto r =
            call("POST", "/api/events", R"({"events":[],"revision":)" + std::string(bad) + "}");
        EXPECT_EQ(r.status, 400) << bad << ": " << r.body;
    }
    EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u);

    // Without a revision a push replaces whatever is there, as it always has.
    auto blind = call("POST", "/api/events", R"({"events":)" + two + "}");
    ASSERT_EQ(blind.status, 200);
    const std::uint64_t third = revisionOf(blind);
    EXPECT_GT(third, second);
    EXPECT_EQ(agent::AgentProbe(*agent).events().front().ms, 9000);

    // A load and the overlay's edits advance it too; a busy refusal names the revision.
    auto load = call("POST", "/api/profiles/load", R"({"name":"p"})");
    ASSERT_EQ(load.status, 200) << load.body;
    const std::uint64_t fourth = revisionOf(load);
    EXPECT_GT(fourth, third);
    agent->editWorkingMacro([](timeline::Timeline& events) { events.front().ms = 2000; });
    const std::uint64_t fifth = revisionOf(call("GET", "/api/events", "", false));
    EXPECT_GT(fifth, fourth);
    agent::AgentProbe(*agent).setMode(agent::Mode::Overlay);
    auto busy =
        call("POST", "/api/events", R"({"events":[],"revision":)" + std::to_string(fifth) + "}");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.body, "Busy\n");
    EXPECT_EQ(revisionOf(busy), fifth);
    agent::AgentProbe(*agent).setMode(agent::Mode::Idle);
}

TEST(WorkingMacroRevision, ARecordingAdvancesItWithEveryKeptAction) {
    agent::WorkingMacro macro;
    const auto start = input::RecordClock::time_point{} + std::chrono::hours(1);
    std::uint64_t last = macro.revision();
    macro.beginRecording(start);
    EXPECT_GT(macro.revision(), last);
    last = macro.revision();
    timeline::Event down;
    down.type = "key_down";
    down.key = 65;
    macro.appendRecorded(down, start + 10ms);
    EXPECT_GT(macro.revision(), last);
    last = macro.revision();
    std::uint64_t copied = 0;
    EXPECT_EQ(macro.copyInSlices(&copied).size(), 1u);
    EXPECT_EQ(copied, last);
    // The held key's release at the end is a change of its own.
    macro.closeRecording();
    EXPECT_GT(macro.revision(), last);
    last = macro.revision();
    EXPECT_EQ(macro.size(), 2u);
    // Outside a recording nothing is added, and the revision stays.
    macro.appendRecorded(down, start + 20ms);
    EXPECT_EQ(macro.revision(), last);
    const auto [replaced, now] = macro.replaceAt(last - 1, {});
    EXPECT_FALSE(replaced);
    EXPECT_EQ(now, last);
    EXPECT_EQ(macro.size(), 2u);
}
