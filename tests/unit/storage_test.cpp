#include "agent_probe.h"
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "agent/agent.h"
#include "base/json.h"
#include "data_files_support.h"
#include "platform/files.h"
#include "shortcuts/settings.h"
#include "storage/fast_reader.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using data_testing::exists;
using data_testing::readText;
using data_testing::TempFolder;
using data_testing::writeText;
using timeline::Event;
using timeline::Timeline;

Timeline sampleTimeline() {
    Event click;
    click.type = "click";
    click.x = 10;
    click.y = -20;
    click.button = "left";
    click.delayMs = 5;
    Event text;
    text.type = "text";
    text.text = "<안녕 & bye>";
    Event hotkey;
    hotkey.type = "hotkey";
    hotkey.keys = {17, 65};
    hotkey.delayMs = 120;
    return {click, text, hotkey};
}

Timeline waits(std::int64_t ms, std::size_t count) {
    Event wait;
    wait.type = "wait";
    wait.ms = ms;
    return Timeline(count, wait);
}

std::string encoded(const Timeline& events) {
    auto bytes = storage::encode(events);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::string();
}

TEST(StorageEncode, WritesTheIndentedWorkspaceRecord) {
    EXPECT_EQ(encoded(sampleTimeline()),
              "{\n"
              "  \"version\": 3,\n"
              "  \"events\": [\n"
              "    {\n"
              "      \"type\": \"click\",\n"
              "      \"x\": 10,\n"
              "      \"y\": -20,\n"
              "      \"button\": \"left\",\n"
              "      \"delay_ms\": 5\n"
              "    },\n"
              "    {\n"
              "      \"type\": \"text\",\n"
              "      \"delay_ms\": 0,\n"
              "      \"text\": \"\\u003c안녕 \\u0026 bye\\u003e\"\n"
              "    },\n"
              "    {\n"
              "      \"type\": \"hotkey\",\n"
              "      \"delay_ms\": 120,\n"
              "      \"keys\": [\n"
              "        17,\n"
              "        65\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}");
    EXPECT_EQ(encoded({}), "{\n  \"version\": 3,\n  \"events\": []\n}");
}

TEST(StorageEncode, RefusesWhatValidateRefuses) {
    auto tooMany = storage::encode(waits(1, timeline::kMaxActions + 1));
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().text(), "최대 20,000개의 동작만 지원합니다");
}

TEST(StorageDecode, ReadsBackWhatEncodeWrote) {
    for (const Timeline& events : {sampleTimeline(), Timeline{}, waits(600000, 3)}) {
        auto decoded = storage::decode(encoded(events));
        ASSERT_TRUE(decoded.ok()) << decoded.error().text();
        EXPECT_EQ(*decoded, events);
    }
}

TEST(StorageDecode, Cases) {
    struct Case {
        std::string input;
        std::string error;  // empty: success with `count` actions
        std::size_t count = 0;
    };
    const Case cases[] = {
        {R"({"version":2,"events":[]})", "지원하지 않는 저장 형식: 2"},
        {R"({"events":[{"type":"wait","delay_ms":0}]})", "지원하지 않는 저장 형식: 0"},
        {R"({"version":3})", "", 0},
        {R"({"version":3,"events":null})", "", 0},
        {R"({"VERSION":3,"Events":[{"type":"move","delay_ms":1}],"extra":true})", "", 1},
        {R"({"version":3,"events":[{"type":"jump","delay_ms":0}]})",
         "1: 지원하지 않는 동작 \"jump\""},
        {R"({"version":3,"events":[{"type":"wait"},{"type":"wait","ms":-1}]})",
         "2: 잘못된 대기 시간"},
        {"", "EOF"},
        {R"({"version":3,"events":[)", "unexpected EOF"},
    };
    for (const auto& c : cases) {
        auto decoded = storage::decode(c.input);
        if (c.error.empty()) {
            ASSERT_TRUE(decoded.ok()) << c.input << ": " << decoded.error().text();
            EXPECT_EQ(decoded->size(), c.count) << c.input;
        } else {
            ASSERT_FALSE(decoded.ok()) << c.input;
            EXPECT_EQ(decoded.error().text(), c.error) << c.input;
        }
    }
    // A fraction in an integer field is the decoder's refusal, before any version check.
    auto fraction = storage::decode(R"({"version":3.0,"events":[]})");
    ASSERT_FALSE(fraction.ok());
    EXPECT_TRUE(fraction.error().text().starts_with("json: ")) << fraction.error().text();
}

// What Load makes of the main file and its ".bak" in every combination that matters.
TEST(StorageLoad, FallsBackToTheBackupAsDocumented) {
    const std::string valid = encoded(sampleTimeline());
    const std::string validOther = encoded(waits(7, 2));
    const std::string version2 = R"({"version":2,"events":[]})";
    const std::string broken = "{\"version\": 3, \"events\": [";
    struct Case {
        const char* name;
        std::optional<std::string> main;
        std::optional<std::string> backup;
        std::optional<Timeline> expected;  // else the error below
        std::string error;
    };
    const Case cases[] = {
        {"neither file", std::nullopt, std::nullopt, Timeline{}, ""},
        {"main only", valid, std::nullopt, sampleTimeline(), ""},
        {"main wins over backup", valid, validOther, sampleTimeline(), ""},
        {"only a valid backup", std::nullopt, validOther, waits(7, 2), ""},
        {"only a broken backup", std::nullopt, version2, std::nullopt,
         "지원하지 않는 저장 형식: 2"},
        {"old version, valid backup", version2, validOther, waits(7, 2), ""},
        {"old version, no backup", version2, std::nullopt, std::nullopt,
         "매크로 저장 파일 손상: 지원하지 않는 저장 형식: 2"},
        {"no version, broken backup", R"({"events":[]})", broken, std::nullopt,
         "매크로 저장 파일 손상: 지원하지 않는 저장 형식: 0"},
        {"truncated main, no backup", broken, std::nullopt, std::nullopt,
         "매크로 저장 파일 손상: unexpected EOF"},
        {"empty main, no backup", "", std::nullopt, std::nullopt, "매크로 저장 파일 손상: EOF"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder / "workspace.json";
        if (c.main) writeText(path, *c.main);
        if (c.backup) writeText(path + ".bak", *c.backup);
        auto loaded = storage::load(path);
        if (c.expected) {
            ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().text();
            EXPECT_EQ(*loaded, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(loaded.ok()) << c.name;
            EXPECT_EQ(loaded.error().text(), c.error) << c.name;
        }
        // Loading never repairs or moves anything.
        EXPECT_EQ(exists(path), c.main.has_value()) << c.name;
        if (c.main) EXPECT_EQ(readText(path), *c.main) << c.name;
    }
}

TEST(StorageLoad, AnUnreadableMainFileIsAnErrorEvenWithAGoodBackup) {
    TempFolder folder;
    const std::string path = folder / "workspace.json";
    std::filesystem::create_directories(path);  // a folder where the file should be
    writeText(path + ".bak", encoded(sampleTimeline()));
    auto loaded = storage::load(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_FALSE(loaded.error().text().starts_with("매크로 저장 파일 손상"))
        << loaded.error().text();
}

TEST(StorageSave, KeepsThePreviousVersionAsBackup) {
    TempFolder folder;
    const std::string path = folder / "nested/data/workspace.json";

    ASSERT_TRUE(storage::save(path, sampleTimeline()).ok());  // creates the missing folders
    EXPECT_EQ(readText(path), encoded(sampleTimeline()));
    EXPECT_FALSE(exists(path + ".bak"));

    ASSERT_TRUE(storage::save(path, {}).ok());
    EXPECT_EQ(readText(path), encoded({}));
    EXPECT_EQ(readText(path + ".bak"), encoded(sampleTimeline()));
    auto loaded = storage::load(path);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded->empty());

    ASSERT_TRUE(storage::save(path, waits(3, 1)).ok());
    EXPECT_EQ(readText(path + ".bak"), encoded({}));
    // No temporary file outlives a save.
    EXPECT_TRUE(data_testing::namesStartingWith(installpaths::folderOf(path), "macro-").empty());
}

TEST(StorageSave, AnInvalidTimelineTouchesNoFile) {
    TempFolder folder;
    const std::string path = folder / "workspace.json";
    ASSERT_TRUE(storage::save(path, sampleTimeline()).ok());
    ASSERT_TRUE(storage::save(path, waits(1, 1)).ok());

    auto refused = storage::save(path, waits(1, timeline::kMaxActions + 1));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "최대 20,000개의 동작만 지원합니다");
    EXPECT_EQ(readText(path), encoded(waits(1, 1)));
    EXPECT_EQ(readText(path + ".bak"), encoded(sampleTimeline()));

    const std::string fresh = folder / "never/workspace.json";
    EXPECT_FALSE(storage::save(fresh, waits(-1, 1)).ok());
    EXPECT_FALSE(exists(installpaths::folderOf(fresh)));
}

// A save interrupted between its two renames leaves only the ".bak"; the next save must not
// throw that last copy away before the new file is in place.
TEST(StorageSave, KeepsALoneBackupUntilTheNewFileIsInPlace) {
    TempFolder folder;
    const std::string path = folder / "workspace.json";
    writeText(path + ".bak", encoded(sampleTimeline()));

    ASSERT_TRUE(storage::save(path, waits(9, 1)).ok());
    EXPECT_EQ(readText(path), encoded(waits(9, 1)));
    EXPECT_EQ(readText(path + ".bak"), encoded(sampleTimeline()));
}

// A folder at the file's name or at its ".bak" is nothing a save may move aside or delete: the
// save fails before it writes or moves anything, at every attempt, and the good copy stays.
TEST(StorageSave, AFolderAtEitherNameFailsEverySaveAndKeepsTheOtherCopy) {
    for (const bool atBackup : {false, true}) {
        TempFolder folder;
        const std::string path = folder / "workspace.json";
        const std::string blocked = atBackup ? path + ".bak" : path;
        const std::string other = atBackup ? path : path + ".bak";
        writeText(other, encoded(sampleTimeline()));
        writeText(installpaths::join(blocked, "inside"), "kept");
        for (int attempt = 1; attempt <= 2; ++attempt) {
            auto saved = storage::save(path, waits(1, 1));
            ASSERT_FALSE(saved.ok()) << atBackup << " " << attempt;
            EXPECT_EQ(saved.error().text(), blocked + ": not a regular file");
        }
        EXPECT_EQ(readText(other), encoded(sampleTimeline())) << atBackup;
        EXPECT_EQ(readText(installpaths::join(blocked, "inside")), "kept") << atBackup;
        EXPECT_TRUE(data_testing::namesStartingWith(folder.str(), "macro-").empty());
        auto loaded = storage::load(path);
        if (atBackup) {
            ASSERT_TRUE(loaded.ok()) << loaded.error().text();
            EXPECT_EQ(*loaded, sampleTimeline());
        } else {
            EXPECT_FALSE(loaded.ok());
        }
    }
}

// The read limit of data files lies above the largest file the agent can come to write: one
// request body (2 MiB) of the character that grows most when written ('<' becomes \u003c),
// with the rest of the 20,000 actions added by recording, each as large as a recorded one gets.
TEST(StorageSave, TheLargestFileTheAgentCanWriteReadsBack) {
    TempFolder folder;
    const std::string path = folder / "workspace.json";
    Event wide;
    wide.type = "wait";
    wide.button = std::string(2 << 20, '<');
    Event recorded;
    recorded.type = "hotkey";
    recorded.keys = {160, 162, 164, 91};
    recorded.delayMs = 600000;
    Timeline events(timeline::kMaxActions - 1, recorded);
    events.insert(events.begin(), wide);
    ASSERT_TRUE(storage::save(path, events).ok());
    const auto size = std::filesystem::file_size(path);
    EXPECT_GT(size, std::uint64_t{12} << 20);
    EXPECT_LT(size, platform::files::kDataFileLimit);
    auto loaded = storage::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    EXPECT_EQ(loaded->size(), timeline::kMaxActions);
    EXPECT_EQ(loaded->front(), wide);
}

TEST(StorageSave, FailsWhenTheFolderCannotBeMade) {
    TempFolder folder;
    writeText(folder / "blocked", "a file, not a folder");
    auto saved = storage::save(installpaths::join(folder / "blocked", "workspace.json"), {});
    EXPECT_FALSE(saved.ok());
}

#ifndef _WIN32
TEST(StorageSave, MakesPrivateFoldersAndFiles) {
    TempFolder folder;
    const std::string data = folder / "Quorvantile";
    ASSERT_TRUE(storage::save(data + "/workspace.json", sampleTimeline()).ok());
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data + "/workspace.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
#endif

// ---- the agent-wide operations --------------------------------------------------------------

class AgentDataTest : public ::testing::Test {
protected:
    AgentDataTest() {
        auto system = std::make_unique<testing_support::TestSystem>();
        system_ = system.get();
        platform_.system = std::move(system);
    }

    void useDataFolder(const std::string& folder) {
        agent.setExePath(installpaths::join(folder, "QuorvantileAgent.exe"));
    }

    TempFolder folder_;
    testing_support::TestSystem* system_ = nullptr;
    platform::Platform platform_;
    agent::Agent agent{platform_};
};

TEST_F(AgentDataTest, DataFilesLieBesideTheExecutable) {
    const std::string data = folder_ / "Quorvantile";
    useDataFolder(data);
    EXPECT_EQ(agent.paths(), (agent::DataPaths{data, installpaths::join(data, "workspace.json"),
                                               installpaths::join(data, "profiles"),
                                               installpaths::join(data, "shortcut-config.json")}));
}

TEST_F(AgentDataTest, WithoutAnExecutableNothingIsSavedAnywhere) {
    EXPECT_EQ(agent.paths(), agent::DataPaths{});
    agent::AgentProbe(agent).setEvents(sampleTimeline());
    agent.persistActive();
    EXPECT_TRUE(agent::AgentProbe(agent).lastError().starts_with("매크로 자동 저장 실패: "))
        << agent::AgentProbe(agent).lastError();
    EXPECT_FALSE(exists("workspace.json"));
}

TEST_F(AgentDataTest, PersistActiveSavesTheWorkingMacro) {
    useDataFolder(folder_ / "Quorvantile");
    agent::AgentProbe(agent).setEvents(sampleTimeline());
    agent.persistActive();
    EXPECT_EQ(readText(agent.paths().workspaceFile), encoded(sampleTimeline()));
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");
}

TEST_F(AgentDataTest, PersistActiveReportsAFailureThroughLastError) {
    writeText(folder_ / "Quorvantile", "a file where the data folder should be");
    useDataFolder(folder_ / "Quorvantile");
    agent::AgentProbe(agent).setEvents(sampleTimeline());
    agent.persistActive();
    EXPECT_TRUE(agent::AgentProbe(agent).lastError().starts_with("매크로 자동 저장 실패: "))
        << agent::AgentProbe(agent).lastError();
}

TEST_F(AgentDataTest, StopAllSavesAnEndedRecording) {
    useDataFolder(folder_ / "Quorvantile");
    agent::AgentProbe(agent).setMode(agent::Mode::Recording);
    agent::AgentProbe(agent).setEvents(waits(40, 2));
    agent.stopAll(agent::StopReason::Api);
    auto loaded = storage::load(agent.paths().workspaceFile);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, waits(40, 2));
}

TEST_F(AgentDataTest, ConcurrentSavesNeverFailOrInterleave) {
    useDataFolder(folder_ / "Quorvantile");
    std::vector<std::thread> savers;
    for (int t = 0; t < 3; ++t) {
        savers.emplace_back([this, t] {
            for (int i = 1; i <= 15; ++i) {
                {
                    agent::AgentProbe(agent).setEvents(
                        waits(t * 100 + i, static_cast<std::size_t>(i)));
                }
                agent.persistActive();
            }
        });
    }
    for (auto& s : savers) s.join();
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");
    auto loaded = storage::load(agent.paths().workspaceFile);
    ASSERT_TRUE(loaded.ok());
    // The last save of some thread, whole.
    ASSERT_EQ(loaded->size(), 15u);
    EXPECT_EQ(*loaded, waits((*loaded)[0].ms, 15));
    EXPECT_TRUE(data_testing::namesStartingWith(agent.paths().dataLocation, "macro-").empty());
}

TEST_F(AgentDataTest, StartLoadsTheWorkingMacroOrRecordsWhyNot) {
    useDataFolder(folder_ / "Quorvantile");
    writeText(agent.paths().workspaceFile, encoded(sampleTimeline()));
    agent.loadDataFiles();
    EXPECT_EQ(agent::AgentProbe(agent).events(), sampleTimeline());
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");

    agent::Agent fresh{platform_};
    fresh.setExePath(agent.exePath());
    writeText(fresh.paths().workspaceFile, R"({"version":2})");
    fresh.loadDataFiles();
    EXPECT_TRUE(agent::AgentProbe(fresh).events().empty());
    EXPECT_EQ(agent::AgentProbe(fresh).lastError(),
              "매크로 저장 파일 손상: 지원하지 않는 저장 형식: 2");
}

TEST_F(AgentDataTest, StartLoadsTheShortcutSettingsOrKeepsTheDefaults) {
    useDataFolder(folder_ / "Quorvantile");
    agent.loadDataFiles();
    EXPECT_EQ(agent.startShortcut(), shortcuts::defaultConfig());
    EXPECT_EQ(agent::AgentProbe(agent).lastError(), "");

    writeText(agent.paths().shortcutConfigFile,
              R"({"mode":"record","repeat":2,"speed":0.5,"countdown":0,"continuous":true})");
    agent.loadDataFiles();
    EXPECT_EQ(agent.startShortcut(), (shortcuts::Config{"record", 2, 0.5, 0, true}));

    agent::Agent fresh{platform_};
    fresh.setExePath(agent.exePath());
    writeText(fresh.paths().shortcutConfigFile, R"({"repeat":2,"speed":1})");
    fresh.loadDataFiles();
    EXPECT_EQ(fresh.startShortcut(), shortcuts::defaultConfig());
    EXPECT_EQ(agent::AgentProbe(fresh).lastError(),
              "단축키 실행 설정을 불러오지 못했어요: 지원하지 않는 매크로 종류");
}

}  // namespace

// ---- the quick reader for the program's own files ------------------------------------------

namespace {

// Whatever the quick reader accepts, the general reader must read the same way.
TEST(StoragePlainReader, AgreesWithTheGeneralReaderOrStepsAside) {
    struct Case {
        std::string input;
        bool plain;  // the quick reader takes it
    };
    const Case cases[] = {
        {encoded(sampleTimeline()), true},
        {encoded({}), true},
        {R"({"version":3})", true},
        {R"({"events":[{"type":"hotkey","keys":[],"x":-5,"delta":9223372036854775807}],"version":-1})",
         true},
        {R"({"version":3,"events":[]} trailing text is not read)", false},
        {R"({"version":3,"events":[{"type":"move","X":1}]})", false},  // letter case
        {R"({"Version":3,"events":[]})", false},
        {R"({"version":3,"events":[{"type":"move","x":1,"x":2}]})", false},  // duplicate
        {R"({"version":3,"version":2})", false},
        {R"({"version":3,"events":[{"type":"move","x":null}]})", false},
        {R"({"version":3,"events":null})", false},
        {R"({"version":3,"events":[{"type":"move","x":1.0}]})", false},
        {R"({"version":3,"events":[{"type":"move","x":9223372036854775808}]})", false},
        {R"({"version":3,"events":[{"type":"move","x":"1"}]})", false},
        {R"({"version":3,"events":[{"type":"hotkey","keys":[1,null]}]})", false},
        {R"({"version":3,"events":[{"type":"move","extra":{"a":[1]}}]})", false},
        {R"({"version":3,"name":"x","events":[]})", false},  // not a workspace key
        {R"({"version":3,"events":[1]})", false},
        {R"([{"version":3}])", false},
        {R"({"version":3,"events":[{"type":"move"})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto plain = storage::readPlainDocument(c.input, storage::VersionKey | storage::EventsKey);
        EXPECT_EQ(plain.has_value(), c.plain) << c.input;
        if (!plain) continue;
        auto value = json::parseFirst(c.input);
        ASSERT_TRUE(value.ok()) << c.input;
        Timeline general;
        if (value->contains("events")) {
            ASSERT_TRUE(timeline::readTimeline((*value)["events"], general).ok()) << c.input;
        }
        EXPECT_EQ(plain->events.value_or(Timeline{}), general) << c.input;
        EXPECT_EQ(plain->version.value_or(0),
                  value->contains("version") ? (*value)["version"].get<std::int64_t>() : 0)
            << c.input;
    }
}

}  // namespace
