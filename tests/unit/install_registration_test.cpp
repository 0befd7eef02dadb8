// The URL scheme, the uninstall entry and its remover copy, and the one registry writer they use.
#include "install/registration.h"

#include <gtest/gtest.h>

#include "agentversion/versions.h"
#include "install_fakes.h"
#include "installpaths/paths.h"

namespace {

using install_testing::InstallPlatform;
using install_testing::MemoryRegistry;
using install_testing::TempFolder;

constexpr std::string_view kCommandKey = "Software\\Classes\\quorvantile\\shell\\open\\command";
constexpr std::string_view kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantile";

// An installed executable path in this platform's form.
std::string installedExe(const TempFolder& root) {
    return installpaths::join({root.str(), "Quorvantile", "QuorvantileAgent-00112233445566ff.exe"});
}

TEST(InstallSetRegistryString, WritesOneTextValueAndReportsEachFailureWithTheKey) {
    MemoryRegistry registry;
    ASSERT_TRUE(install::setRegistryString(registry, "Software\\A\\B", "", "data"));
    EXPECT_EQ(registry.text("Software\\A\\B", ""), "data");
    EXPECT_EQ(registry.openHandles, 0);

    registry.failCreate[MemoryRegistry::fold("Software\\A\\C")] = 5;
    auto refused = install::setRegistryString(registry, "Software\\A\\C", "x", "data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "프로그램 실행 링크 등록 실패 (Software\\A\\C): text of 5 / 5");

    registry.failSet[MemoryRegistry::fold("Software\\A\\D\\x")] = 1013;
    auto notSet = install::setRegistryString(registry, "Software\\A\\D", "x", "data");
    ASSERT_FALSE(notSet);
    EXPECT_EQ(notSet.error().text(), "프로그램 실행 링크 설정 실패 (Software\\A\\D): 1013");
    EXPECT_EQ(registry.openHandles, 0);

    EXPECT_FALSE(
        install::setRegistryString(registry, "Software\\A\\E", "x", std::string("a\0b", 3)));
    EXPECT_FALSE(registry.text("Software\\A\\E", "x"));
}

TEST(InstallLaunchProtocol, RegistersTheSchemeWithTheLaunchCommand) {
    TempFolder root;
    const std::string exe = installedExe(root);
    MemoryRegistry registry;
    ASSERT_TRUE(install::registerLaunchProtocol(registry, exe));
    const std::vector<std::string> expected = {
        "software\\classes\\quorvantile\\=URL:Quor Vantile Launcher",
        "software\\classes\\quorvantile\\url protocol=",
        "software\\classes\\quorvantile\\shell\\open\\command\\=\"" + exe + "\" --launch \"%1\"",
    };
    EXPECT_EQ(registry.writes, expected);
}

TEST(InstallLaunchProtocol, APathOutsideAnInstallFolderWritesNothing) {
    TempFolder root;
    MemoryRegistry registry;
    auto status = install::registerLaunchProtocol(
        registry, installpaths::join(root.str(), "QuorvantileAgent.exe"));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "유효하지 않은 프로그램 실행 경로");
    EXPECT_TRUE(registry.writes.empty());
}

TEST(InstallLaunchProtocol, TheFirstFailureStopsTheRest) {
    TempFolder root;
    MemoryRegistry registry;
    registry.failSet[MemoryRegistry::fold("Software\\Classes\\quorvantile\\URL Protocol")] = 5;
    EXPECT_FALSE(install::registerLaunchProtocol(registry, installedExe(root)));
    EXPECT_EQ(registry.writes.size(), 1u);
    EXPECT_FALSE(registry.hasKey(kCommandKey));
}

struct UninstallFixture : ::testing::Test {
    TempFolder local;
    TempFolder install;
    InstallPlatform p;
    std::string remover = std::string(4096, 'R');

    UninstallFixture() { p.system->env["LOCALAPPDATA"] = local.str(); }
    std::string copyPath() const {
        return installpaths::join(
            {local.str(), "QuorvantileMaintenance", "QuorvantileRemove-17rc1.exe"});
    }
    base::Status registerEntry(std::optional<std::string_view> bytes) {
        return install::registerUninstallEntry(*p.system, *p.registry, bytes,
                                               installedExe(install));
    }
};

TEST_F(UninstallFixture, WritesTheRemoverCopyAndTheFiveValues) {
    ASSERT_TRUE(registerEntry(remover));
    EXPECT_EQ(data_testing::readText(copyPath()), remover);
    const std::string key = MemoryRegistry::fold(kUninstallKey);
    const std::vector<std::string> expected = {
        key + "\\displayname=Quor Vantile",
        key + "\\displayversion=" + std::string(agentversion::kAgentVersion),
        key + "\\publisher=Quor Vantile Project",
        key + "\\installlocation=" + installpaths::join(install.str(), "Quorvantile"),
        key + "\\uninstallstring=\"" + copyPath() + "\"",
    };
    EXPECT_EQ(p.registry->writes, expected);
    // Nothing but the copy in the maintenance folder: no temporary file stays behind.
    EXPECT_EQ(data_testing::namesStartingWith(
                  installpaths::join(local.str(), "QuorvantileMaintenance"), "")
                  .size(),
              1u);
}

TEST_F(UninstallFixture, AnExistingRemoverCopyStaysWhateverItHolds) {
    data_testing::writeText(copyPath(), "an older remover");
    ASSERT_TRUE(registerEntry(remover));
    EXPECT_EQ(data_testing::readText(copyPath()), "an older remover");
    EXPECT_EQ(p.registry->writes.size(), 5u);
}

TEST_F(UninstallFixture, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        std::string exe;
        bool localAppData;
        std::string text;
    };
    const std::string good = installedExe(install);
    const Case cases[] = {
        {"no remover", std::nullopt, good, true, "패키지에 제거 도구가 포함되어 있지 않습니다"},
        {"a remover of 1023 bytes", std::string(1023, 'R'), good, true,
         "패키지에 제거 도구가 포함되어 있지 않습니다"},
        {"no LOCALAPPDATA", remover, good, false, "Windows 사용자 설치 위치를 찾지 못했습니다"},
        {"an exe outside an install folder", remover,
         installpaths::join(install.str(), "QuorvantileAgent.exe"), true,
         "설치 실행 파일 경로가 유효하지 않습니다"},
    };
    for (const auto& c : cases) {
        InstallPlatform fresh;
        if (c.localAppData) fresh.system->env["LOCALAPPDATA"] = local.str();
        std::optional<std::string_view> bytes;
        if (c.bytes) bytes = *c.bytes;
        auto status = install::registerUninstallEntry(*fresh.system, *fresh.registry, bytes, c.exe);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().text(), c.text) << c.what;
        EXPECT_TRUE(fresh.registry->writes.empty()) << c.what;
        EXPECT_FALSE(data_testing::exists(copyPath())) << c.what;
    }
}

TEST_F(UninstallFixture, ARemoverOfExactly1024BytesIsEnough) {
    ASSERT_TRUE(registerEntry(std::string(1024, 'R')));
}

TEST(InstallEmbeddedRemover, TheTreeCarriesTheCrossBuiltRemover) {
    const auto remover = install::embeddedRemover();
    ASSERT_TRUE(remover);
    ASSERT_GE(remover->size(), install::kMinRemoverBytes);
    // A Windows program: the "MZ" header and, where it points, the "PE\0\0" signature.
    EXPECT_EQ(remover->substr(0, 2), "MZ");
    const auto peOffset = static_cast<unsigned char>((*remover)[0x3C]) |
                          static_cast<unsigned char>((*remover)[0x3D]) << 8;
    ASSERT_LT(static_cast<std::size_t>(peOffset) + 4, remover->size());
    EXPECT_EQ(remover->substr(peOffset, 4), std::string_view("PE\0\0", 4));
}

}  // namespace
