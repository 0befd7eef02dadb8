// The whole install and update flow, with scripted boxes, an in-memory registry and fake agents
// on loopback ports: the old one the handover meets, the new one a start brings up.
#include "install/install.h"

#include <gtest/gtest.h>

#include "agentversion/versions.h"
#include "install_fakes.h"
#include "installpaths/installpaths.h"

namespace {

using data_testing::exists;
using data_testing::namesStartingWith;
using data_testing::readText;
using data_testing::writeText;
using install_testing::FakeAgent;
using install_testing::InstallPlatform;
using install_testing::MemoryRegistry;
using install_testing::TempFolder;
using testing_support::TestSystem;

const std::string kNotConnected =
    "새 실행 도구를 설치했지만 연결되지 않았습니다. 포트 8765 사용 여부와 보안 프로그램을 확인해 "
    "주세요. 이전 버전 실행 파일은 그대로 보존했습니다.";

// Members are public: the table of early failures arranges the fixture from outside.
class InstallFlow : public ::testing::Test {
public:
    InstallFlow() {
        p.system->env["LOCALAPPDATA"] = local.str();
        p.system->exePath = downloads / "QuorvantileSetup.exe";
        writeText(*p.system->exePath, std::string(3000, 'A'));
        settings.remover = remover;
        settings.handover.agent.port = oldPort.port();
        settings.handover.quitPollInterval = std::chrono::milliseconds(10);
        settings.agent.port = newPort.port();
        settings.pollInterval = std::chrono::milliseconds(20);
        // The new agent comes up on its port when the installer starts it.
        p.system->onStart = [this](const TestSystem::Start& start) -> base::Status {
            if (start.program.ends_with(".exe") &&
                start.arguments == std::vector<std::string>{"--agent"} && startsAgent &&
                !newAgent) {
                newPort.release();
                newAgent = std::make_unique<FakeAgent>(FakeAgent::Behaviour{}, settings.agent.port);
            }
            return {};
        };
    }

    std::string defaultFolder() const { return local / "Quorvantile"; }
    std::vector<std::string> agentsIn(const std::string& folder) const {
        return namesStartingWith(folder, "QuorvantileAgent-");
    }
    base::Status run() { return install::install(p.platform, settings); }

    TempFolder local;
    TempFolder downloads;
    // Held until a fake agent takes them: the handover's finds nobody, the new agent's is free
    // for it when the installer starts it.
    install_testing::PortReservation oldPort;
    install_testing::PortReservation newPort;
    InstallPlatform p;
    std::string remover = std::string(2048, 'R');
    install::InstallSettings settings;
    bool startsAgent = true;
    std::unique_ptr<FakeAgent> newAgent;
};

TEST_F(InstallFlow, ACancelledQuestionChangesNothingAndReportsNothing) {
    for (const std::vector<int>& answers :
         {std::vector<int>{platform::kIdCancel}, std::vector<int>{}}) {
        p.dialogs->scriptAnswers(answers);
        EXPECT_TRUE(run());
    }
    EXPECT_FALSE(exists(defaultFolder()));
    EXPECT_TRUE(p.system->starts().empty());
    EXPECT_TRUE(p.registry->writes.empty());
    const auto shown = p.dialogs->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Quor Vantile 설치 확인");
    EXPECT_EQ(shown[0].style, 33u);
    EXPECT_EQ(shown[0].text,
              "Quor Vantile를 설치하거나 업데이트할까요?\n\n설치하면 Windows 로그인 시 연결 도구가 "
              "자동 시작됩니다.\n웹사이트에서 매크로 실행을 제어할 수 있고, Windows 시작 앱에서 "
              "자동 시작을 해제할 수 있습니다.\n\n계속하려면 확인을 누르세요.");
}

TEST_F(InstallFlow, AFreshInstallCopiesStartsRegistersAndOpensTheEditor) {
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_TRUE(status) << status.error().text();

    const auto agents = agentsIn(defaultFolder());
    ASSERT_EQ(agents.size(), 1u);
    const std::string target = installpaths::join(defaultFolder(), agents[0]);
    EXPECT_TRUE(installpaths::validInstalledExe(target));
    EXPECT_EQ(readText(target), readText(*p.system->exePath));

    // The agent runs in its install folder, the browser opener is the system's own, by path.
    const std::vector<TestSystem::Start> starts = {
        {target, {"--agent"}, true, installpaths::clean(defaultFolder())},
        {p.system->systemProgram("rundll32.exe"),
         {"url.dll,FileProtocolHandler", "http://127.0.0.1:8765"},
         false,
         *p.system->systemFolderPath},
    };
    EXPECT_EQ(p.system->starts(), starts);

    const std::string classes = "software\\classes\\quorvantile";
    const std::string uninstall =
        "software\\microsoft\\windows\\currentversion\\uninstall\\quorvantile";
    const std::string copy =
        installpaths::join({local.str(), "QuorvantileMaintenance", "QuorvantileRemove-17rc1.exe"});
    const std::vector<std::string> writes = {
        "software\\quorvantile\\installpath=" + target,
        "software\\microsoft\\windows\\currentversion\\run\\quorvantileagent=\"" + target +
            "\" --agent",
        classes + "\\=URL:Quor Vantile Launcher",
        classes + "\\url protocol=",
        classes + "\\shell\\open\\command\\=\"" + target + "\" --launch \"%1\"",
        uninstall + "\\displayname=Quor Vantile",
        uninstall + "\\displayversion=" + std::string(agentversion::kAgentVersion),
        uninstall + "\\publisher=Quor Vantile Project",
        uninstall + "\\installlocation=" + defaultFolder(),
        uninstall + "\\uninstallstring=\"" + copy + "\"",
    };
    EXPECT_EQ(p.registry->writes, writes);
    EXPECT_EQ(readText(copy), remover);
    EXPECT_EQ(p.registry->openHandles, 0);
}

TEST_F(InstallFlow, AnUpdateHandsOverAndAddsASecondExecutableBesideTheFirst) {
    p.dialogs->scriptAnswers({platform::kIdOk, platform::kIdOk});
    ASSERT_TRUE(run());
    const auto first = agentsIn(defaultFolder());
    ASSERT_EQ(first.size(), 1u);
    writeText(installpaths::join(defaultFolder(), "workspace.json"), "work");

    // The agent of the first install now holds the handover's port.
    oldPort.release();
    FakeAgent old({}, settings.handover.agent.port);
    newAgent.reset();
    ASSERT_TRUE(run());
    EXPECT_EQ(old.count("/api/quit"), 1u);
    const auto both = agentsIn(defaultFolder());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(std::find(both.begin(), both.end(), first[0]), both.end());
    EXPECT_EQ(readText(installpaths::join(defaultFolder(), "workspace.json")), "work");
    const auto installed = p.registry->text("Software\\Quorvantile", "InstallPath");
    ASSERT_TRUE(installed);
    EXPECT_NE(*installed, installpaths::join(defaultFolder(), first[0]));
}

TEST_F(InstallFlow, AnInstallInASyncedFolderMovesToTheDefaultFolderAndCarriesTheWorkOver) {
    TempFolder synced;
    const std::string oldFolder = installpaths::join({synced.str(), "OneDrive", "Quorvantile"});
    const std::string oldExe = installpaths::join(oldFolder, "QuorvantileAgent.exe");
    writeText(oldExe, "old agent");
    writeText(installpaths::join(oldFolder, "workspace.json"), "work");
    writeText(installpaths::join({oldFolder, "profiles", "m.json"}), "named");
    writeText(installpaths::join({defaultFolder(), "profiles", "m.json"}), "kept");
    p.registry->put("Software\\Quorvantile", "InstallPath", oldExe);
    p.dialogs->scriptAnswers({platform::kIdOk});

    ASSERT_TRUE(run());
    EXPECT_EQ(agentsIn(defaultFolder()).size(), 1u);
    EXPECT_TRUE(agentsIn(oldFolder).empty());
    EXPECT_EQ(readText(installpaths::join(defaultFolder(), "workspace.json")), "work");
    EXPECT_EQ(readText(installpaths::join({defaultFolder(), "profiles", "m.json"})), "kept");
    EXPECT_EQ(readText(oldExe), "old agent");
}

TEST_F(InstallFlow, ANewAgentThatNeverAnswersEndsAfterThreeStartsAndRegistersNothing) {
    startsAgent = false;
    settings.pollsPerStart = 3;
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), kNotConnected);
    const auto starts = p.system->starts();
    ASSERT_EQ(starts.size(), 3u);
    for (const auto& start : starts)
        EXPECT_EQ(start.arguments, std::vector<std::string>{"--agent"});
    EXPECT_EQ(agentsIn(defaultFolder()).size(), 1u);
    EXPECT_TRUE(p.registry->writes.empty());
}

TEST_F(InstallFlow, AnAgentOfAnotherVersionIsNotReady) {
    startsAgent = false;
    settings.pollsPerStart = 2;
    newPort.release();
    FakeAgent other({.version = "17.5.0"}, settings.agent.port);
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), kNotConnected);
    EXPECT_EQ(other.count("/api/boot"), 6u);
}

TEST_F(InstallFlow, ATooSmallRemoverFailsTheUninstallEntryAfterRunValueAndScheme) {
    remover = std::string(1000, 'R');
    settings.remover = remover;
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(),
              "Windows 앱 제거 항목 등록 실패: 패키지에 제거 도구가 포함되어 있지 않습니다");
    EXPECT_TRUE(
        p.registry->text("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "QuorvantileAgent"));
    EXPECT_TRUE(p.registry->text("Software\\Classes\\quorvantile\\shell\\open\\command", ""));
    EXPECT_FALSE(
        p.registry->hasKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantile"));
    // The new agent runs; the browser is not opened.
    EXPECT_EQ(p.system->starts().size(), 1u);
}

// Without a system folder there is no safe rundll32.exe to start: the install succeeds and the
// browser stays closed rather than a program of that name being searched for.
TEST_F(InstallFlow, WithoutASystemFolderTheEditorIsNotOpenedByABareName) {
    p.system->systemFolderPath.reset();
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_TRUE(status) << status.error().text();
    const auto starts = p.system->starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>{"--agent"});
}

TEST_F(InstallFlow, EachEarlyFailureReturnsItsText) {
    struct Case {
        const char* what;
        std::function<void(InstallFlow&)> arrange;
        std::string textStart;
        std::string textEnd;
        bool targetLeft;
    };
    const Case cases[] = {
        {"a program on the port that is not an agent",
         [](InstallFlow& t) {
             t.oldPort.release();
             t.newAgent = std::make_unique<FakeAgent>(
                 FakeAgent::Behaviour{.bootBody = "<html></html>"}, t.settings.handover.agent.port);
         },
         "8765번 포트에서 Quor Vantile 실행 도구를 확인할 수 없습니다.", "", false},
        {"a source that cannot be copied",
         [](InstallFlow& t) { t.p.system->exePath = t.downloads / "missing.exe"; },
         "새 실행 도구 파일을 저장하지 못했습니다: ",
         "\nOneDrive 바탕 화면 등의 동기화 폴더라면 기본 설치 위치(LOCALAPPDATA)를 선택해 주세요.",
         false},
        {"a start that fails",
         [](InstallFlow& t) {
             t.p.system->onStart = [](const TestSystem::Start&) {
                 return base::Status(base::Error("start x: denied"));
             };
         },
         "설치 후 실행 실패: start x: denied", "", true},
    };
    for (const auto& c : cases) {
        TempFolder fresh;
        p.system->env["LOCALAPPDATA"] = fresh.str();
        p.system->exePath = downloads / "QuorvantileSetup.exe";
        newAgent.reset();
        c.arrange(*this);
        p.dialogs->scriptAnswers({platform::kIdOk});
        auto status = run();
        ASSERT_FALSE(status) << c.what;
        EXPECT_TRUE(status.error().text().starts_with(c.textStart)) << status.error().text();
        EXPECT_TRUE(status.error().text().ends_with(c.textEnd)) << status.error().text();
        EXPECT_EQ(agentsIn(installpaths::join(fresh.str(), "Quorvantile")).size(),
                  c.targetLeft ? 1u : 0u)
            << c.what;
        EXPECT_TRUE(p.registry->writes.empty()) << c.what;
        p.system->onStart = nullptr;
    }
}

TEST_F(InstallFlow, AFailedMigrationDeletesTheNewExecutable) {
    TempFolder synced;
    const std::string oldFolder = installpaths::join({synced.str(), "OneDrive", "Quorvantile"});
    writeText(installpaths::join({oldFolder, "profiles", "m.json"}), "named");
    p.registry->put("Software\\Quorvantile", "InstallPath",
                    installpaths::join(oldFolder, "QuorvantileAgent.exe"));
    // A file where the profiles folder must go.
    writeText(installpaths::join(defaultFolder(), "profiles"), "in the way");
    p.dialogs->scriptAnswers({platform::kIdOk});
    auto status = run();
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().text().starts_with("저장된 작업을 옮기지 못했습니다: "))
        << status.error().text();
    EXPECT_TRUE(agentsIn(defaultFolder()).empty());
    EXPECT_TRUE(p.system->starts().empty());
}

TEST_F(InstallFlow, ThePickerChoosesTheFolder) {
    settings.folderPrompt = true;
    enum class Pick { Folder, Cancel, Relative, Unreadable };
    struct Case {
        Pick pick;
        std::string name;       // the picked folder inside a fresh folder
        std::string installed;  // where the agent goes, inside the same folder; empty: nowhere
        std::string error;
    };
    const Case cases[] = {
        {Pick::Folder, "Apps", "Apps/Quorvantile", ""},
        {Pick::Folder, "Apps/quorvantile", "Apps/quorvantile", ""},
        {Pick::Folder, "QUORVANTILE", "QUORVANTILE", ""},
        {Pick::Cancel, "", "", ""},
        {Pick::Relative, "", "", "절대 경로의 폴더만 선택할 수 있어요"},
        {Pick::Unreadable, "", "", "선택한 폴더를 읽을 수 없습니다: Access is denied."},
    };
    for (const auto& c : cases) {
        TempFolder root;
        newAgent.reset();
        p.dialogs->scriptAnswers({platform::kIdOk});
        switch (c.pick) {
            case Pick::Folder:
                p.dialogs->scriptFolders({std::optional<std::string>(root / c.name)});
                break;
            case Pick::Cancel: p.dialogs->scriptFolders({std::optional<std::string>()}); break;
            case Pick::Relative:
                p.dialogs->scriptFolders({std::optional<std::string>("Apps")});
                break;
            case Pick::Unreadable:
                p.dialogs->scriptFolders({base::Error("Access is denied.")});
                break;
        }
        auto status = run();
        if (c.error.empty()) {
            ASSERT_TRUE(status) << status.error().text();
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().text(), c.error);
        }
        if (!c.installed.empty()) {
            EXPECT_EQ(agentsIn(root / c.installed).size(), 1u) << c.installed;
        } else {
            EXPECT_TRUE(namesStartingWith(root.str(), "").empty());
        }
    }
    EXPECT_FALSE(exists(defaultFolder()));
    const auto titles = p.dialogs->pickerTitles();
    ASSERT_EQ(titles.size(), std::size(cases));
    EXPECT_EQ(titles[0],
              "Quor Vantile를 설치할 폴더를 선택하세요 (이 폴더 안에 Quorvantile 폴더 생성)");
}

}  // namespace
