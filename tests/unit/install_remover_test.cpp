// The remover's run: its safety test, its question, the handover and what it deletes.
#include "remover/remover.h"

#include <filesystem>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "agentversion/versions.h"
#include "install_fakes.h"
#include "installpaths/installpaths.h"

namespace {

using data_testing::exists;
using data_testing::writeText;
using install_testing::FakeAgent;
using install_testing::InstallPlatform;
using install_testing::TempFolder;
using testing_support::TestSystem;

constexpr std::string_view kCaption = "Quor Vantile 삭제";
const std::string kUnsafe = "설치 폴더를 안전하게 확인하지 못했습니다. 삭제를 중단합니다.";
const std::string kRemoved =
    "Quor Vantile가 삭제됐습니다. 다운로드 폴더의 설치 EXE는 필요하면 별도로 삭제해 주세요.";

class InstallRemover : public ::testing::Test {
protected:
    InstallRemover() {
        p.system->env["LOCALAPPDATA"] = local.str();
        settings.agentBase = "http://127.0.0.1:" + std::to_string(agentPort.port());
        settings.quitPollInterval = std::chrono::milliseconds(10);
    }
    std::string folder() const { return local / "Quorvantile"; }
    std::string question(const std::string& folder) const {
        return "Quor Vantile를 삭제할까요?\n\n설치 위치: " + folder +
               "\n\n자동 시작 등록과 저장된 매크로도 삭제됩니다.\n계속할까요?";
    }
    std::vector<platform::sim::SimDialogs::Shown> run() {
        remover::run(p.platform, settings);
        return p.dialogs->shown();
    }

    TempFolder local;
    // Nobody listens there until a test puts a fake agent on it.
    install_testing::PortReservation agentPort;
    InstallPlatform p;
    remover::Settings settings;
};

using Shown = platform::sim::SimDialogs::Shown;

TEST_F(InstallRemover, YesRemovesTheRegistrationsAndTheWholeInstallFolder) {
    const std::string exe = installpaths::join(folder(), "QuorvantileAgent-00112233445566ff.exe");
    writeText(exe, "agent");
    writeText(installpaths::join(folder(), "workspace.json"), "{}");
    writeText(installpaths::join({folder(), "profiles", "a.json"}), "{}");
    p.registry->put("Software\\Quorvantile", "InstallPath", exe);
    p.dialogs->scriptAnswers({platform::kIdYes});

    const std::vector<Shown> expected = {
        {std::string(kCaption), question(folder()), 36, platform::kIdYes},
        {std::string(kCaption), kRemoved, 64, platform::kIdOk},
    };
    EXPECT_EQ(run(), expected);
    EXPECT_FALSE(exists(folder()));
    EXPECT_TRUE(exists(local.str()));
    // reg.exe by its path in the system folder: the remover's own folder is not searched.
    const std::string reg = p.system->systemProgram("reg.exe");
    const std::vector<TestSystem::Start> regs = {
        {reg,
         {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
          "QuorvantileAgent", "/f"},
         false},
        {reg, {"delete", "HKCU\\Software\\Classes\\quorvantile", "/f"}, false},
        {reg,
         {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantile",
          "/f"},
         false},
    };
    EXPECT_EQ(p.system->runs(), regs);
    EXPECT_EQ(p.registry->deletedKeys, std::vector<std::string>{"Software\\Quorvantile"});
    EXPECT_FALSE(p.registry->hasKey("Software\\Quorvantile"));
}

// Without a system folder no reg.exe is searched for by name: those steps are skipped, the rest
// of the removal runs.
TEST_F(InstallRemover, WithoutASystemFolderNoRegExeRunsAndTheFolderStillGoes) {
    const std::string exe = installpaths::join(folder(), "QuorvantileAgent-00112233445566ff.exe");
    writeText(exe, "agent");
    p.registry->put("Software\\Quorvantile", "InstallPath", exe);
    p.system->systemFolderPath.reset();
    p.dialogs->scriptAnswers({platform::kIdYes});
    const auto shown = run();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, kRemoved);
    EXPECT_TRUE(p.system->runs().empty());
    EXPECT_FALSE(exists(folder()));
    EXPECT_EQ(p.registry->deletedKeys, std::vector<std::string>{"Software\\Quorvantile"});
}

TEST_F(InstallRemover, WithoutAnInstallLocationTheDefaultFolderIsTheOneAskedAbout) {
    p.dialogs->scriptAnswers({platform::kIdYes});
    const auto shown = run();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, question(folder()));
    EXPECT_EQ(shown[1].text, kRemoved);
}

TEST_F(InstallRemover, AnythingButYesChangesNothingAndShowsNothingMore) {
    writeText(installpaths::join(folder(), "QuorvantileAgent.exe"), "agent");
    for (const std::vector<int>& answers :
         {std::vector<int>{platform::kIdNo}, std::vector<int>{}}) {
        p.dialogs->scriptAnswers(answers);
        remover::run(p.platform, settings);
    }
    EXPECT_EQ(p.dialogs->shown().size(), 2u);
    EXPECT_TRUE(exists(folder()));
    EXPECT_TRUE(p.system->runs().empty());
    EXPECT_TRUE(p.registry->deletedKeys.empty());
}

TEST_F(InstallRemover, APathThatIsNotAnInstallFolderStopsBeforeTheQuestion) {
    const std::string outside = local / "Tools";
    struct Case {
        std::optional<std::string> installPath;
        bool localAppData;
        std::string text;
    };
    const Case cases[] = {
        {installpaths::join(outside, "QuorvantileAgent.exe"), true, kUnsafe},
        {installpaths::join({outside, "Quorvantile2", "QuorvantileAgent.exe"}), true, kUnsafe},
        {installpaths::join({outside, "Quorvantile", "agent.exe"}), true, kUnsafe},
        {"Quorvantile\\QuorvantileAgent.exe", true, kUnsafe},
        {std::nullopt, false, "Windows 사용자 폴더를 찾지 못해 삭제하지 않았습니다."},
    };
    for (const auto& c : cases) {
        InstallPlatform fresh;
        if (c.localAppData) fresh.system->env["LOCALAPPDATA"] = local.str();
        if (c.installPath)
            fresh.registry->put("Software\\Quorvantile", "InstallPath", *c.installPath);
        fresh.dialogs->scriptAnswers({platform::kIdYes});
        remover::run(fresh.platform, settings);
        const std::vector<Shown> expected = {{std::string(kCaption), c.text, 16, platform::kIdYes}};
        EXPECT_EQ(fresh.dialogs->shown(), expected) << c.installPath.value_or("(none)");
        EXPECT_TRUE(fresh.system->runs().empty());
    }
}

TEST_F(InstallRemover, ARunningAgentIsAskedToQuitBeforeTheFolderGoes) {
    const unsigned short port = agentPort.port();
    agentPort.release();
    // The product's pause: the fake agent has closed its listener before the first poll.
    settings.quitPollInterval = std::chrono::milliseconds(150);
    FakeAgent agent({}, port);
    p.dialogs->scriptAnswers({platform::kIdYes});
    run();
    EXPECT_EQ(agent.count("/api/quit"), 1u);
    // It stopped listening: the remover went on after the first unanswered poll.
    EXPECT_EQ(agent.count("/api/boot"), 1u);
    const auto quit = agent.requests()[1];
    EXPECT_EQ(quit.headers.get("X-Macro-Token"), FakeAgent::kToken);
    EXPECT_EQ(quit.headers.get("Content-Type"), "application/json");
    EXPECT_EQ(quit.body, "{}");
}

TEST_F(InstallRemover, AProgramThatIsNotAnAgentIsNotAskedToQuit) {
    const unsigned short port = agentPort.port();
    agentPort.release();
    for (const std::string token : {std::string(32, 'a'), std::string(65, 'a')}) {
        FakeAgent program({.bootBody = R"({"token":")" + token + R"(","version":")" +
                                       std::string(agentversion::kAgentVersion) + R"("})"},
                          port);
        remover::stopAgent(settings);
        EXPECT_EQ(program.count("/api/quit"), 0u) << token.size();
    }
}

TEST_F(InstallRemover, AnAgentThatKeepsAnsweringIsPolled35TimesThenLeft) {
    const unsigned short port = agentPort.port();
    agentPort.release();
    FakeAgent agent({.quitStatus = 403}, port);
    remover::stopAgent(settings);
    EXPECT_EQ(agent.count("/api/quit"), 1u);
    EXPECT_EQ(agent.count("/api/boot"), 36u);
}

TEST_F(InstallRemover, ReadPathReturnsTheValueUntested) {
    EXPECT_EQ(remover::readPath(*p.registry), "");
    p.registry->put("Software\\Quorvantile", "InstallPath", "C:\\Tools\\agent.exe");
    EXPECT_EQ(remover::readPath(*p.registry), "C:\\Tools\\agent.exe");
    EXPECT_EQ(p.registry->openHandles, 0);
}

#ifdef _WIN32
// A file some program still holds open (without letting others delete it) stops the deletion:
// the notice says so, and the uninstall entry and the install-location value stay, so that the
// removal can be run again once the program is closed.
TEST_F(InstallRemover, AFolderThatCannotBeDeletedIsReportedAndTheEntryStays) {
    const std::string exe = installpaths::join(folder(), "QuorvantileAgent-00112233445566ff.exe");
    writeText(exe, "agent");
    const std::string held = installpaths::join(folder(), "workspace.json");
    writeText(held, "{}");
    p.registry->put("Software\\Quorvantile", "InstallPath", exe);
    p.dialogs->scriptAnswers({platform::kIdYes});
    const HANDLE holder = CreateFileW(std::filesystem::path(held).wstring().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const auto shown = run();
    CloseHandle(holder);

    ASSERT_EQ(shown.size(), 2u);
    const std::string start = "자동 시작은 해제했지만 파일 삭제가 완료되지 않았습니다.\n" +
                              folder() + "\n작업 관리자를 확인해 주세요.\n";
    EXPECT_EQ(shown[1].caption, kCaption);
    ASSERT_GT(shown[1].text.size(), start.size()) << shown[1].text;  // the system's reason follows
    EXPECT_EQ(shown[1].text.substr(0, start.size()), start);
    EXPECT_NE(shown[1].text.find("workspace.json"), std::string::npos) << shown[1].text;
    EXPECT_EQ(shown[1].style, 16u);  // an error box
    EXPECT_TRUE(exists(held));
    // The Run value and the scheme went; the uninstall entry and the install location did not.
    EXPECT_EQ(p.system->runs().size(), 2u);
    EXPECT_TRUE(p.registry->deletedKeys.empty());
    EXPECT_EQ(remover::readPath(*p.registry), exe);
}
#else
TEST_F(InstallRemover, AnInstallFolderThatIsALinkIsNotDeleted) {
    TempFolder elsewhere;
    writeText(elsewhere / "keep.txt", "keep");
    std::filesystem::create_directory_symlink(elsewhere.str(), folder());
    p.dialogs->scriptAnswers({platform::kIdYes});
    const std::vector<Shown> expected = {{std::string(kCaption),
                                          "설치 폴더가 링크로 연결돼 있어 자동 삭제할 수 없습니다.",
                                          16, platform::kIdYes}};
    EXPECT_EQ(run(), expected);
    EXPECT_TRUE(exists(elsewhere / "keep.txt"));
    EXPECT_TRUE(p.system->runs().empty());
}
#endif

}  // namespace
