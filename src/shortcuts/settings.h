#pragma once

#include <cstdint>
#include <string>

namespace shortcuts {

// What F7 plays with: the run settings the editor chose last.
struct Config {
    std::string Mode;
    std::int64_t Repeat = 0;
    double Speed = 0;
    std::int64_t Countdown = 0;
    bool Continuous = false;

    bool operator==(const Config&) const = default;
};

// Click mode, 10 passes, normal speed, 3-second countdown, not continuous.
inline Config Default() { return Config{"click", 10, 1.0, 3, false}; }

}  // namespace shortcuts
