#include "platform/timers.h"

namespace platform {

bool ConditionPauseTimer::waitUntil(PauseClock::time_point deadline) {
    std::unique_lock guard(lock_);
    // wait_until may wake early without a notification; the predicate sends it back to sleep
    // until the deadline really has passed.
    return !changed_.wait_until(guard, deadline, [&] { return cancelled_; });
}

void ConditionPauseTimer::cancel() {
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

bool ConditionPauseTimer::cancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

}  // namespace platform
