#pragma once

// The editor tabs that hold a session with the agent. F7 is registered only while at least one
// is open, and when the last one closes or goes silent, everything the agent does stops.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace sessions {

// Ages are measured on a monotonic clock, so that setting the wall clock neither expires a live
// tab nor keeps a dead one.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// A tab is dropped once it has been silent for longer than this; the agent looks every
// kExpiryInterval, so a dead tab goes between 120 and 130 s after its last ping.
inline constexpr std::chrono::seconds kMaxAge{120};
inline constexpr std::chrono::seconds kExpiryInterval{10};

class Tracker {
public:
    // `now` is the clock the endpoints and the expiry task read; tests hand in their own.
    explicit Tracker(std::function<TimePoint()> now = [] { return Clock::now(); })
        : now_(std::move(now)) {}
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    TimePoint now() const { return now_(); }

    // Opens the session, or refreshes it when it is open already.
    [[nodiscard]] base::Status open(std::string_view id, TimePoint now);
    // Refreshes an open session; false, and no change, for an id that is not open.
    bool ping(std::string_view id, TimePoint now);
    // Closes the session; true exactly when it was open and no session is left.
    bool close(std::string_view id);
    // Drops every session silent for longer than `maxAge`; true exactly when this emptied a
    // table that was not empty.
    bool expire(TimePoint now, Clock::duration maxAge);
    std::size_t count() const;

    // 12 to 100 bytes of ASCII letters, digits, "-" and "_", not only "-".
    static bool validId(std::string_view id);

private:
    std::function<TimePoint()> now_;
    mutable std::mutex lock_;
    std::map<std::string, TimePoint, std::less<>> lastSeen_;
};

}  // namespace sessions
