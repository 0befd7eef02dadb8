#include "profiles/profiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "data_files_support.h"
#include "fake_platform.h"

namespace {

using data_testing::exists;
using data_testing::readText;
using data_testing::TempFolder;
using data_testing::writeText;
using profiles::Profile;
using profiles::Settings;
using timeline::Event;
using timeline::Timeline;

Timeline clicks(std::int64_t x, std::size_t count) {
    Event click;
    click.type = "click";
    click.x = x;
    click.y = 1;
    click.button = "right";
    return Timeline(count, click);
}

std::string repeated(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

class ProfilesTest : public ::testing::Test {
protected:
    testing_support::TestSystem system;
    TempFolder root;
    std::string folder = root / "profiles";

    base::Status save(std::string_view name, const Timeline& events,
                      const std::optional<Settings>& settings = std::nullopt) {
        return profiles::saveWithSettings(system, folder, name, events, settings);
    }
    base::Result<Profile> load(std::string_view name) {
        return profiles::loadWithSettings(system, folder, name);
    }
    std::vector<std::string> list() {
        auto names = profiles::list(system, folder);
        EXPECT_TRUE(names.ok()) << names.error().text();
        return names.ok() ? *names : std::vector<std::string>{};
    }
    std::string fileOf(std::string_view name) {
        return profiles::filename(system, folder, name).value();
    }
};

TEST(ProfilesValidateName, TrimsAndChecks) {
    const std::string tooLong = repeated("가", 49);
    struct Case {
        std::string name;
        std::string trimmed;  // empty: the error below
        std::string error;
    };
    const Case cases[] = {
        {"  my macro  ", "my macro", ""},
        {"\t\n\u00a0\u3000x y\u2003\u0085", "x y", ""},  // Unicode white space on both ends
        {repeated("가", 48), repeated("가", 48), ""},
        {tooLong, "", "매크로 이름은 1~48자로 입력하세요"},
        {"     ", "", "매크로 이름은 1~48자로 입력하세요"},
        {"", "", "매크로 이름은 1~48자로 입력하세요"},
        {"a\tb", "", "매크로 이름에 제어 문자를 사용할 수 없습니다"},
        {"a\u0085b", "", "매크로 이름에 제어 문자를 사용할 수 없습니다"},
        {"a\x7f", "", "매크로 이름에 제어 문자를 사용할 수 없습니다"},
        // Bytes that are not UTF-8 could never be written back as the same name.
        {"ab\xff", "", "매크로 이름은 1~48자로 입력하세요"},
    };
    for (const auto& c : cases) {
        auto trimmed = profiles::validateName(c.name);
        if (c.error.empty()) {
            ASSERT_TRUE(trimmed.ok()) << c.name << ": " << trimmed.error().text();
            EXPECT_EQ(*trimmed, c.trimmed);
        } else {
            ASSERT_FALSE(trimmed.ok()) << c.name;
            EXPECT_EQ(trimmed.error().text(), c.error) << c.name;
        }
    }
}

TEST(ProfilesValidateSettings, AcceptsKnownKeysWithinTheirRanges) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<Settings> settings;
        std::string error;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {Settings{}, ""},
        {Settings{{"recordSpeed", 2.5}, {"clickRepeat", 10000}, {"clickInterval", 0.1}}, ""},
        {Settings{{"clickInterval", 600}, {"clickCountdown", 0}, {"profileMode", 1}}, ""},
        {Settings{{"clickContinuous", 0}, {"recordContinuous", 1}, {"recordRepeat", 1}}, ""},
        {Settings{{"clickRepeat", 0}}, "지원하지 않는 매크로 실행 설정: clickRepeat"},
        {Settings{{"clickInterval", 600.5}}, "지원하지 않는 매크로 실행 설정: clickInterval"},
        {Settings{{"recordSpeed", 0.09}}, "지원하지 않는 매크로 실행 설정: recordSpeed"},
        {Settings{{"profileMode", 1.5}}, "지원하지 않는 매크로 실행 설정: profileMode"},
        {Settings{{"clickCountdown", inf}}, "지원하지 않는 매크로 실행 설정: clickCountdown"},
        {Settings{{"recordRepeat", std::nan("")}}, "지원하지 않는 매크로 실행 설정: recordRepeat"},
        {Settings{{"ClickRepeat", 5}}, "지원하지 않는 매크로 실행 설정: ClickRepeat"},
        {Settings{{"volume", 1}}, "지원하지 않는 매크로 실행 설정: volume"},
    };
    for (const auto& c : cases) {
        auto status = profiles::validateSettings(c.settings);
        EXPECT_EQ(status.ok() ? std::string() : status.error().text(), c.error);
    }
}

TEST_F(ProfilesTest, FileNameIsTheLowerCaseDigestOfTheTrimmedName) {
    EXPECT_EQ(fileOf("abc"),
              installpaths::join(
                  folder, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json"));
    EXPECT_EQ(installpaths::lastElement(fileOf("매크로")).size(), 69u);
}

// Without a digest every name would map to one file: the store refuses to work instead.
TEST(ProfilesDigest, AFailedDigestFailsEveryOperationAndWritesNothing) {
    data_testing::TempFolder folder;
    testing_support::TestSystem system;
    system.failDigest = true;
    const timeline::Timeline events{timeline::Event{"move", 1, 2}};
    const auto saved = profiles::saveWithSettings(system, folder.str(), "daily", events, {});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().text(), "no digest");
    EXPECT_FALSE(profiles::loadWithSettings(system, folder.str(), "daily").ok());
    EXPECT_FALSE(profiles::deleteProfile(system, folder.str(), "daily").ok());
    EXPECT_TRUE(std::filesystem::is_empty(folder.str()));
}

TEST_F(ProfilesTest, SavesTheDocumentAndLoadsItBack) {
    const Settings settings{{"recordSpeed", 2.5}, {"clickRepeat", 3}, {"profileMode", 1}};
    ASSERT_TRUE(save("  Morning <run>  ", clicks(5, 1), settings).ok());

    EXPECT_EQ(readText(fileOf("Morning <run>")),
              "{\n"
              "  \"name\": \"Morning \\u003crun\\u003e\",\n"
              "  \"version\": 3,\n"
              "  \"events\": [\n"
              "    {\n"
              "      \"type\": \"click\",\n"
              "      \"x\": 5,\n"
              "      \"y\": 1,\n"
              "      \"button\": \"right\",\n"
              "      \"delay_ms\": 0\n"
              "    }\n"
              "  ],\n"
              "  \"settings\": {\n"
              "    \"clickRepeat\": 3,\n"
              "    \"profileMode\": 1,\n"
              "    \"recordSpeed\": 2.5\n"
              "  }\n"
              "}");
    for (std::string_view name : {"Morning <run>", " Morning <run>\t"}) {
        auto loaded = load(name);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text();
        EXPECT_EQ(*loaded, (Profile{clicks(5, 1), settings}));
    }
}

TEST_F(ProfilesTest, EmptySettingsAreLeftOutAndReadBackAbsent) {
    ASSERT_TRUE(save("plain", {}, Settings{}).ok());
    EXPECT_EQ(readText(fileOf("plain")),
              "{\n  \"name\": \"plain\",\n  \"version\": 3,\n  \"events\": []\n}");
    auto loaded = load("plain");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, (Profile{{}, std::nullopt}));
}

TEST_F(ProfilesTest, SaveReportsTheFirstBrokenRule) {
    Timeline badEvents = clicks(0, 1);
    badEvents[0].button = "Left";
    struct Case {
        std::string name;
        Timeline events;
        std::optional<Settings> settings;
        std::string error;
    };
    const Case cases[] = {
        {"", badEvents, Settings{{"bad", 1}}, "지원하지 않는 매크로 실행 설정: bad"},
        {"", badEvents, std::nullopt, "매크로 이름은 1~48자로 입력하세요"},
        {"ok", badEvents, std::nullopt, "1: 클릭 버튼 오류"},
    };
    for (const auto& c : cases) {
        auto status = save(c.name, c.events, c.settings);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().text(), c.error);
    }
    EXPECT_FALSE(exists(folder));
}

TEST_F(ProfilesTest, NamesAreCaseSensitive) {
    ASSERT_TRUE(save("Macro", clicks(1, 1)).ok());
    ASSERT_TRUE(save("macro", clicks(2, 2)).ok());
    EXPECT_NE(fileOf("Macro"), fileOf("macro"));
    EXPECT_EQ(load("Macro")->events, clicks(1, 1));
    EXPECT_EQ(load("macro")->events, clicks(2, 2));
    EXPECT_EQ(list(), (std::vector<std::string>{"Macro", "macro"}));
}

TEST_F(ProfilesTest, ASecondSaveKeepsTheFirstAsBackupAndLoadFallsBackToIt) {
    ASSERT_TRUE(save("daily", clicks(1, 1)).ok());
    ASSERT_TRUE(save("daily", clicks(2, 1)).ok());
    const std::string path = fileOf("daily");
    EXPECT_NE(readText(path + ".bak").find("\"x\": 1,"), std::string::npos);

    // A name edited by hand no longer matches its file; the backup still does.
    std::string edited = readText(path);
    edited.replace(edited.find("daily"), 5, "DAILY");
    writeText(path, edited);
    auto direct = profiles::readValidProfile(path, "daily");
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().text(), "매크로 저장 형식이 일치하지 않습니다");
    auto loaded = load("daily");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->events, clicks(1, 1));

    // With the backup gone as well, the main file's problem is reported.
    std::filesystem::remove(path + ".bak");
    auto lost = load("daily");
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().text(),
              "저장된 작업을 복구할 수 없습니다: 매크로 저장 형식이 일치하지 않습니다");
}

TEST_F(ProfilesTest, LoadingANameNeverSavedSaysTheWorkCannotBeRestored) {
    auto loaded = load("nothing here");
    ASSERT_FALSE(loaded.ok());
    const std::string& text = loaded.error().text();
    EXPECT_TRUE(text.starts_with("저장된 작업을 복구할 수 없습니다: ")) << text;
    EXPECT_NE(text.find(fileOf("nothing here")), std::string::npos) << text;

    auto badName = load(" ");
    ASSERT_FALSE(badName.ok());
    EXPECT_EQ(badName.error().text(), "매크로 이름은 1~48자로 입력하세요");
}

TEST_F(ProfilesTest, ListShowsOnlyValidStoredMacrosSorted) {
    EXPECT_TRUE(list().empty());  // no folder yet

    for (std::string_view name : {"b", "가", "B", "a"}) ASSERT_TRUE(save(name, clicks(1, 1)).ok());
    // Both the file and its ".bak" valid: listed once.
    ASSERT_TRUE(save("a", clicks(2, 1)).ok());
    // Only the ".bak" valid.
    ASSERT_TRUE(save("backup only", clicks(3, 1)).ok());
    ASSERT_TRUE(save("backup only", clicks(4, 1)).ok());
    writeText(fileOf("backup only"), "{");

    // Things that are not stored macros of the names they claim.
    const std::string stray = readText(fileOf("b"));
    writeText(fileOf("copied"), stray);  // a document of "b" under another name's file
    std::string upper = installpaths::lastElement(fileOf("b"));
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    writeText(installpaths::join(folder, upper.substr(0, 64) + ".json"), stray);
    std::filesystem::create_directories(fileOf("a folder"));
    writeText(installpaths::join(folder, "tmp-12345.json"), stray);
    writeText(installpaths::join(folder, "notes.txt"), "hello");
    writeText(fileOf("invalid events"),
              "{\"name\":\"invalid events\",\"version\":3,"
              "\"events\":[{\"type\":\"click\",\"button\":\"up\"}]}");
    writeText(fileOf("invalid settings"),
              "{\"name\":\"invalid settings\",\"version\":3,\"events\":[],"
              "\"settings\":{\"clickRepeat\":0}}");
    writeText(fileOf("old version"), "{\"name\":\"old version\",\"version\":2,\"events\":[]}");

    EXPECT_EQ(list(), (std::vector<std::string>{"B", "a", "b", "backup only", "가"}));
}

TEST_F(ProfilesTest, DeleteRemovesTheMacroAndItsBackup) {
    ASSERT_TRUE(save("gone", clicks(1, 1)).ok());
    ASSERT_TRUE(save("gone", clicks(2, 1)).ok());
    ASSERT_TRUE(profiles::deleteProfile(system, folder, "  gone ").ok());
    EXPECT_FALSE(exists(fileOf("gone")));
    EXPECT_FALSE(exists(fileOf("gone") + ".bak"));
    EXPECT_TRUE(list().empty());

    EXPECT_TRUE(profiles::deleteProfile(system, folder, "never saved").ok());
    EXPECT_TRUE(profiles::deleteProfile(system, root / "no folder", "never saved").ok());
    auto badName = profiles::deleteProfile(system, folder, "");
    ASSERT_FALSE(badName.ok());
    EXPECT_EQ(badName.error().text(), "매크로 이름은 1~48자로 입력하세요");
}

TEST_F(ProfilesTest, DeleteReportsWhatItCouldNotRemove) {
    std::filesystem::create_directories(fileOf("stuck") + "/inside");
    auto main = profiles::deleteProfile(system, folder, "stuck");
    ASSERT_FALSE(main.ok());
    EXPECT_TRUE(main.error().text().starts_with("매크로 삭제 실패: ")) << main.error().text();

    ASSERT_TRUE(save("stuck backup", {}).ok());
    std::filesystem::create_directories(fileOf("stuck backup") + ".bak/inside");
    auto backup = profiles::deleteProfile(system, folder, "stuck backup");
    ASSERT_FALSE(backup.ok());
    EXPECT_TRUE(backup.error().text().starts_with("이전 작업 백업 삭제 실패: "))
        << backup.error().text();
    EXPECT_FALSE(exists(fileOf("stuck backup")));
}

// Two editor tabs saving one name at once, while a third reads it: every save succeeds, every
// successful read is one complete saved version, and one complete file remains.
TEST_F(ProfilesTest, ConcurrentSavesOfOneNameLeaveOneCompleteFile) {
    constexpr int kSaves = 150;
    const auto version = [](int writer, int i) {
        return clicks(writer * 1000 + i, static_cast<std::size_t>(1 + (i % 7) * 20));
    };
    const auto isVersion = [&](const Timeline& events) {
        if (events.empty()) return false;
        const auto x = static_cast<int>(events[0].x);
        return events == version(x / 1000, x % 1000);
    };
    ASSERT_TRUE(save("shared", version(1, 0)).ok());

    std::atomic<bool> done{false};
    std::atomic<int> saveFailures{0};
    std::mutex failureLock;
    std::string firstFailure;
    std::atomic<int> wrongReads{0};
    std::vector<std::thread> writers;
    for (int w = 1; w <= 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kSaves; ++i) {
                if (auto saved = save("shared", version(w, i)); !saved) {
                    if (saveFailures++ == 0) {
                        std::lock_guard guard(failureLock);
                        firstFailure = saved.error().text();
                    }
                }
            }
        });
    }
    std::thread reader([&] {
        while (!done) {
            auto loaded = load("shared");
            if (loaded.ok() && !isVersion(loaded->events)) ++wrongReads;
        }
    });
    for (auto& w : writers) w.join();
    done = true;
    reader.join();

    EXPECT_EQ(saveFailures, 0) << firstFailure;
    EXPECT_EQ(wrongReads, 0);
    auto last = load("shared");
    ASSERT_TRUE(last.ok()) << last.error().text();
    EXPECT_TRUE(isVersion(last->events));
    EXPECT_EQ(list(), std::vector<std::string>{"shared"});
    EXPECT_TRUE(data_testing::namesStartingWith(folder, "tmp-").empty());
}

}  // namespace
