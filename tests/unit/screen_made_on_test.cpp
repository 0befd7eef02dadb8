// The screen a macro was made on: its side files beside the workspace and each saved macro,
// their carry-over to a new install folder, the API that shows and changes it, and the
// simulated desk of monitors the end-to-end tests set up.
#include "agent_probe.h"
#include "storage/screen_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "agent/agent.h"
#include "api/routes.h"
#include "data_files_support.h"
#include "editor_request.h"
#include "fake_platform.h"
#include "install/migrate.h"
#include "platform/sim/sim_input.h"
#include "profiles/profiles.h"
#include "storage/storage.h"

namespace {

using data_testing::exists;
using data_testing::namesStartingWith;
using data_testing::readText;
using data_testing::TempFolder;
using data_testing::writeText;
using platform::ScreenRect;
using storage::MadeOnScreen;

const std::string kToken(64, 'b');

const MadeOnScreen kDocked{{-1280, 0, 3200, 1080}, {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}}};
const MadeOnScreen kLaptop{{0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}};

TEST(ScreenFile, RoundTripsAndNamesItsFileBesideTheDataFile) {
    for (const auto& madeOn : {kDocked, kLaptop, MadeOnScreen{{0, 0, 800, 600}, {}}}) {
        auto decoded = storage::decodeScreenFile(storage::encodeScreenFile(madeOn));
        ASSERT_TRUE(decoded) << decoded.error().text();
        EXPECT_EQ(*decoded, madeOn);
    }
    EXPECT_EQ(storage::encodeScreenFile(kLaptop),
              "{\n  \"version\": 1,\n  \"screen\": {\n    \"left\": 0,\n    \"top\": 0,\n"
              "    \"width\": 1920,\n    \"height\": 1080\n  },\n  \"monitors\": [\n    {\n"
              "      \"left\": 0,\n      \"top\": 0,\n      \"width\": 1920,\n"
              "      \"height\": 1080\n    }\n  ]\n}");
    EXPECT_EQ(storage::screenFileFor("/d/workspace.json"), "/d/workspace.screen.json");
    EXPECT_EQ(storage::screenFileFor("/d/profiles/ab.json"), "/d/profiles/ab.screen.json");
}

TEST(ScreenFile, RefusesWhatItDidNotWrite) {
    const char* const bad[] = {
        "",
        "[]",
        R"({"version":2,"screen":{"left":0,"top":0,"width":10,"height":10}})",
        R"({"screen":{"left":0,"top":0,"width":10,"height":10}})",
        R"({"version":1})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":0,"height":10}})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":10,"height":-1}})",
        R"({"version":1,"screen":{"left":200001,"top":0,"width":10,"height":10}})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":"10","height":10}})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":10,"height":10},"monitors":{}})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":10,"height":10},"monitors":[1]})",
        R"({"version":1,"screen":{"left":0,"top":0,"width":1e12,"height":10}})",
    };
    for (const char* bytes : bad) EXPECT_FALSE(storage::decodeScreenFile(bytes)) << bytes;
    std::string many = R"({"version":1,"screen":{"left":0,"top":0,"width":10,"height":10},)"
                       R"("monitors":[)";
    for (std::size_t i = 0; i <= storage::kMaxMonitors; ++i) {
        many += std::string(i ? "," : "") + R"({"left":0,"top":0,"width":10,"height":10})";
    }
    EXPECT_FALSE(storage::decodeScreenFile(many + "]}"));
}

TEST(ScreenFile, SavesDurablyFallsBackToTheBackupAndRemovesWhenThereIsNothing) {
    TempFolder folder;
    const std::string path = folder / "workspace.screen.json";
    auto missing = storage::loadScreenFile(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, std::nullopt);

    ASSERT_TRUE(storage::saveScreenFile(path, kDocked));
    ASSERT_TRUE(storage::saveScreenFile(path, kLaptop));
    EXPECT_EQ(readText(path + ".bak"), storage::encodeScreenFile(kDocked));
    // A damaged file: the previous version is read instead.
    writeText(path, "{\"version\":1,");
    auto fallen = storage::loadScreenFile(path);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(*fallen, kDocked);

    EXPECT_FALSE(storage::saveScreenFile(path, MadeOnScreen{{0, 0, 0, 0}, {}}));
    ASSERT_TRUE(storage::saveScreenFile(path, std::nullopt));
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(path + ".bak"));
    EXPECT_TRUE(namesStartingWith(folder.str(), "").empty());
}

TEST(ScreenFile, ASavedMacroKeepsItsScreenBesideItsUnchangedFile) {
    TempFolder folder;
    testing_support::TestSystem system;
    const std::string profiles = folder / "profiles";
    const timeline::Timeline events{timeline::Event{"click", 1800, 1000, "left"}};
    ASSERT_TRUE(profiles::saveWithSettings(system, profiles, "점심", events, std::nullopt));
    const std::string file = *profiles::filename(system, profiles, "점심");
    const std::string plain = readText(file);

    ASSERT_TRUE(profiles::saveScreen(system, profiles, " 점심 ", kLaptop));
    EXPECT_EQ(readText(file), plain);
    const std::string side = *profiles::screenFilename(system, profiles, "점심");
    EXPECT_EQ(side, storage::screenFileFor(file));
    EXPECT_EQ(readText(side), storage::encodeScreenFile(kLaptop));
    EXPECT_EQ(profiles::loadScreen(system, profiles, "점심"), kLaptop);
    // The list names the macro once; its side file is no macro of its own.
    EXPECT_EQ(*profiles::list(system, profiles), std::vector<std::string>{"점심"});

    ASSERT_TRUE(profiles::saveScreen(system, profiles, "점심", std::nullopt));
    EXPECT_FALSE(exists(side));
    ASSERT_TRUE(profiles::saveScreen(system, profiles, "점심", kDocked));
    ASSERT_TRUE(profiles::deleteProfile(system, profiles, "점심"));
    EXPECT_TRUE(namesStartingWith(profiles, "").empty());
    EXPECT_EQ(profiles::loadScreen(system, profiles, "점심"), std::nullopt);
}

TEST(ScreenFile, TheCarryOverBringsTheSideFilesAlong) {
    TempFolder from;
    TempFolder to;
    testing_support::TestSystem system;
    writeText(from / "workspace.json", "w");
    writeText(from / "workspace.screen.json", "ws");
    const std::string hash(64, 'c');
    writeText(installpaths::join(from / "profiles", hash + ".json"), "p");
    writeText(installpaths::join(from / "profiles", hash + ".screen.json"), "ps");
    ASSERT_TRUE(install::migrateWorkspace(system, from.str(), to.str()));
    EXPECT_EQ(readText(to / "workspace.screen.json"), "ws");
    EXPECT_EQ(readText(installpaths::join(to / "profiles", hash + ".screen.json")), "ps");
    EXPECT_EQ(readText(installpaths::join(to / "profiles", hash + ".json")), "p");
}

TEST(SimMonitors, ADeskOfMonitorsFromTheEnvironmentsText) {
    struct Case {
        const char* text;
        std::optional<std::vector<ScreenRect>> monitors;
    };
    const Case cases[] = {
        {"0,0,2560,1440", std::vector<ScreenRect>{{0, 0, 2560, 1440}}},
        {"0,0,1920,1080;-1280,0,1280,1024",
         std::vector<ScreenRect>{{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}}},
        {"", std::nullopt},
        {"0,0,1920", std::nullopt},
        {"0,0,1920,1080,5", std::nullopt},
        {"0,0,0,1080", std::nullopt},
        {"0,0,19x0,1080", std::nullopt},
        {"0,0,1920,1080;", std::nullopt},
        {"0,0,1920,-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::sim::parseMonitorList(c.text), c.monitors) << c.text;

    platform::sim::SimInput input;
    EXPECT_EQ(input.monitors(), std::vector<ScreenRect>{input.virtualScreen()});
    input.setMonitors(kDocked.monitors);
    EXPECT_EQ(input.virtualScreen(), kDocked.screen);
    EXPECT_EQ(input.monitors(), kDocked.monitors);
    input.setVirtualScreen({0, 0, 2560, 1440});
    EXPECT_EQ(input.monitors(), (std::vector<ScreenRect>{{0, 0, 2560, 1440}}));
}

class ScreenApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        agent.setApiToken(kToken);
        agent.setExePath(data / "QuorvantileAgent.exe");
        agent.uiTasks().attach(fake.uiThread);
    }

    http::Response call(std::string method, std::string path, std::string body = "{}") {
        http::Request request = testing_support::editorRequest(std::move(method), std::move(path),
                                                               std::move(body), kToken);
        http::Response response;
        router.serve(request, response);
        return response;
    }
    std::string sideFile() const { return storage::screenFileFor(agent.paths().workspaceFile); }
    static std::string record(const MadeOnScreen& madeOn) {
        json::Writer w;
        storage::writeMadeOn(w, madeOn);
        return w.take();
    }

    testing_support::FakePlatform fake;
    TempFolder data;
    agent::Agent agent{fake.platform};
    api::Router router{api::tokenGuard(agent), api::routeTable(agent, agent.tabs())};
};

TEST_F(ScreenApiTest, ARecordingOrOverlayEndKeepsTheScreenItWasMadeOn) {
    fake.input->setMonitors(kLaptop.monitors);
    // The overlay's windows go on every stop; with no overlay open nothing was made anywhere.
    agent.overlayClosed();
    EXPECT_EQ(agent.workingMacroScreen(), std::nullopt);
    EXPECT_FALSE(exists(sideFile()));
    agent::AgentProbe(agent).setMode(agent::Mode::Overlay);
    agent.overlayClosed();
    EXPECT_EQ(agent.workingMacroScreen(), kLaptop);
    for (const auto mode : {agent::Mode::Recording, agent::Mode::Overlay}) {
        ASSERT_TRUE(storage::saveScreenFile(sideFile(), std::nullopt));
        agent::AgentProbe(agent).setMode(mode);
        agent.stopAll(agent::StopReason::Api);
        EXPECT_EQ(agent.workingMacroScreen(), kLaptop) << agent::modeName(mode);
        EXPECT_EQ(readText(sideFile()), storage::encodeScreenFile(kLaptop));
        // workspace.json is the workspace's own record, with nothing of the screen in it.
        EXPECT_EQ(readText(agent.paths().workspaceFile),
                  *storage::encode(agent::AgentProbe(agent).events()));
    }
    // A new recording forgets it until it ends.
    agent::AgentProbe(agent).beginRecording(agent.recordingNow());
    EXPECT_EQ(agent.workingMacroScreen(), std::nullopt);
    fake.input->setMonitors(kDocked.monitors);
    agent.stopAll(agent::StopReason::Api);
    EXPECT_EQ(agent.workingMacroScreen(), kDocked);

    // The next start reads it back with the workspace.
    agent::Agent restarted{fake.platform};
    restarted.setExePath(agent.exePath());
    restarted.loadDataFiles();
    EXPECT_EQ(restarted.workingMacroScreen(), kDocked);
}

TEST_F(ScreenApiTest, GetComparesAndPostChangesOnlyTheSideFile) {
    fake.input->setVirtualScreen({0, 0, 2560, 1440});
    auto none = call("GET", "/api/screen", "");
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.body, "{\"current\":" + record({{0, 0, 2560, 1440}, {{0, 0, 2560, 1440}}}) +
                             ",\"made_on\":null}\n");

    agent::AgentProbe(agent).setEvents({timeline::Event{"click", 1800, 1000, "left"}});
    agent.persistActive();
    const std::string workspace = readText(agent.paths().workspaceFile);
    EXPECT_FALSE(exists(sideFile()));

    auto set = call("POST", "/api/screen", "{\"made_on\":" + record(kLaptop) + "}");
    EXPECT_EQ(set.status, 200) << set.body;
    EXPECT_NE(set.body.find("\"made_on\":" + record(kLaptop)), std::string::npos) << set.body;
    EXPECT_EQ(readText(sideFile()), storage::encodeScreenFile(kLaptop));
    EXPECT_EQ(readText(agent.paths().workspaceFile), workspace);
    EXPECT_FALSE(exists(agent.paths().workspaceFile + ".bak"));

    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    const Case refusals[] = {
        {"no made_on", "{}", 400},
        {"not an object", "[]", 400},
        {"a screen of no size", R"({"made_on":{"screen":{"width":0,"height":5}}})", 400},
        {"no screen", R"({"made_on":{"monitors":[]}})", 400},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(call("POST", "/api/screen", c.body).status, c.status) << c.name;
    }
    agent::AgentProbe(agent).setMode(agent::Mode::Recording);
    EXPECT_EQ(call("POST", "/api/screen", R"({"made_on":null})").status, 409);
    agent::AgentProbe(agent).setMode(agent::Mode::Idle);
    EXPECT_EQ(agent.workingMacroScreen(), kLaptop);

    EXPECT_EQ(call("POST", "/api/screen", R"({"made_on":null})").status, 200);
    EXPECT_EQ(agent.workingMacroScreen(), std::nullopt);
    EXPECT_FALSE(exists(sideFile()));
}

TEST_F(ScreenApiTest, ASavedMacroCarriesItsScreenThroughSaveLoadAndExport) {
    agent::AgentProbe(agent).setEvents({timeline::Event{"click", 1800, 1000, "left"}});
    ASSERT_EQ(call("POST", "/api/screen", "{\"made_on\":" + record(kLaptop) + "}").status, 200);
    ASSERT_EQ(call("POST", "/api/profiles/save", R"({"name":"m"})").status, 200);
    // Without a screen: no side file beside the other one.
    ASSERT_EQ(call("POST", "/api/screen", R"({"made_on":null})").status, 200);
    ASSERT_EQ(call("POST", "/api/profiles/save", R"({"name":"plain"})").status, 200);

    const auto exported = [&](const char* name) {
        return call("POST", "/api/screen/profile", std::string(R"({"name":")") + name + "\"}");
    };
    EXPECT_EQ(exported("m").body, "{\"made_on\":" + record(kLaptop) + "}\n");
    EXPECT_EQ(exported("plain").body, "{\"made_on\":null}\n");
    EXPECT_EQ(exported("never").body, "{\"made_on\":null}\n");
    EXPECT_EQ(exported("  ").status, 400);

    ASSERT_EQ(call("POST", "/api/profiles/load", R"({"name":"m"})").status, 200);
    EXPECT_EQ(agent.workingMacroScreen(), kLaptop);
    EXPECT_EQ(readText(sideFile()), storage::encodeScreenFile(kLaptop));
    ASSERT_EQ(call("POST", "/api/profiles/load", R"({"name":"plain"})").status, 200);
    EXPECT_EQ(agent.workingMacroScreen(), std::nullopt);
    EXPECT_FALSE(exists(sideFile()));

    // Two macro files and one side file: the saved macros' own files are as they always were.
    auto names = namesStartingWith(agent.paths().profilesDir, "");
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    const std::string plainFile =
        *profiles::filename(*fake.platform.system, agent.paths().profilesDir, "plain");
    const std::string madeFile =
        *profiles::filename(*fake.platform.system, agent.paths().profilesDir, "m");
    TempFolder elsewhere;
    const timeline::Timeline events{timeline::Event{"click", 1800, 1000, "left"}};
    ASSERT_TRUE(profiles::saveWithSettings(*fake.platform.system, elsewhere.str(), "m", events,
                                           std::nullopt));
    EXPECT_EQ(readText(madeFile),
              readText(*profiles::filename(*fake.platform.system, elsewhere.str(), "m")));
    EXPECT_TRUE(exists(storage::screenFileFor(madeFile)));
    EXPECT_FALSE(exists(storage::screenFileFor(plainFile)));
}

}  // namespace

#ifdef _WIN32
#include "platform/win32/win32_input.h"

namespace {

// The real monitors: the primary one first, at (0, 0) as Windows places it, and every one
// inside the virtual screen; what the agent keeps with a recording passes its own check.
TEST(Win32Monitors, ThePrimaryFirstAndEveryOneInsideTheVirtualScreen) {
    auto input = platform::win32::makeInput();
    const auto screen = input->virtualScreen();
    const auto monitors = input->monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors.front().left, 0);
    EXPECT_EQ(monitors.front().top, 0);
    for (const auto& m : monitors) {
        EXPECT_GE(m.left, screen.left);
        EXPECT_GE(m.top, screen.top);
        EXPECT_LE(std::int64_t{m.left} + m.width, std::int64_t{screen.left} + screen.width);
        EXPECT_LE(std::int64_t{m.top} + m.height, std::int64_t{screen.top} + screen.height);
    }
    EXPECT_TRUE(storage::validateMadeOn(MadeOnScreen{screen, monitors}));
}

}  // namespace
#endif
