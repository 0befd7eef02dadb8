#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data_files_support.h"
#include "shortcuts/settings.h"

namespace {

using data_testing::exists;
using data_testing::readText;
using data_testing::TempFolder;
using data_testing::writeText;
using shortcuts::Config;

TEST(ShortcutsValidate, ChecksInOrderAndAtTheBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Config config;
        std::string error;  // empty: valid
    };
    const Case cases[] = {
        {{"click", 10, 1, 3, false}, ""},
        {{"record", 10000, 0.1, 0, true}, ""},
        {{"record", 1, 10, 15, false}, ""},
        {{"Click", 10, 1, 3, false}, "지원하지 않는 매크로 종류"},
        {{"", 0, 0, 99, false}, "지원하지 않는 매크로 종류"},  // the first rule decides
        {{"click", 0, 1, 3, false}, "반복 횟수는 1~10000 사이여야 합니다"},
        {{"click", 10001, 1, 3, false}, "반복 횟수는 1~10000 사이여야 합니다"},
        {{"click", 10, 10.5, 16, false}, "실행 속도 오류"},
        {{"click", 10, 0.09, 3, false}, "실행 속도 오류"},
        {{"click", 10, nan, 3, false}, "실행 속도 오류"},
        {{"click", 10, inf, 3, false}, "실행 속도 오류"},
        {{"click", 10, 1, 16, false}, "시작 전 대기 시간 오류"},
        {{"click", 10, 1, -1, false}, "시작 전 대기 시간 오류"},
    };
    for (const auto& c : cases) {
        auto status = shortcuts::validate(c.config);
        EXPECT_EQ(status.ok() ? std::string() : status.error().text(), c.error)
            << c.config.mode << " " << c.config.repeat << " " << c.config.speed << " "
            << c.config.countdown;
    }
}

TEST(ShortcutsSave, WritesOneCompactLineAndKeepsTheBackup) {
    TempFolder folder;
    const std::string path = folder / "data/shortcut-config.json";

    ASSERT_TRUE(shortcuts::save(path, shortcuts::defaultConfig()).ok());
    EXPECT_EQ(readText(path),
              R"({"mode":"click","repeat":10,"speed":1,"countdown":3,"continuous":false})");
    EXPECT_FALSE(exists(path + ".bak"));

    ASSERT_TRUE(shortcuts::save(path, {"record", 250, 0.1, 0, true}).ok());
    EXPECT_EQ(readText(path),
              R"({"mode":"record","repeat":250,"speed":0.1,"countdown":0,"continuous":true})");
    EXPECT_EQ(readText(path + ".bak"),
              R"({"mode":"click","repeat":10,"speed":1,"countdown":3,"continuous":false})");
    EXPECT_TRUE(data_testing::namesStartingWith(installpaths::folderOf(path), "hotkey-").empty());

    auto loaded = shortcuts::load(path);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, (Config{"record", 250, 0.1, 0, true}));
}

TEST(ShortcutsSave, AnInvalidConfigTouchesNoFile) {
    TempFolder folder;
    const std::string path = folder / "data/shortcut-config.json";
    auto refused = shortcuts::save(path, {"click", 0, 1, 3, false});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "반복 횟수는 1~10000 사이여야 합니다");
    EXPECT_FALSE(exists(installpaths::folderOf(path)));
}

TEST(ShortcutsLoad, Cases) {
    const std::string valid =
        R"({"mode":"record","repeat":4,"speed":2.5,"countdown":1,"continuous":true})";
    const Config validConfig{"record", 4, 2.5, 1, true};
    struct Case {
        const char* name;
        std::optional<std::string> main;
        std::optional<std::string> backup;
        std::optional<Config> expected;
        std::string error;
    };
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, shortcuts::defaultConfig(), ""},
        {"valid file", valid, std::nullopt, validConfig, ""},
        {"missing countdown and continuous read as zero",
         R"({"mode":"click","repeat":3,"speed":1})", std::nullopt, Config{"click", 3, 1, 0, false},
         ""},
        {"keys in any letter case", R"({"MODE":"click","Repeat":3,"sPeed":1,"x":[]})", std::nullopt,
         Config{"click", 3, 1, 0, false}, ""},
        {"missing mode", R"({"repeat":3,"speed":1})", std::nullopt, std::nullopt,
         "지원하지 않는 매크로 종류"},
        {"missing speed", R"({"mode":"click","repeat":3})", std::nullopt, std::nullopt,
         "실행 속도 오류"},
        {"broken file, valid backup", "{\"mode\":", valid, validConfig, ""},
        {"invalid file, invalid backup", R"({"mode":"click","repeat":3})", "[]", std::nullopt,
         "실행 속도 오류"},
        {"boolean given as a number", R"({"mode":"click","repeat":3,"speed":1,"continuous":1})",
         std::nullopt, std::nullopt,
         "json: cannot unmarshal number 1 into field \"continuous\" of type bool"},
        // Only a save interrupted between its two renames leaves a ".bak" without the file;
        // it holds the last saved settings.
        {"backup alone", std::nullopt, valid, validConfig, ""},
        {"broken backup alone", std::nullopt, "{", shortcuts::defaultConfig(), ""},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder / "shortcut-config.json";
        if (c.main) writeText(path, *c.main);
        if (c.backup) writeText(path + ".bak", *c.backup);
        auto loaded = shortcuts::load(path);
        if (c.expected) {
            ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().text();
            EXPECT_EQ(*loaded, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(loaded.ok()) << c.name;
            EXPECT_EQ(loaded.error().text(), c.error) << c.name;
        }
    }
}

TEST(ShortcutsLoad, AnUnreadableFileIsAnError) {
    TempFolder folder;
    const std::string path = folder / "shortcut-config.json";
    std::filesystem::create_directories(path);
    EXPECT_FALSE(shortcuts::load(path).ok());
}

}  // namespace
