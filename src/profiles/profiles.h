#pragma once

// Named macros: one file per name in the profiles folder, named by the SHA-256 of the name,
// written through a temporary file and a rename with the previous version kept as ".bak".
// The operations take the folder first (callers pass the agent's profilesDir); the digest comes
// from the platform.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/platform.h"
#include "storage/screen_file.h"
#include "timeline/timeline.h"

namespace profiles {

// The editor's run settings of a macro, by key in ascending byte order.
using Settings = std::map<std::string, double, std::less<>>;

// A stored macro as read back. `settings` is absent when the file has none.
struct Profile {
    timeline::Timeline events;
    std::optional<Settings> settings;

    bool operator==(const Profile&) const = default;
};

inline constexpr std::size_t kMaxNameCodePoints = 48;

// The name without surrounding white space, when it is 1 to 48 characters with no control
// character.
[[nodiscard]] base::Result<std::string> validateName(std::string_view name);

// folder + 64 lower-case hex digits of the name's SHA-256 + ".json".
[[nodiscard]] base::Result<std::string> filename(platform::System& system, std::string_view folder,
                                                 std::string_view trimmedName);

// Absent and empty pass; otherwise every key must be known and its value finite and in range.
[[nodiscard]] base::Status validateSettings(const std::optional<Settings>& settings);

[[nodiscard]] base::Status saveWithSettings(platform::System& system, const std::string& folder,
                                            std::string_view name, const timeline::Timeline& events,
                                            const std::optional<Settings>& settings);

// The macro in one file, when that file is a valid document of exactly this name.
[[nodiscard]] base::Result<Profile> readValidProfile(const std::string& path,
                                                     std::string_view trimmedName);

// The macro of `name`, from its file or else from the file's ".bak".
[[nodiscard]] base::Result<Profile> loadWithSettings(platform::System& system,
                                                     const std::string& folder,
                                                     std::string_view name);

// The names of every valid stored macro, sorted by byte; an empty list without a folder.
[[nodiscard]] base::Result<std::vector<std::string>> list(platform::System& system,
                                                          const std::string& folder);

// The JSON form of settings, shared with the profile endpoints: an object of numbers; null
// values read as 0.
[[nodiscard]] base::Status readSettings(const json::Value& value, std::optional<Settings>& out);
void writeSettings(json::Writer& writer, const Settings& settings);

// Removes the macro and its ".bak"; a name that was never saved is no error.
[[nodiscard]] base::Status deleteProfile(platform::System& system, const std::string& folder,
                                         std::string_view name);

// The screen a named macro was made on lives beside its file, as folder + the same 64 digits +
// ".screen.json" (storage/screen_file.h), never inside it. Saving nothing removes it.
[[nodiscard]] base::Result<std::string> screenFilename(platform::System& system,
                                                       std::string_view folder,
                                                       std::string_view trimmedName);
[[nodiscard]] base::Status saveScreen(platform::System& system, const std::string& folder,
                                      std::string_view name,
                                      const std::optional<storage::MadeOnScreen>& madeOn);
// The screen of `name`, when its side file (or its ".bak") reads; nothing otherwise.
[[nodiscard]] std::optional<storage::MadeOnScreen> loadScreen(platform::System& system,
                                                              const std::string& folder,
                                                              std::string_view name);

}  // namespace profiles
