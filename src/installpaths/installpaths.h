#pragma once

// What counts as an installed agent executable, where a new one goes, and how it gets there.
// Shared by the installer, the agent's start and the remover.

#include <string>
#include <string_view>

#include "base/result.h"
#include "installpaths/paths.h"
#include "platform/platform.h"

namespace installpaths {

// The last element every install folder has (letter case aside).
inline constexpr std::string_view kInstallFolderName = "Quorvantile";
// The name of the default path; still accepted, never created by an install.
inline constexpr std::string_view kPlainExeName = "QuorvantileAgent.exe";
inline constexpr std::string_view kVersionedExePrefix = "QuorvantileAgent-";
inline constexpr std::string_view kExeExtension = ".exe";

// True when `path` names an agent executable directly inside an install folder: the plain name,
// or the versioned name with 16 hexadecimal digits (any letter case).
bool validInstalledExe(std::string_view path, PathStyle style = kNativeStyle);

// A fresh versioned executable path inside `folder`. Whether the file exists is not looked at:
// copyNewAgent refuses to write over anything.
[[nodiscard]] base::Result<std::string> newTarget(platform::System& system, std::string_view folder,
                                                  PathStyle style = kNativeStyle);

// Copies `source` to the new file `target`, made durable before it is closed. A failure leaves no
// file that this call created; an existing target is never touched.
[[nodiscard]] base::Status copyNewAgent(const std::string& source, const std::string& target);

// True when some element of the path begins with "onedrive" (letter case aside): a folder that a
// cloud client synchronises, where an executable that is replaced underneath would misbehave.
bool looksSynced(std::string_view path, PathStyle style = kNativeStyle);

}  // namespace installpaths
