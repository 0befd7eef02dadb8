#pragma once

// Programs that come with Windows (reg.exe, rundll32.exe) are started by their full path in the
// system folder. Named bare, Windows would look for them in the folder of the running
// executable and in the current folder first, and the installer usually runs from the user's
// Downloads folder, where any web page can leave a file called rundll32.exe.

#include <string>
#include <string_view>

#include "base/result.h"
#include "installpaths/paths.h"
#include "platform/platform.h"

namespace installpaths {

// The system folder joined with `fileName`; an error when the system cannot name its folder as
// an absolute path. Never the bare name: a caller that gets an error starts nothing.
[[nodiscard]] base::Result<std::string> systemProgram(platform::System& system,
                                                      std::string_view fileName,
                                                      PathStyle style = kNativeStyle);

}  // namespace installpaths
