#pragma once

// The numbered versions that the crash test's saver writes, one after another. Each version
// can be told from its content alone, so that after a kill the test knows which version it
// found and can check that every byte of it is there.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "profiles/profiles.h"
#include "shortcuts/settings.h"
#include "timeline/timeline.h"

namespace crash_versions {

inline constexpr std::string_view kProfileName = "크래시 시험 macro";

// Between 1 and 2,000 actions, so that saves take noticeably different times.
inline timeline::Timeline workspace(std::int64_t k) {
    const auto count = static_cast<std::size_t>(1 + (k * 7919) % 2000);
    timeline::Timeline events(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = events[i];
        e.Type = i % 2 == 0 ? "wait" : "text";
        e.Ms = static_cast<std::int64_t>(i);
        e.Text = i % 2 == 0 ? "" : "v" + std::to_string(k);
        e.DelayMs = k;  // the version number
    }
    return events;
}

inline std::optional<std::int64_t> workspaceNumber(const timeline::Timeline& events) {
    if (events.empty()) return std::nullopt;
    return events.front().DelayMs;
}

inline timeline::Timeline profileEvents(std::int64_t k) {
    timeline::Timeline events = workspace(k);
    events.resize(std::min(events.size(), 1 + static_cast<std::size_t>(k % 300)));
    return events;
}

inline profiles::Settings profileSettings(std::int64_t k) {
    return {{"clickRepeat", static_cast<double>(1 + k % 10000)},
            {"profileMode", static_cast<double>(k % 2)}};
}

// Never equal to the defaults (always continuous), so a fall-back to them is caught.
inline shortcuts::Config shortcut(std::int64_t k) {
    return shortcuts::Config{k % 2 == 0 ? "click" : "record", 1 + (k / 1600) % 10000,
                             static_cast<double>(1 + k % 100) / 10.0, (k / 100) % 16, true};
}

inline std::int64_t shortcutNumber(const shortcuts::Config& c) {
    const auto speedStep = static_cast<std::int64_t>(std::lround(c.Speed * 10)) - 1;
    return ((c.Repeat - 1) * 16 + c.Countdown) * 100 + speedStep;
}

}  // namespace crash_versions
