#pragma once

// The screen a macro was made on: the virtual-screen rectangle and each monitor's rectangle
// at the end of the recording or overlay session that made it. It lives in a side file of its
// own beside workspace.json and beside each named macro, never inside them: agents that do not
// know it refuse unknown keys in those files, and a macro carried back to one must still load.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/input_events.h"

namespace storage {

struct MadeOnScreen {
    platform::ScreenRect screen;
    std::vector<platform::ScreenRect> monitors;

    bool operator==(const MadeOnScreen&) const = default;
};

inline constexpr std::int64_t kScreenFileVersion = 1;
// More monitors than any desk holds: a record with more is not one we wrote.
inline constexpr std::size_t kMaxMonitors = 16;
inline constexpr std::string_view kScreenSuffix = ".screen.json";

// The side file that belongs to a data file: "workspace.json" -> "workspace.screen.json".
std::string screenFileFor(std::string_view dataFile);

// The record {"screen": {...}, "monitors": [...]} as the API and the exported macro file carry
// it, and its check: a screen and monitors of positive size within the coordinates an action
// may have, at most kMaxMonitors of them.
void writeMadeOn(json::Writer& writer, const MadeOnScreen& madeOn);
[[nodiscard]] base::Status readMadeOn(const json::Value& value, MadeOnScreen& out);
[[nodiscard]] base::Status validateMadeOn(const MadeOnScreen& madeOn);

// The side file's bytes: {"version": 1, "screen": ..., "monitors": ...}, indented.
[[nodiscard]] std::string encodeScreenFile(const MadeOnScreen& madeOn);
[[nodiscard]] base::Result<MadeOnScreen> decodeScreenFile(std::string_view bytes);

// Writes the side file at `path` the way every data file is written (temporary file, ".bak",
// rename); with nothing to write, removes it and its ".bak", so that a macro that no longer
// knows its screen does not keep an earlier one's. The caller serialises saves of one path.
[[nodiscard]] base::Status saveScreenFile(const std::string& path,
                                          const std::optional<MadeOnScreen>& madeOn);

// The record at `path` or its ".bak"; nothing when neither exists.
[[nodiscard]] base::Result<std::optional<MadeOnScreen>> loadScreenFile(const std::string& path);

}  // namespace storage
