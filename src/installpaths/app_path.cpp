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
    platform::RegistryHandle handle = 0;
    if (registry.openKey(kInstallKey, platform::kKeyRead, handle) != platform::kErrorSuccess) {
        return {};
    }
    const platform::RegistryKey key(registry, handle);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (registry.queryValue(key.get(), kInstallPathValue, &type, nullptr, &size) !=
            platform::kErrorSuccess ||
        type != platform::kRegSz || size < kMinValueBytes || size > kMaxValueBytes) {
        return {};
    }
    // Whole UTF-16 units, enough for every byte reported.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>((size + 1) / 2) * 2);
    if (registry.queryValue(key.get(), kInstallPathValue, &type, buffer.data(), &size) !=
        platform::kErrorSuccess) {
        return {};
    }
    std::string path = platform::registryTextValue(buffer);
    if (!ValidInstalledExe(path, style)) return {};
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
    if (!ValidInstalledExe(exe, style)) return base::Error(std::string(kBadInstallLocation));

    platform::RegistryHandle handle = 0;
    if (const auto code = registry.createKey(kInstallKey, platform::kKeyWrite, handle);
        code != platform::kErrorSuccess) {
        return base::Error(std::string(kRegisterFailed) + registry.errorText(code) + " / " +
                           std::to_string(code));
    }
    const platform::RegistryKey key(registry, handle);

    auto data = platform::registryText(exe);
    if (!data) return data.error();
    if (const auto code = registry.setValue(key.get(), kInstallPathValue, platform::kRegSz, *data);
        code != platform::kErrorSuccess) {
        return base::Error(std::string(kStoreFailed) + std::to_string(code));
    }
    return {};
}

}  // namespace installpaths
