#pragma once

// The few texts the agent draws itself (the overlay's guide panel, the run-status indicator) in
// the four languages of the editor, and the small file that keeps the chosen language across
// restarts. Every other native text of the agent is Korean only.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

#include "platform/platform.h"

namespace overlay {

// "ko", "en", "ja" or "zh-CN", letter case included.
bool supportedLanguage(std::string_view code);

// The text of `key` in `language`, the Korean one when that language has none, "" for a key
// that is not in the table.
std::string_view nativeTextIn(std::string_view language, std::string_view key);

// <user config folder>/Quorvantile/language.json: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME or ~/.config elsewhere; "" when that folder is unknown.
std::string languageFile(platform::System& system);
// The language the file names; nothing when the file is missing, unreadable or malformed, or
// names a language the agent does not have.
std::optional<std::string> readLanguage(platform::System& system);
// Writes {"lang":"<code>"} to the file, replacing it whole, creating its folder (0700) and
// itself (0600) as needed. The caller serialises writers.
[[nodiscard]] base::Status writeLanguage(platform::System& system, std::string_view code);

}  // namespace overlay
