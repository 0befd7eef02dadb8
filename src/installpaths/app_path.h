#pragma once

// Where the agent executable is: the default install path, the install-location value in the
// per-user registry, and the choice between them. The registry is read afresh on every call.

#include <string>
#include <string_view>

#include "base/result.h"
#include "installpaths/paths.h"
#include "platform/platform.h"

namespace installpaths {

inline constexpr std::string_view kInstallKey = "Software\\Quorvantile";
inline constexpr std::string_view kInstallPathValue = "InstallPath";

// The user's roaming configuration folder: %APPDATA% on Windows; $XDG_CONFIG_HOME, else
// $HOME/.config, elsewhere.
[[nodiscard]] base::Result<std::string> userConfigFolder(platform::System& system,
                                                         PathStyle style = kNativeStyle);

// LOCALAPPDATA\Quorvantile\QuorvantileAgent.exe; the roaming folder stands in for an empty
// LOCALAPPDATA, and with neither the result is the relative path that no check accepts.
std::string defaultAppPath(platform::System& system, PathStyle style = kNativeStyle);

// The install-location value when it is a text of sane size naming a valid installed
// executable; an empty text in every other case, silently.
std::string registeredAppPath(platform::Registry& registry, PathStyle style = kNativeStyle);

// The registered executable, else the default one. A platform without a registry has nothing
// registered.
std::string appPath(platform::Platform& platform, PathStyle style = kNativeStyle);

// Records `exe` as the installed executable; refuses anything that is not one before touching
// the registry.
[[nodiscard]] base::Status registerAppPath(platform::Registry& registry, std::string_view exe,
                                           PathStyle style = kNativeStyle);

}  // namespace installpaths
