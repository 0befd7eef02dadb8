#include "remover/remover.h"

#include <thread>
#include <vector>

#include "agentversion/versions.h"
#include "http/client.h"
#include "installpaths/app_path.h"
#include "installpaths/installpaths.h"
#include "installpaths/system_program.h"
#include "platform/files.h"

namespace remover {

namespace {

constexpr std::string_view kCaption = "Quor Vantile 삭제";
constexpr std::string_view kNoUserFolder = "Windows 사용자 폴더를 찾지 못해 삭제하지 않았습니다.";
constexpr std::string_view kUnsafeFolder =
    "설치 폴더를 안전하게 확인하지 못했습니다. 삭제를 중단합니다.";
constexpr std::string_view kLinkedFolder =
    "설치 폴더가 링크로 연결돼 있어 자동 삭제할 수 없습니다.";
constexpr std::string_view kQuestionStart = "Quor Vantile를 삭제할까요?\n\n설치 위치: ";
constexpr std::string_view kQuestionEnd =
    "\n\n자동 시작 등록과 저장된 매크로도 삭제됩니다.\n계속할까요?";
constexpr std::string_view kDeleteFailedStart =
    "자동 시작은 해제했지만 파일 삭제가 완료되지 않았습니다.\n";
constexpr std::string_view kDeleteFailedMiddle = "\n작업 관리자를 확인해 주세요.\n";
constexpr std::string_view kRemoved =
    "Quor Vantile가 삭제됐습니다. 다운로드 폴더의 설치 EXE는 필요하면 별도로 삭제해 주세요.";

constexpr std::uint32_t kQuestionStyle = platform::kMbYesNo | platform::kMbIconQuestion;
constexpr std::size_t kBootReadLimit = 4096;
constexpr std::size_t kTokenBytes = 64;
constexpr std::uint32_t kMinValueBytes = 4;
constexpr std::uint32_t kMaxValueBytes = 8192;

void notice(platform::Dialogs& dialogs, std::string_view text, bool failure) {
    (void)dialogs.messageBox(kCaption, text,
                             failure ? platform::kMbIconError : platform::kMbIconInformation);
}

// The registry changes go through the system's own program, as a person would make them; its
// result is not looked at. The remover lies in a folder of its own that others can write to
// as well, so the program is named by its path in the system folder, never found by search.
void reg(platform::System& system, const Settings& settings, installpaths::PathStyle style,
         std::vector<std::string> arguments) {
    auto program = installpaths::systemProgram(system, "reg.exe", style);
    if (!program) return;
    (void)system.runProcess(*program, arguments, settings.regTimeout);
}

}  // namespace

std::string readPath(platform::Registry& registry) {
    const auto key = registry.open(installpaths::kInstallKey, platform::kKeyRead);
    if (!key) return {};
    auto value = registry.read(*key, installpaths::kInstallPathValue);
    if (!value || value->type != platform::kRegSz || value->data.size() < kMinValueBytes ||
        value->data.size() > kMaxValueBytes) {
        return {};
    }
    value->data.resize((value->data.size() + 1) / 2 * 2);
    return platform::registryTextValue(value->data);
}

void stopAgent(const Settings& settings) {
    const http::Client client(http::ClientOptions{settings.requestTimeout, true});
    const std::string bootUrl = settings.agentBase + "/api/boot";
    auto boot = client.get(bootUrl, kBootReadLimit);
    if (!boot) return;
    auto reply = http::readBootReply(boot->body);
    if (!reply || reply->token.size() != kTokenBytes || !agentversion::supported(reply->version)) {
        return;
    }
    http::ClientRequest quit;
    quit.method = "POST";
    quit.url = settings.agentBase + "/api/quit";
    quit.headers.set("Content-Type", "application/json");
    quit.headers.set("X-Macro-Token", reply->token);
    quit.body = "{}";
    quit.readLimit = 0;
    (void)client.send(quit);
    for (int poll = 0; poll < settings.quitPolls; ++poll) {
        std::this_thread::sleep_for(settings.quitPollInterval);
        if (!client.get(bootUrl, 0)) return;
    }
}

void run(platform::Platform& platform, const Settings& settings, installpaths::PathStyle style) {
    platform::System& system = *platform.system;
    platform::Dialogs& dialogs = *platform.dialogs;

    const std::string localAppData = system.environment("LOCALAPPDATA").value_or("");
    if (localAppData.empty()) return notice(dialogs, kNoUserFolder, true);

    std::string exe = readPath(*platform.registry);
    if (exe.empty()) {
        exe = installpaths::join(
            {localAppData, installpaths::kInstallFolderName, installpaths::kPlainExeName}, style);
    }
    const std::string folder = installpaths::folderOf(exe, style);

    // A wrong install-location value stops here; it never falls back to the default folder.
    if (!installpaths::validInstalledExe(exe, style) ||
        !installpaths::equalFoldUnicode(installpaths::lastElement(folder, style),
                                        installpaths::kInstallFolderName) ||
        installpaths::folderOf(folder, style) == folder) {
        return notice(dialogs, kUnsafeFolder, true);
    }
    // Deleting through a link would delete whatever it points to.
    if (auto kind = platform::files::inspect(folder);
        kind && *kind && **kind == platform::files::EntryKind::Other) {
        return notice(dialogs, kLinkedFolder, true);
    }

    const std::string question = std::string(kQuestionStart) + folder + std::string(kQuestionEnd);
    if (dialogs.messageBox(kCaption, question, kQuestionStyle) != platform::kIdYes) return;

    stopAgent(settings);
    reg(system, settings, style,
        {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
         "QuorvantileAgent", "/f"});
    reg(system, settings, style, {"delete", "HKCU\\Software\\Classes\\quorvantile", "/f"});
    if (auto removed = platform::files::removeTree(folder); !removed) {
        // The uninstall entry and the install-location value stay, so the removal can run again.
        return notice(dialogs,
                      std::string(kDeleteFailedStart) + folder + std::string(kDeleteFailedMiddle) +
                          removed.error().text(),
                      true);
    }
    reg(system, settings, style,
        {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantile",
         "/f"});
    (void)platform.registry->removeKey(installpaths::kInstallKey);
    notice(dialogs, kRemoved, false);
}

}  // namespace remover
