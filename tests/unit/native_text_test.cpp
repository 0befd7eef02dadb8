#include "overlay/native_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fake_platform.h"

namespace {

namespace fs = std::filesystem;

TEST(NativeText, LooksUpTheCurrentLanguageWithKoreanAsFallback) {
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"ja", "stopHint", "F8キーで停止"},
        {"zh-CN", "stopHint", "按 F8 停止"},
        {"ko", "stopHint", "중지하려면 F8 키를 누르세요"},
        {"en", "running", "Macro running"},
        {"ko", "recording", "매크로 녹화 중"},
        {"zh-CN", "overlayTitle", "设置点击位置"},
        {"ko", "overlayKeys", "우클릭 삭제  \u00b7  Enter 완료  \u00b7  F8 중지"},
        {"en", "overlayKeys", "Right-click delete  \u00b7  Enter done  \u00b7  F8 stop"},
        {"ja", "overlayInstruction", "番号をドラッグ。空白をクリックすると位置を追加。"},
        // A language the table does not have falls back to Korean.
        {"fr", "running", "매크로 실행 중"},
        {"EN", "running", "매크로 실행 중"},
        {"", "overlayTitle", "클릭 위치 정하기"},
        // A key the table does not have yields nothing, whatever the language.
        {"en", "overlaytitle", ""},
        {"ko", "missing", ""},
        {"ja", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overlay::nativeTextIn(c.language, c.key), c.text) << c.language << " " << c.key;
    }
}

TEST(NativeText, SupportedLanguagesAreExactCodes) {
    for (const char* code : {"ko", "en", "ja", "zh-CN"}) {
        EXPECT_TRUE(overlay::supportedLanguage(code)) << code;
    }
    for (const char* code : {"", "EN", "zh-cn", "zh", "ko ", "fr"}) {
        EXPECT_FALSE(overlay::supportedLanguage(code)) << code;
    }
}

TEST(LanguageFile, LivesInTheUserConfigFolder) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string path;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"roaming folder",
         {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
         "C:\\Users\\u\\AppData\\Roaming\\Quorvantile\\language.json"},
        {"no roaming folder", {{"HOME", "C:\\Users\\u"}}, ""},
        {"empty roaming folder", {{"APPDATA", ""}}, ""},
    };
#else
    const Case cases[] = {
        {"XDG folder",
         {{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}},
         "/x/cfg/Quorvantile/language.json"},
        {"home", {{"HOME", "/home/u"}}, "/home/u/.config/Quorvantile/language.json"},
        // The same rule as every other per-user folder of the agent: a relative XDG folder is
        // an error, so there is no language file rather than one in a guessed place.
        {"relative XDG folder gives no file",
         {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
         ""},
        {"empty XDG folder is ignored",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.config/Quorvantile/language.json"},
        {"nothing known", {}, ""},
        {"empty home", {{"HOME", ""}}, ""},
    };
#endif
    for (const auto& c : cases) {
        testing_support::TestSystem system;
        system.env = c.env;
        EXPECT_EQ(overlay::languageFile(system), c.path) << c.name;
    }
}

// A private configuration folder under the temporary folder, removed afterwards.
class LanguageFileTest : public ::testing::Test {
protected:
    testing_support::FakePlatform fake;
    fs::path config;

    void SetUp() override {
        std::random_device random;
        config = fs::temp_directory_path() / ("qv-language-" + std::to_string(random()));
        fs::remove_all(config);
#ifdef _WIN32
        fake.system->env["APPDATA"] = utf8(config);
#else
        fake.system->env["XDG_CONFIG_HOME"] = utf8(config);
#endif
    }
    void TearDown() override { fs::remove_all(config); }

    static std::string utf8(const fs::path& path) {
        const auto text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    fs::path file() const { return config / "Quorvantile" / "language.json"; }

    void put(const std::string& content) {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << content;
    }
    std::string content() const {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LanguageFileTest, ReadingSetsOnlyASupportedLanguage) {
    struct Case {
        std::string content;
        std::string language;
    };
    const Case cases[] = {
        {R"({"lang":"en"})", "en"},
        {R"({"lang":"zh-CN"})", "zh-CN"},
        {R"({"lang":"en","x":1})", "en"},
        {R"({"LANG":"ja"})", "ja"},
        // A file holds one value and nothing else; anything after it makes the file Unreadable.
        {R"({"lang":"ja"} and then garbage)", "ko"},
        {"{\"lang\":\"ja\"}\n", "ja"},
        {R"({"lang":"fr"})", "ko"},
        {R"({"lang":"EN"})", "ko"},
        {R"({"lang":""})", "ko"},
        {R"({"lang":5})", "ko"},
        {R"({"x":"en"})", "ko"},
        {R"(["en"])", "ko"},
        {R"("en")", "ko"},
        {"not json at all", "ko"},
        {"{\"lang\":\"en\"", "ko"},
        {"", "ko"},
    };
    for (const auto& c : cases) {
        put(c.content);
        EXPECT_EQ(overlay::readLanguage(*fake.system).value_or("ko"), c.language) << c.content;
    }
}

TEST_F(LanguageFileTest, NoFileOrNoConfigFolderLeavesKorean) {
    EXPECT_EQ(overlay::readLanguage(*fake.system), std::nullopt);
    fake.system->env.clear();
    EXPECT_EQ(overlay::readLanguage(*fake.system), std::nullopt);
}

TEST_F(LanguageFileTest, WritingCreatesExactlyTheCompactRecord) {
    ASSERT_TRUE(overlay::writeLanguage(*fake.system, "zh-CN").ok());
    EXPECT_EQ(content(), R"({"lang":"zh-CN"})");
    // Replaced whole: a shorter code leaves nothing of the longer one behind, and no temporary
    // file stays beside it.
    ASSERT_TRUE(overlay::writeLanguage(*fake.system, "ja").ok());
    EXPECT_EQ(content(), R"({"lang":"ja"})");
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
              1);
    EXPECT_EQ(overlay::readLanguage(*fake.system), "ja");
#ifndef _WIN32
    EXPECT_EQ(fs::status(file().parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(LanguageFileTest, WritingFailures) {
    fake.system->env.clear();
    auto status = overlay::writeLanguage(*fake.system, "en");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(), "User config directory unavailable");

    // The configuration folder is a file: the folder cannot be made.
    SetUp();
    std::ofstream(config, std::ios::binary) << "x";
    status = overlay::writeLanguage(*fake.system, "en");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text().rfind("mkdir ", 0), 0u) << status.error().text();
    fs::remove(config);

    // A folder sits where the file should be: nothing can replace it.
    fs::create_directories(file());
    status = overlay::writeLanguage(*fake.system, "en");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text().rfind("rename ", 0), 0u) << status.error().text();
}

}  // namespace
