#pragma once

// The cost of one read of a screen point, measured the same way on every desktop (the Linux
// benchmark and the Windows probe under Wine): `samples` reads of points spread over the
// screen, each timed alone.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace bench_screen {

struct Figures {
    double meanUs = 0;
    double p50Us = 0;
    double p99Us = 0;
    double maxUs = 0;
    int failures = 0;
};

inline Figures measure(platform::Screen& screen, int samples, std::int32_t width,
                       std::int32_t height) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(samples));
    Figures f;
    double total = 0;
    for (int i = 0; i < samples; ++i) {
        // Points that differ from one read to the next, so no layer can answer from a cache.
        const auto x = static_cast<std::int32_t>((i * 37) % width);
        const auto y = static_cast<std::int32_t>((i * 53) % height);
        const auto began = std::chrono::steady_clock::now();
        const auto read = screen.pixel(x, y);
        const auto took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                .count();
        if (!read) ++f.failures;
        us.push_back(took);
        total += took;
    }
    std::sort(us.begin(), us.end());
    if (us.empty()) return f;
    f.meanUs = total / static_cast<double>(us.size());
    f.p50Us = us[us.size() / 2];
    f.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    f.maxUs = us.back();
    return f;
}

}  // namespace bench_screen
