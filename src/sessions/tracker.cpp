#include "sessions/tracker.h"

#include <algorithm>

namespace sessions {

base::Status Tracker::open(std::string_view id, TimePoint now) {
    if (!validId(id)) return base::Error("invalid session id");
    std::lock_guard guard(lock_);
    lastSeen_.insert_or_assign(std::string(id), now);
    return {};
}

bool Tracker::ping(std::string_view id, TimePoint now) {
    std::lock_guard guard(lock_);
    const auto it = lastSeen_.find(id);
    if (it == lastSeen_.end()) return false;
    it->second = now;
    return true;
}

bool Tracker::close(std::string_view id) {
    std::lock_guard guard(lock_);
    const auto it = lastSeen_.find(id);
    if (it == lastSeen_.end()) return false;
    lastSeen_.erase(it);
    return lastSeen_.empty();
}

bool Tracker::expire(TimePoint now, Clock::duration maxAge) {
    std::lock_guard guard(lock_);
    const std::size_t before = lastSeen_.size();
    std::erase_if(lastSeen_, [&](const auto& entry) { return now - entry.second > maxAge; });
    return before > 0 && lastSeen_.empty();
}

std::size_t Tracker::count() const {
    std::lock_guard guard(lock_);
    return lastSeen_.size();
}

bool Tracker::validId(std::string_view id) {
    if (id.size() < 12 || id.size() > 100) return false;
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    };
    if (!std::all_of(id.begin(), id.end(), allowed)) return false;
    return id.find_first_not_of('-') != std::string_view::npos;
}

}  // namespace sessions
