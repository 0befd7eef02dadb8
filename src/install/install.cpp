#include "install/install.h"

#include <thread>

#include "agentversion/versions.h"
#include "http/client.h"
#include "install/migrate.h"
#include "install/registration.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "installpaths/system_program.h"
#include "platform/files.h"

namespace install {

namespace {

constexpr std::string_view kConfirmCaption = "Quor Vantile 설치 확인";
constexpr std::string_view kConfirmText =
    "Quor Vantile를 설치하거나 업데이트할까요?\n\n설치하면 Windows 로그인 시 연결 도구가 자동 "
    "시작됩니다.\n웹사이트에서 매크로 실행을 제어할 수 있고, Windows 시작 앱에서 자동 시작을 "
    "해제할 "
    "수 있습니다.\n\n계속하려면 확인을 누르세요.";
constexpr std::string_view kPickerTitle =
    "Quor Vantile를 설치할 폴더를 선택하세요 (이 폴더 안에 Quorvantile 폴더 생성)";
constexpr std::string_view kPickUnreadable = "선택한 폴더를 읽을 수 없습니다";
constexpr std::string_view kPickNotAbsolute = "절대 경로의 폴더만 선택할 수 있어요";
constexpr std::string_view kCopyFailed = "새 실행 도구 파일을 저장하지 못했습니다: ";
constexpr std::string_view kCopyFailedAdvice =
    "\nOneDrive 바탕 화면 등의 동기화 폴더라면 기본 설치 위치(LOCALAPPDATA)를 선택해 주세요.";
constexpr std::string_view kMigrateFailed = "저장된 작업을 옮기지 못했습니다";
constexpr std::string_view kStartFailed = "설치 후 실행 실패";
constexpr std::string_view kNotConnected =
    "새 실행 도구를 설치했지만 연결되지 않았습니다. 포트 8765 사용 여부와 보안 프로그램을 확인해 "
    "주세요. 이전 버전 실행 파일은 그대로 보존했습니다.";
constexpr std::string_view kUninstallFailed = "Windows 앱 제거 항목 등록 실패";

constexpr std::uint32_t kConfirmStyle = platform::kMbOkCancel | platform::kMbIconQuestion;
// The readiness poll reads no more of the boot reply than a version needs.
constexpr std::size_t kReadyReadLimit = 1024;

// True once the agent at `address` reports this build's version; the status is not looked at.
bool answersWithThisVersion(const http::Client& client, const AgentAddress& address) {
    auto boot = client.get(address.url("/api/boot"), kReadyReadLimit);
    if (!boot) return false;
    auto reply = http::readBootReply(boot->body);
    return reply && reply->version == agentversion::kAgentVersion;
}

// Starts `target` as the agent and waits for it. A later attempt may start a second copy while
// the first is still starting; the single-instance guard ends the extra one by itself. The agent
// runs in its install folder: the installer's own current folder is usually Downloads, and the
// agent would keep it (and whatever lies in it) as its own for as long as it runs.
base::Status startAndWait(platform::System& system, const std::string& target,
                          const std::string& folder, const InstallSettings& settings) {
    const http::Client client(http::ClientOptions{settings.pollTimeout, false});
    for (int attempt = 0; attempt < settings.startAttempts; ++attempt) {
        if (auto started = system.startProcess(target, {"--agent"}, true, folder); !started) {
            return base::wrap(kStartFailed, started.error());
        }
        for (int poll = 0; poll < settings.pollsPerStart; ++poll) {
            std::this_thread::sleep_for(settings.pollInterval);
            if (answersWithThisVersion(client, settings.agent)) return {};
        }
    }
    return base::Error(std::string(kNotConnected));
}

}  // namespace

void openEditor(platform::System& system, installpaths::PathStyle style) {
    auto program = installpaths::systemProgram(system, "rundll32.exe", style);
    if (!program) return;
    (void)system.startProcess(*program,
                              {"url.dll,FileProtocolHandler", std::string(http::kEditorAddress)},
                              false, installpaths::folderOf(*program, style));
}

InstallSettings shippedSettings() {
    InstallSettings settings;
    settings.remover = embeddedRemover();
    return settings;
}

base::Result<PickedFolder> pickInstallDir(platform::Dialogs& dialogs,
                                          installpaths::PathStyle style) {
    auto picked = dialogs.pickFolder(kPickerTitle);
    if (!picked) return base::wrap(kPickUnreadable, picked.error());
    if (!*picked) return PickedFolder{};
    const std::string folder = installpaths::clean(**picked, style);
    if (!installpaths::isAbsolute(folder, style)) return base::Error(std::string(kPickNotAbsolute));
    if (installpaths::equalFoldUnicode(installpaths::lastElement(folder, style),
                                       installpaths::kInstallFolderName)) {
        return PickedFolder{folder, true};
    }
    return PickedFolder{installpaths::join(folder, installpaths::kInstallFolderName, style), true};
}

base::Status install(platform::Platform& platform, const InstallSettings& settings,
                     installpaths::PathStyle style) {
    platform::System& system = *platform.system;
    platform::Registry& registry = *platform.registry;

    if (platform.dialogs->messageBox(kConfirmCaption, kConfirmText, kConfirmStyle) !=
        platform::kIdOk) {
        return {};
    }

    const std::string previous = installpaths::appPath(platform, style);
    std::string folder = installpaths::folderOf(previous, style);
    // A synchronised folder would swap the executable underneath the running agent; the
    // default folder takes its place (the picker's choice is the user's own, and stands).
    if (!settings.folderPrompt && installpaths::looksSynced(folder, style)) {
        folder = installpaths::folderOf(installpaths::defaultAppPath(system, style), style);
    }
    if (settings.folderPrompt) {
        auto picked = pickInstallDir(*platform.dialogs, style);
        if (!picked) return picked.error();
        if (!picked->chosen) return {};
        folder = picked->folder;
    }

    if (auto made = platform::files::createFolders(folder); !made) return made;
    auto target = installpaths::newTarget(system, folder, style);
    if (!target) return target.error();
    auto source = system.ownExePath();
    if (!source) return source.error();

    if (auto handedOver = stopPreviousVersion(settings.handover); !handedOver) return handedOver;

    if (auto copied = installpaths::copyNewAgent(*source, *target); !copied) {
        return base::Error(std::string(kCopyFailed) + copied.error().text() +
                           std::string(kCopyFailedAdvice));
    }
    if (auto migrated =
            migrateWorkspace(system, installpaths::folderOf(previous, style), folder, style);
        !migrated) {
        (void)platform::files::removeFile(*target);
        return base::wrap(kMigrateFailed, migrated.error());
    }

    // From here on the new executable stays on disk even when it never answers: the previous
    // one is still registered and keeps working.
    if (auto ready =
            startAndWait(system, *target, installpaths::folderOf(*target, style), settings);
        !ready) {
        return ready;
    }

    // The installer's own record of the agent's executable is the new one; the autostart value
    // is built from it.
    const std::string& exePath = *target;
    if (auto set = installpaths::registerAppPath(registry, exePath, style); !set) return set;
    if (auto set = setRunKey(registry, exePath, true); !set) return set;
    if (auto set = registerLaunchProtocol(registry, exePath, style); !set) return set;
    if (auto set = registerUninstallEntry(system, registry, settings.remover, exePath, style);
        !set) {
        return base::wrap(kUninstallFailed, set.error());
    }

    openEditor(system, style);
    return {};
}

}  // namespace install
