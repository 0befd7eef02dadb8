#include "installpaths/app_path.h"

#include <vector>

#include "installpaths/installpaths.h"

namespace installpaths {

namespace {

constexpr std::string_view kBadInstallLocation = "설치 위치가 올바르지 않아요";
constexpr std::string_view kRegisterFailed = "설치 위치 등록 실패: ";
constexpr std::string_view kStoreFailed = "설치 위치 저장 실패: ";

// Bounds of a believable install-location value in bytes: at least one character and its NUL,
// at most a long path.
constexpr std::uint32_t kMinValueBytes = 4;
constexpr std::uint32_t kMaxValueBytes = 8192;

std::string variable(platform::System& system, std::string_view name) {
    return system.environment(name).value_or(std::string());
}

}  // namespace

base::Result<std::string> userConfigFolder(platform::System& system, PathStyle style) {
    if (style == PathStyle::Windows) {
        std::string folder = variable(system, "APPDATA");
        if (folder.empty()) return base::Error("%AppData% is not defined");
        return folder;
    }
    if (std::string folder = variable(system, "XDG_CONFIG_HOME"); !folder.empty()) {
        if (!isAbsolute(folder, style)) {
            return base::Error("path in $XDG_CONFIG_HOME is relative");
        }
        return folder;
    }
    const std::string home = variable(system, "HOME");
    if (home.empty()) return base::Error("neither $XDG_CONFIG_HOME nor $HOME are defined");
    return join(home, ".config", style);
}

std::string defaultAppPath(platform::System& system, PathStyle style) {
    std::string base = variable(system, "LOCALAPPDATA");
    if (base.empty()) {
        if (auto roaming = userConfigFolder(system, style); roaming) base = std::move(*roaming);
    }
    return join({base, kInstallFolderName, kPlainExeName}, style);
}

std::string registeredAppPath(platform::Registry& registry, PathStyle style) {
    const auto key = registry.open(kInstallKey, platform::kKeyRead);
    if (!key) return {};
    auto value = registry.read(*key, kInstallPathValue);
    if (!value || value->type != platform::kRegSz || value->data.size() < kMinValueBytes ||
        value->data.size() > kMaxValueBytes) {
        return {};
    }
    // Whole UTF-16 units, enough for every byte reported.
    value->data.resize((value->data.size() + 1) / 2 * 2);
    std::string path = platform::registryTextValue(value->data);
    if (!validInstalledExe(path, style)) return {};
    return path;
}

std::string appPath(platform::Platform& platform, PathStyle style) {
    if (platform.registry) {
        if (std::string registered = registeredAppPath(*platform.registry, style);
            !registered.empty()) {
            return registered;
        }
    }
    return defaultAppPath(*platform.system, style);
}

base::Status registerAppPath(platform::Registry& registry, std::string_view exe, PathStyle style) {
    if (!validInstalledExe(exe, style)) return base::Error(std::string(kBadInstallLocation));

    const auto key = registry.create(kInstallKey, platform::kKeyWrite);
    if (!key) return base::Error(std::string(kRegisterFailed) + key.error().text());

    auto data = platform::registryText(exe);
    if (!data) return data.error();
    if (auto set = registry.write(*key, kInstallPathValue, platform::kRegSz, *data); !set) {
        return base::Error(std::string(kStoreFailed) + set.error().text());
    }
    return {};
}

}  // namespace installpaths
