#pragma once

// The per-user registry entries that make the agent known to Windows: autostart at logon, the
// quorvantile: URL scheme, and the entry in the list of installed applications whose removal
// command runs the remover copy written here.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

#include "installpaths/paths.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace install {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "QuorvantileAgent";
inline constexpr std::string_view kProtocolKey = "Software\\Classes\\quorvantile";
inline constexpr std::string_view kProtocolCommandKey =
    "Software\\Classes\\quorvantile\\shell\\open\\command";
inline constexpr std::string_view kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantile";

// The remover as the agent carries it in its web tree, and where its copy goes: outside the
// install folder, so that it can delete that folder whole. The tag in the copy's name is fixed;
// it is not the agent's version.
inline constexpr std::string_view kEmbeddedRemover = "QuorvantileRemove.exe";
inline constexpr std::string_view kMaintenanceFolder = "QuorvantileMaintenance";
inline constexpr std::string_view kRemoverCopyName = "QuorvantileRemove-17rc1.exe";
// A remover smaller than this is a placeholder, not a program.
inline constexpr std::size_t kMinRemoverBytes = 1024;

// Writes (on) or removes (off) the logon autostart value that starts `exePath` as the agent.
[[nodiscard]] base::Status setRunKey(platform::Registry& registry, std::string_view exePath,
                                     bool on);

// Asks the system's own "reg" program whether the autostart value is there. Never fails: any
// trouble reads as "not enabled".
bool autoStartEnabled(platform::Platform& platform);

// One REG_SZ value under HKEY_CURRENT_USER; the key and its missing parents are created. An
// empty `name` is the key's default value.
[[nodiscard]] base::Status setRegistryString(platform::Registry& registry, std::string_view key,
                                             std::string_view name, std::string_view data);

// The quorvantile: scheme, whose URLs start `exe` with --launch and the URL.
[[nodiscard]] base::Status registerLaunchProtocol(
    platform::Registry& registry, std::string_view exe,
    installpaths::PathStyle style = installpaths::kNativeStyle);

// Writes the remover copy when none is there yet (an existing one stays, whatever it holds),
// then the five values of the uninstall entry. `remover` is the embedded remover's bytes, or
// nothing when the tree does not carry one.
[[nodiscard]] base::Status registerUninstallEntry(
    platform::System& system, platform::Registry& registry, std::optional<std::string_view> remover,
    std::string_view exe, installpaths::PathStyle style = installpaths::kNativeStyle);

// The remover the web tree carries, if any.
std::optional<std::string_view> embeddedRemover();

}  // namespace install
