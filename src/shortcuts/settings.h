#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace shortcuts {

// What F7 plays with: the run settings the editor chose last.
struct Config {
    std::string mode;
    std::int64_t repeat = 0;
    double speed = 0;
    std::int64_t countdown = 0;
    bool continuous = false;

    bool operator==(const Config&) const = default;
};

// Click mode, 10 passes, normal speed, 3-second countdown, not continuous.
inline Config defaultConfig() { return Config{"click", 10, 1.0, 3, false}; }

// The first rule the record breaks, in the order mode, repeat, speed, countdown.
[[nodiscard]] base::Status validate(const Config& config);

// The compact one-line JSON form, every key present.
std::string encode(const Config& config);
// Reads the JSON form from a parsed value (a request body); missing keys stay at their zero
// value. Does not validate.
[[nodiscard]] base::Result<Config> read(const json::Value& value);
// The same from a file's bytes, which must hold one JSON value and nothing else.
[[nodiscard]] base::Result<Config> decode(std::string_view bytes);

// Writes a valid `config` through a temporary file and a rename, the previous file kept as
// ".bak". The caller serialises saves of one file.
[[nodiscard]] base::Status save(const std::string& path, const Config& config);

// The saved settings; the defaults when there are none. A file that is not a valid Config falls
// back to its ".bak".
[[nodiscard]] base::Result<Config> load(const std::string& path);

// How F7 varies its runs: the human pacing of the editor's run controls. Kept in a file of its
// own beside the F7 file, which keeps its format byte for byte: an older agent reads the F7 file
// as it always has and never sees these.
struct Pacing {
    std::int64_t jitterMs = 0;
    std::int64_t jitterPx = 0;
    bool operator==(const Pacing&) const = default;
};

// jitter_ms 0-1000, jitter_px 0-50.
[[nodiscard]] base::Status validatePacing(const Pacing& pacing);
// The compact JSON form {"jitter_ms":…,"jitter_px":…}.
std::string encodePacing(const Pacing& pacing);
// Reads "jitter_ms" and "jitter_px" from a parsed value (the F7 settings' request body, whose
// other keys are ignored here); missing keys are 0. Does not validate.
[[nodiscard]] base::Result<Pacing> readPacing(const json::Value& value);
// The pacing file beside the F7 file at `configPath`.
std::string pacingPathBeside(std::string_view configPath);
// Writes a valid `pacing` as the F7 file is written.
[[nodiscard]] base::Status savePacing(const std::string& path, const Pacing& pacing);
// The saved pacing; none (exact replay) when there is no file. A broken file falls back to its
// ".bak".
[[nodiscard]] base::Result<Pacing> loadPacing(const std::string& path);

}  // namespace shortcuts
