#pragma once

// The working macro's file, workspace.json: its bytes, the atomic save and the load with a
// fall-back to the previous version.

#include <string>

#include "base/result.h"
#include "timeline/timeline.h"

namespace storage {

inline constexpr std::int64_t kFormatVersion = 3;

// The workspace record, indented; fails with the timeline's own validation text.
[[nodiscard]] base::Result<std::string> encode(const timeline::Timeline& events);
[[nodiscard]] base::Result<timeline::Timeline> decode(std::string_view bytes);

// Writes `events` to `path` so that an interruption at any point leaves either the old file or
// its ".bak" for Load to find; after success ".bak" holds what `path` held before.
[[nodiscard]] base::Status save(const std::string& path, const timeline::Timeline& events);

// The timeline at `path`, else the one in its ".bak"; an empty timeline when neither exists.
[[nodiscard]] base::Result<timeline::Timeline> load(const std::string& path);

}  // namespace storage
