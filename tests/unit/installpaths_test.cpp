#include "installpaths/installpaths.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "data_files_support.h"
#include "fake_platform.h"
#include "installpaths/app_path.h"
#include "installpaths/paths.h"
#include "installpaths/system_program.h"
#include "memory_registry.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using data_testing::exists;
using data_testing::readText;
using data_testing::TempFolder;
using data_testing::writeText;
using installpaths::PathStyle;

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

TEST(InstallPathsPaths, CleanJoinAndSplitLexically) {
    struct Case {
        PathStyle style;
        std::string path;
        std::string cleaned;
        std::string folder;
        std::string last;
        bool absolute;
    };
    const Case cases[] = {
        {kWin, R"(C:\x\Quorvantile\..\Quorvantile\QuorvantileAgent.exe)",
         R"(C:\x\Quorvantile\QuorvantileAgent.exe)", R"(C:\x\Quorvantile)", "QuorvantileAgent.exe",
         true},
        // A trailing separator names the folder itself.
        {kWin, "C:/Users//a/./AppData/", R"(C:\Users\a\AppData)", R"(C:\Users\a\AppData)",
         "AppData", true},
        {kWin, R"(C:\..\a)", R"(C:\a)", R"(C:\)", "a", true},
        {kWin, R"(C:\)", R"(C:\)", R"(C:\)", "\\", true},
        {kWin, "C:", "C:.", "C:.", "\\", false},
        {kWin, "C:a\\b", R"(C:a\b)", "C:a", "b", false},
        {kWin, R"(\\server\share\Quorvantile\x.exe)", R"(\\server\share\Quorvantile\x.exe)",
         R"(\\server\share\Quorvantile)", "x.exe", true},
        {kWin, "//server/share", R"(\\server\share)", "//server/share", "\\", true},
        {kWin, R"(\rooted\but\no\drive)", R"(\rooted\but\no\drive)", R"(\rooted\but\no)", "drive",
         false},
        {kWin, R"(..\a\..\..\b)", R"(..\..\b)", R"(..\..)", "b", false},
        // Dropping "." or ".." must not bring a drive to the front of a relative path.
        {kWin, R"(.\C:\Quorvantile\QuorvantileAgent.exe)",
         R"(.\C:\Quorvantile\QuorvantileAgent.exe)", R"(.\C:\Quorvantile)", "QuorvantileAgent.exe",
         false},
        {kWin, "a/../C:/x", R"(.\C:\x)", R"(.\C:)", "x", false},
        // A second drive after the first is no real path, but its folder is still clean.
        {kWin, R"(C:K:\x)", R"(C:K:\x)", "C:K:", "x", false},
        {kWin, R"(.\C:)", R"(.\C:)", ".", "C:", false},
        {kWin, "", ".", ".", ".", false},
        {kPosix, "/tmp//x/./Quorvantile/../Quorvantile/", "/tmp/x/Quorvantile",
         "/tmp/x/Quorvantile", "Quorvantile", true},
        {kPosix, "/../a", "/a", "/", "a", true},
        {kPosix, "a/../../b", "../b", "..", "b", false},
        {kPosix, R"(C:\x)", R"(C:\x)", ".", R"(C:\x)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installpaths::clean(c.path, c.style), c.cleaned) << c.path;
        EXPECT_EQ(installpaths::folderOf(c.path, c.style), c.folder) << c.path;
        EXPECT_EQ(installpaths::lastElement(c.path, c.style), c.last) << c.path;
        EXPECT_EQ(installpaths::isAbsolute(c.path, c.style), c.absolute) << c.path;
    }

    EXPECT_EQ(installpaths::join({"C:\\a\\", "", "b/c", "..", "d.json"}, kWin), R"(C:\a\b\d.json)");
    EXPECT_EQ(installpaths::join({"C:", "x"}, kWin), "C:x");
    EXPECT_EQ(installpaths::join({"", "Quorvantile", "QuorvantileAgent.exe"}, kWin),
              R"(Quorvantile\QuorvantileAgent.exe)");
    EXPECT_EQ(installpaths::join({"/tmp/x/", "Quorvantile"}, kPosix), "/tmp/x/Quorvantile");
    EXPECT_EQ(installpaths::join({"", ""}, kPosix), "");
}

TEST(InstallPathsValidInstalledExe, Cases) {
    struct Case {
        PathStyle style;
        std::string path;
        bool valid;
    };
    const Case cases[] = {
        {kWin, R"(C:\Users\a\AppData\Local\Quorvantile\QuorvantileAgent.exe)", true},
        {kWin, R"(D:\Tools\QUORVANTILE\quorvantileagent-0123456789ABCDEF.EXE)", true},
        {kWin, R"(D:\Tools\Quorvantile\QuorvantileAgent-0123456789abcdef.exe)", true},
        {kWin, R"(D:\Tools\Quorvantile\QuorvantileAgent-0123456789abcde.exe)", false},
        {kWin, R"(D:\Tools\Quorvantile\QuorvantileAgent-0123456789abcdef0.exe)", false},
        {kWin, R"(D:\Tools\Quorvantile\QuorvantileAgent-0123456789abcdeg.exe)", false},
        {kWin, R"(D:\Tools\Quorvantile2\QuorvantileAgent-0123456789abcdef.exe)", false},
        {kWin, R"(D:\Tools\Quorvantile\sub\QuorvantileAgent.exe)", false},
        {kWin, R"(Quorvantile\QuorvantileAgent.exe)", false},
        {kWin, R"(\Quorvantile\QuorvantileAgent.exe)", false},
        {kWin, R"(C:Quorvantile\QuorvantileAgent.exe)", false},
        {kWin, R"(C:\x\Quorvantile\..\Quorvantile\QuorvantileAgent.exe)", true},
        {kWin, R"(C:\x\Quorvantile\sub\..\QuorvantileAgent.exe)", true},
        {kWin, "C:/x/Quorvantile/QuorvantileAgent.exe", true},
        {kWin, R"(\\server\share\Quorvantile\QuorvantileAgent.exe)", true},
        {kWin, R"(C:\Quorvantile\QuorvantileAgent.exe.bak)", false},
        {kWin, R"(C:\Quorvantile\QuorvantileAgent-.exe)", false},
        {kWin, R"(C:\Quorvantile\Other.exe)", false},
        {kWin, "", false},
        {kPosix, "/tmp/x/Quorvantile/QuorvantileAgent.exe", true},
        {kPosix, "/tmp/x/quorvantile/QuorvantileAgent-00112233445566ff.exe", true},
        {kPosix, "/tmp/x/build/QuorvantileAgent", false},
        {kPosix, "tmp/Quorvantile/QuorvantileAgent.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installpaths::validInstalledExe(c.path, c.style), c.valid) << c.path;
    }
}

TEST(InstallPathsNewTarget, MakesAVersionedNameInsideAnInstallFolder) {
    testing_support::TestSystem system;
    system.fixedRandom = {0x01, 0xab, 0x00, 0xff, 0x10, 0x2c, 0x99, 0x7e};
    struct Case {
        PathStyle style;
        std::string folder;
        std::string target;  // empty: refused
    };
    const Case cases[] = {
        {kWin, R"(C:\Apps\quorVANTILE)",
         R"(C:\Apps\quorVANTILE\QuorvantileAgent-01ab00ff102c997e.exe)"},
        {kWin, R"(C:\Apps\Quorvantile\)",
         R"(C:\Apps\Quorvantile\QuorvantileAgent-01ab00ff102c997e.exe)"},
        {kWin, R"(C:\Apps)", ""},
        {kWin, R"(Apps\Quorvantile)", ""},
        {kPosix, "/home/a/Quorvantile",
         "/home/a/Quorvantile/QuorvantileAgent-01ab00ff102c997e.exe"},
        {kPosix, "home/Quorvantile", ""},
    };
    for (const auto& c : cases) {
        auto target = installpaths::newTarget(system, c.folder, c.style);
        if (c.target.empty()) {
            ASSERT_FALSE(target.ok()) << c.folder;
            EXPECT_EQ(target.error().text(), "설치 폴더가 올바르지 않습니다");
        } else {
            ASSERT_TRUE(target.ok()) << c.folder << ": " << target.error().text();
            EXPECT_EQ(*target, c.target);
        }
    }

    system.fixedRandom.clear();
    auto first = installpaths::newTarget(system, R"(C:\Quorvantile)", kWin);
    auto second = installpaths::newTarget(system, R"(C:\Quorvantile)", kWin);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(*first, *second);

    system.failRandom = true;
    auto failed = installpaths::newTarget(system, R"(C:\Quorvantile)", kWin);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "random source unavailable");
}

TEST(InstallPathsCopyNewAgent, CopiesIntoANewFileOnly) {
    TempFolder folder;
    const std::string source = folder / "source.exe";
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    writeText(source, content);

    const std::string target = folder / "Quorvantile/QuorvantileAgent-0000000000000001.exe";
    std::filesystem::create_directories(installpaths::folderOf(target));
    ASSERT_TRUE(installpaths::copyNewAgent(source, target).ok());
    EXPECT_EQ(readText(target), content);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif

    // An existing file is never written over.
    writeText(source, "newer");
    EXPECT_FALSE(installpaths::copyNewAgent(source, target).ok());
    EXPECT_EQ(readText(target), content);

    // A missing source creates nothing.
    const std::string other = folder / "Quorvantile/QuorvantileAgent-0000000000000002.exe";
    EXPECT_FALSE(installpaths::copyNewAgent(folder / "missing.exe", other).ok());
    EXPECT_FALSE(exists(other));

    // A source that opens but cannot be read (a folder, on Linux) fails after the target was
    // made; the target goes again.
    EXPECT_FALSE(installpaths::copyNewAgent(folder.str(), other).ok());
    EXPECT_FALSE(exists(other));
}

TEST(InstallPathsLooksSynced, Cases) {
    struct Case {
        PathStyle style;
        std::string path;
        bool synced;
    };
    const Case cases[] = {
        {kWin, R"(C:\Users\a\OneDrive\Desktop)", true},
        {kWin, R"(C:\Users\a\OneDrive - Firm\x)", true},
        {kWin, R"(C:\Users\a\onedriver)", true},
        {kWin, "C:/Users/a/ONEDRIVE/Quorvantile", true},
        {kWin, R"(C:\Users\a\MyOneDrive)", false},
        {kWin, R"(C:\Users\a\AppData\Local\Quorvantile)", false},
        {kWin, R"(C:\Users\a\Dropbox)", false},
        {kPosix, "/home/a/OneDrive/x", true},
        {kPosix, "/home/a/drive", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installpaths::looksSynced(c.path, c.style), c.synced) << c.path;
    }
}

TEST(InstallPathsDefaultAppPath, PrefersLocalAppDataThenTheRoamingFolder) {
    struct Case {
        PathStyle style;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const Case cases[] = {
        {kWin,
         {{"LOCALAPPDATA", R"(C:\Users\a\AppData\Local)"}, {"APPDATA", R"(C:\Roaming)"}},
         R"(C:\Users\a\AppData\Local\Quorvantile\QuorvantileAgent.exe)"},
        {kWin,
         {{"LOCALAPPDATA", ""}, {"APPDATA", R"(C:\Roaming)"}},
         R"(C:\Roaming\Quorvantile\QuorvantileAgent.exe)"},
        {kWin, {}, R"(Quorvantile\QuorvantileAgent.exe)"},
        {kPosix, {{"LOCALAPPDATA", "/tmp/x"}}, "/tmp/x/Quorvantile/QuorvantileAgent.exe"},
        {kPosix,
         {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/a"}},
         "/cfg/Quorvantile/QuorvantileAgent.exe"},
        {kPosix, {{"HOME", "/home/a"}}, "/home/a/.config/Quorvantile/QuorvantileAgent.exe"},
        {kPosix, {{"XDG_CONFIG_HOME", "relative"}}, "Quorvantile/QuorvantileAgent.exe"},
    };
    for (const auto& c : cases) {
        testing_support::TestSystem system;
        system.env = c.env;
        EXPECT_EQ(installpaths::defaultAppPath(system, c.style), c.expected);
    }
}

using testing_support::MemoryRegistry;

std::vector<std::uint8_t> utf16(std::u16string_view text, bool nul = true) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (nul) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

TEST(InstallPathsRegisteredAppPath, AcceptsOnlyASaneTextNamingAnInstalledExecutable) {
    const std::u16string good =
        uR"(C:\Users\김\AppData\Local\Quorvantile\QuorvantileAgent-00112233445566ff.exe)";
    struct Case {
        const char* name;
        std::optional<platform::RegistryValue> value;  // nothing: no key at all
        std::string expected;
    };
    const Case cases[] = {
        {"no key", std::nullopt, ""},
        {"valid", platform::RegistryValue{platform::kRegSz, utf16(good)},
         R"(C:\Users\김\AppData\Local\Quorvantile\QuorvantileAgent-00112233445566ff.exe)"},
        {"without its NUL", platform::RegistryValue{platform::kRegSz, utf16(good, false)},
         R"(C:\Users\김\AppData\Local\Quorvantile\QuorvantileAgent-00112233445566ff.exe)"},
        {"another type", platform::RegistryValue{2, utf16(good)}, ""},
        {"shorter than 4 bytes", platform::RegistryValue{platform::kRegSz, {'C', 0, 0}}, ""},
        {"longer than 8192 bytes",
         platform::RegistryValue{platform::kRegSz, utf16(u"C:\\" + std::u16string(4090, u'a') +
                                                         u"\\Quorvantile\\QuorvantileAgent.exe")},
         ""},
        {"not an install folder",
         platform::RegistryValue{platform::kRegSz, utf16(uR"(C:\Apps\QuorvantileAgent.exe)")}, ""},
    };
    for (const auto& c : cases) {
        MemoryRegistry registry;
        if (c.value) registry.put("Software\\Quorvantile", "InstallPath", *c.value);
        EXPECT_EQ(installpaths::registeredAppPath(registry, kWin), c.expected) << c.name;
        EXPECT_EQ(registry.openHandles, 0) << c.name << ": a key was left open";
        EXPECT_EQ(registry.calls.front(), "open Software\\Quorvantile 131097") << c.name;
    }
}

TEST(InstallPathsAppPath, FallsBackToTheDefaultPath) {
    auto system = std::make_unique<testing_support::TestSystem>();
    system->env["LOCALAPPDATA"] = R"(C:\Local)";
    auto registry = std::make_unique<MemoryRegistry>();
    MemoryRegistry& recorded = *registry;
    platform::Platform platform;
    platform.system = std::move(system);
    platform.registry = std::move(registry);

    EXPECT_EQ(installpaths::appPath(platform, kWin),
              R"(C:\Local\Quorvantile\QuorvantileAgent.exe)");
    recorded.put("Software\\Quorvantile", "InstallPath",
                 platform::RegistryValue{platform::kRegSz,
                                         utf16(uR"(E:\Quorvantile\QuorvantileAgent.exe)")});
    EXPECT_EQ(installpaths::appPath(platform, kWin), R"(E:\Quorvantile\QuorvantileAgent.exe)");
}

TEST(InstallPathsRegisterAppPath, WritesTheTextWithItsNul) {
    const std::string exe = R"(C:\A b\Quorvantile\QuorvantileAgent-00112233445566ff.exe)";
    MemoryRegistry registry;
    ASSERT_TRUE(installpaths::registerAppPath(registry, exe, kWin).ok());
    EXPECT_EQ(registry.calls, (std::vector<std::string>{"create Software\\Quorvantile 131078",
                                                        "set InstallPath", "close"}));
    const auto stored = registry.value("Software\\Quorvantile", "InstallPath");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, platform::kRegSz);
    EXPECT_EQ(stored->data, utf16(uR"(C:\A b\Quorvantile\QuorvantileAgent-00112233445566ff.exe)"));
    EXPECT_EQ(installpaths::registeredAppPath(registry, kWin), exe);
}

TEST(InstallPathsRegisterAppPath, Failures) {
    MemoryRegistry outside;
    auto refused = installpaths::registerAppPath(outside, R"(C:\Apps\QuorvantileAgent.exe)", kWin);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "설치 위치가 올바르지 않아요");
    EXPECT_TRUE(outside.calls.empty());

    const std::string exe = R"(C:\Quorvantile\QuorvantileAgent.exe)";
    MemoryRegistry noKey;
    noKey.failEveryCreate = 5;
    auto create = installpaths::registerAppPath(noKey, exe, kWin);
    ASSERT_FALSE(create.ok());
    EXPECT_EQ(create.error().text(), "설치 위치 등록 실패: text of 5 / 5");

    MemoryRegistry noValue;
    noValue.failEverySet = 1021;
    auto set = installpaths::registerAppPath(noValue, exe, kWin);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().text(), "설치 위치 저장 실패: 1021");
    EXPECT_EQ(noValue.openHandles, 0);
}

}  // namespace

namespace {

// A system program is the system folder joined with its name; a folder that is missing or not
// absolute gives an error, never a bare name that a search would complete.
TEST(InstallPathsSystemProgram, JoinsTheSystemFolderOrFails) {
    struct Case {
        const char* name;
        std::optional<std::string> folder;
        PathStyle style;
        std::optional<std::string> program;  // nothing: an error
    };
    const Case cases[] = {
        {"drive", "C:\\Windows\\System32", kWin, "C:\\Windows\\System32\\reg.exe"},
        {"trailing separator", "C:\\Windows\\System32\\", kWin, "C:\\Windows\\System32\\reg.exe"},
        {"share", "\\\\host\\share\\sys", kWin, "\\\\host\\share\\sys\\reg.exe"},
        {"posix", "/windows/system32", kPosix, "/windows/system32/reg.exe"},
        {"relative", "System32", kWin, std::nullopt},
        {"drive-relative", "C:System32", kWin, std::nullopt},
        {"empty", "", kWin, std::nullopt},
        {"no folder", std::nullopt, kWin, std::nullopt},
    };
    for (const auto& c : cases) {
        testing_support::TestSystem system;
        system.systemFolderPath = c.folder;
        const auto program = installpaths::systemProgram(system, "reg.exe", c.style);
        if (c.program) {
            ASSERT_TRUE(program) << c.name << ": " << program.error().text();
            EXPECT_EQ(*program, *c.program) << c.name;
        } else {
            EXPECT_FALSE(program) << c.name;
        }
    }
}

}  // namespace
