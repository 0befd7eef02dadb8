#include "install/registration.h"

#include "agentversion/versions.h"
#include "base/embedded_files.h"
#include "install/new_file.h"
#include "installpaths/installpaths.h"
#include "installpaths/system_program.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace install {

namespace {

constexpr std::string_view kLinkOpenFailed = "프로그램 실행 링크 등록 실패 (";
constexpr std::string_view kLinkSetFailed = "프로그램 실행 링크 설정 실패 (";
constexpr std::string_view kBadLaunchPath = "유효하지 않은 프로그램 실행 경로";
constexpr std::string_view kBadInstalledExe = "설치 실행 파일 경로가 유효하지 않습니다";
constexpr std::string_view kNoRemover = "패키지에 제거 도구가 포함되어 있지 않습니다";
constexpr std::string_view kNoLocalAppData = "Windows 사용자 설치 위치를 찾지 못했습니다";

constexpr std::string_view kProtocolName = "URL:Quor Vantile Launcher";
constexpr std::string_view kDisplayName = "Quor Vantile";
constexpr std::string_view kPublisher = "Quor Vantile Project";

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

base::Status setRunKey(platform::Registry& registry, std::string_view exePath, bool on) {
    const auto key = registry.create(kRunKey, platform::kKeyWrite);
    if (!key) return base::wrap("자동 시작 레지스트리 접근", key.error());
    if (on) {
        auto data = platform::registryText(quoted(exePath) + " --agent");
        if (!data) return data.error();
        if (auto set = registry.write(*key, kRunValue, platform::kRegSz, *data); !set) {
            return base::wrap("자동 시작 등록 실패", set.error());
        }
        return {};
    }
    // Nothing to remove is what switching off asks for.
    if (auto removed = registry.removeValue(*key, kRunValue);
        !removed && !removed.error().is(base::ErrorKind::NotFound)) {
        return base::wrap("자동 시작 해제 실패", removed.error());
    }
    return {};
}

bool autoStartEnabled(platform::Platform& platform) {
    auto reg = installpaths::systemProgram(*platform.system, "reg.exe");
    if (!reg) return false;
    auto result = platform.system->runProcess(
        *reg,
        {"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
         std::string(kRunValue)},
        std::chrono::seconds(10));
    return result.ok() && result->exitCode == 0 &&
           result->output.find(kRunValue) != std::string::npos;
}

base::Status setRegistryString(platform::Registry& registry, std::string_view key,
                               std::string_view name, std::string_view data) {
    const auto open = registry.create(key, platform::kKeyWrite);
    if (!open) {
        return base::Error(std::string(kLinkOpenFailed) + std::string(key) +
                           "): " + open.error().text());
    }
    auto text = platform::registryText(data);
    if (!text) return text.error();
    if (auto set = registry.write(*open, name, platform::kRegSz, *text); !set) {
        return base::Error(std::string(kLinkSetFailed) + std::string(key) +
                           "): " + set.error().text());
    }
    return {};
}

base::Status registerLaunchProtocol(platform::Registry& registry, std::string_view exe,
                                    installpaths::PathStyle style) {
    if (!installpaths::validInstalledExe(exe, style))
        return base::Error(std::string(kBadLaunchPath));
    struct Entry {
        std::string_view key;
        std::string_view name;
        std::string data;
    };
    const Entry entries[] = {
        {kProtocolKey, "", std::string(kProtocolName)},
        {kProtocolKey, "URL Protocol", ""},
        {kProtocolCommandKey, "", quoted(exe) + " --launch \"%1\""},
    };
    for (const auto& entry : entries) {
        if (auto set = setRegistryString(registry, entry.key, entry.name, entry.data); !set) {
            return set;
        }
    }
    return {};
}

base::Status registerUninstallEntry(platform::System& system, platform::Registry& registry,
                                    std::optional<std::string_view> remover, std::string_view exe,
                                    installpaths::PathStyle style) {
    if (!installpaths::validInstalledExe(exe, style)) {
        return base::Error(std::string(kBadInstalledExe));
    }
    if (!remover || remover->size() < kMinRemoverBytes) return base::Error(std::string(kNoRemover));
    const std::string localAppData = system.environment("LOCALAPPDATA").value_or("");
    if (localAppData.empty()) return base::Error(std::string(kNoLocalAppData));

    const std::string folder = installpaths::join(localAppData, kMaintenanceFolder, style);
    if (auto made = platform::files::createFolders(folder); !made) return made;
    const std::string copy = installpaths::join(folder, kRemoverCopyName, style);
    auto present = platform::files::inspect(copy);
    if (!present) return present.error();
    if (!*present) {
        // Written whole or not at all: a cut-off copy would otherwise stay for good, since an
        // existing copy is never rewritten.
        auto placed =
            placeNewFile(system, copy, platform::files::Permission::Program,
                         [&](platform::files::File& file) { return file.write(*remover); });
        if (!placed) return placed.error();
    }

    const std::string values[][2] = {
        {"DisplayName", std::string(kDisplayName)},
        {"DisplayVersion", std::string(agentversion::kAgentVersion)},
        {"Publisher", std::string(kPublisher)},
        {"InstallLocation", installpaths::folderOf(exe, style)},
        {"UninstallString", quoted(copy)},
    };
    for (const auto& [name, data] : values) {
        if (auto set = setRegistryString(registry, kUninstallKey, name, data); !set) return set;
    }
    return {};
}

std::optional<std::string_view> embeddedRemover() {
    if (const auto* file = embedded::findWebFile(kEmbeddedRemover)) return file->data;
    return std::nullopt;
}

}  // namespace install
