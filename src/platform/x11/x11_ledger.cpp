#include "platform/x11/x11_ledger.h"

namespace platform::x11 {

void InjectionLedger::sent(Kind kind, std::uint32_t detail, bool press, Clock::time_point now) {
    std::lock_guard guard(lock_);
    entries_.push_back(Entry{kind, detail, press, now});
    if (entries_.size() > kLimit) entries_.pop_front();
}

bool InjectionLedger::claim(Kind kind, std::uint32_t detail, bool press, Clock::time_point now) {
    std::lock_guard guard(lock_);
    while (!entries_.empty() && now - entries_.front().at > kWindow) entries_.pop_front();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->kind == kind && it->detail == detail && it->press == press) {
            // Only the match goes: an earlier entry may still be waiting for its own event
            // (a person's event of another kind came in between).
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void InjectionLedger::forget() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

std::size_t InjectionLedger::pending() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

void InjectionLedger::hotkeyHeld(bool held, Clock::time_point at) {
    {
        std::lock_guard guard(holdLock_);
        if (held == held_) return;
        held_ = held;
        heldSince_ = at;
    }
    if (!held) holdEnded_.notify_all();
}

void InjectionLedger::waitHotkeyReleased(std::chrono::milliseconds limit) {
    std::unique_lock guard(holdLock_);
    if (!held_) return;
    holdEnded_.wait_until(guard, heldSince_ + limit, [this] { return !held_; });
}

}  // namespace platform::x11
