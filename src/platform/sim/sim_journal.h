#pragma once

// The record a simulated part keeps of the calls it saw, for tests to look at. An agent on the
// simulated desktop may run for days and play without end, so only the most recent entries are
// kept, as the thread queues keep only their most recent posts. Not thread-safe: each owner
// guards it with its own lock.

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace platform::sim {

template <class Entry>
class Journal {
public:
    // Enough for any test to see every call it caused; small enough that a long run on the
    // simulated desktop keeps a fixed footprint (a few hundred KiB at most).
    static constexpr std::size_t kLimit = 4096;

    void add(Entry entry) {
        entries_.push_back(std::move(entry));
        if (entries_.size() > kLimit) entries_.pop_front();
    }
    // The kept entries, oldest first.
    std::vector<Entry> entries() const { return {entries_.begin(), entries_.end()}; }
    std::size_t size() const { return entries_.size(); }

private:
    std::deque<Entry> entries_;
};

}  // namespace platform::sim
