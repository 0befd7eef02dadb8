#include "platform/timers.h"

#include <thread>

namespace platform {

bool finishPause(PauseClock::time_point deadline, const std::atomic<bool>& cancelled) {
    for (;;) {
        if (cancelled.load(std::memory_order_acquire)) return false;
        if (PauseClock::now() >= deadline) return true;
        std::this_thread::yield();
    }
}

bool ConditionPauseTimer::waitUntil(PauseClock::time_point deadline) {
    {
        std::unique_lock guard(lock_);
        // wait_until may wake early without a notification; the predicate sends it back to
        // sleep until the time really has come.
        if (changed_.wait_until(guard, deadline - finish_,
                                [&] { return cancelled_.load(std::memory_order_relaxed); })) {
            return false;
        }
    }
    return finishPause(deadline, cancelled_);
}

void ConditionPauseTimer::cancel() {
    {
        std::lock_guard guard(lock_);
        cancelled_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

bool ConditionPauseTimer::cancelled() const { return cancelled_.load(std::memory_order_acquire); }

}  // namespace platform
