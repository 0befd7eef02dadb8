#pragma once

// Carries the saved work (the working macro and the named macros) from the previous install
// folder to the new one: copied byte for byte, never merged, never over an existing file.

#include <string>
#include <string_view>

#include "base/result.h"
#include "installpaths/paths.h"
#include "platform/platform.h"

namespace install {

// Copies `source` to `target` unless `target` exists or `source` does not. The copy appears at
// `target` only once it is complete; a failure leaves no target behind.
[[nodiscard]] base::Status copyFileIfMissing(platform::System& system, const std::string& source,
                                             const std::string& target);

// workspace.json, the screen it was made on (workspace.screen.json) and every "*.json" file of
// profiles\ from `from` to `to`; nothing when the two are the same folder.
[[nodiscard]] base::Status migrateWorkspace(
    platform::System& system, std::string_view from, std::string_view to,
    installpaths::PathStyle style = installpaths::kNativeStyle);

}  // namespace install
