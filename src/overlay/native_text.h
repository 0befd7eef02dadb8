#pragma once

// The few texts the agent draws itself (the overlay's guide panel, the run-status indicator) in
// the four languages of the editor, and the small file that keeps the chosen language across
// restarts. Every other native text of the agent is Korean only.

#include <string>
#include <string_view>

#include "base/result.h"

namespace agent {
class Agent;
struct AgentState;
}  // namespace agent

namespace platform {
class System;
}

namespace overlay {

// "ko", "en", "ja" or "zh-CN", letter case included.
bool supportedLanguage(std::string_view code);

// The text of `key` in `language`, the Korean one when that language has none, "" for a key
// that is not in the table.
std::string_view nativeTextIn(std::string_view language, std::string_view key);
// The text of `key` in the agent's current language. Safe on any thread: the language is read
// under stateLock.
std::string_view nativeText(const agent::AgentState& state, std::string_view key);

// <user config folder>/Quorvantile/language.json: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME or ~/.config elsewhere; "" when that folder is unknown.
std::string languageFile(platform::System& system);
// Sets the agent's language from the file. A missing, unreadable or malformed file, or one
// naming a language the agent does not have, leaves the language as it is.
void readLanguage(agent::Agent& agent);
// Writes {"lang":"<code>"} to the file, creating its folder (0700) and itself (0600) as needed.
[[nodiscard]] base::Status writeLanguage(platform::System& system, std::string_view code);

}  // namespace overlay
