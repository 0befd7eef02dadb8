#pragma once

// The two rules on repeating a macro: how many passes may be asked for, and whether another
// pass runs.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace repeatmode {

inline constexpr std::int64_t kMinRepeat = 1;
inline constexpr std::int64_t kMaxRepeat = 10000;

inline constexpr std::string_view kBadRepeat = "반복 횟수는 1~10000 사이여야 합니다";

// A repeat count from 1 to 10000. Continuous playback does not relax it: the count is still
// checked although it no longer limits the passes.
[[nodiscard]] base::Status validate(std::int64_t repeat);

// Whether pass number `pass` (counted from 0) runs: always when continuous, else while fewer
// than `repeat` passes have run.
bool shouldRun(bool continuous, std::int64_t pass, std::int64_t repeat);

}  // namespace repeatmode
