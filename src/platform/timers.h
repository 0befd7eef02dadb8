#pragma once

// Pauses of a playback that a stop cuts short at once: a one-shot timer and a stop event waited
// on together. On Windows a high-resolution waitable timer where the system has one (plain
// Sleep and ordinary timers round up to the 15.6 ms tick), on Linux a timed wait on the
// monotonic clock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

using PauseClock = std::chrono::steady_clock;

// Every pause sleeps to its deadline, on Windows as on Linux: nothing spins. A woken thread
// runs when the scheduler next gets to it, a fraction of a millisecond late on Windows' high-
// resolution timer and tens of microseconds on Linux; watching the clock to win that back would
// keep a core busy through every pause, and on a loaded machine each yield can hand the core to
// a busy thread for a whole time slice (several milliseconds).

// Watches the clock until `deadline`; false as soon as `cancelled` is raised (checked first, so
// a cancelled wait never reports the deadline).
bool finishPause(PauseClock::time_point deadline, const std::atomic<bool>& cancelled);

// One run's pauses and its stop signal. `cancel` may come from any thread; the waits come from
// the one thread that runs the playback.
class PauseTimer {
public:
    virtual ~PauseTimer() = default;

    // Waits until `deadline` on PauseClock or until `cancel`, whichever comes first; true when
    // the deadline came first. Never returns early otherwise. Returns false at once once
    // cancelled.
    virtual bool waitUntil(PauseClock::time_point deadline) = 0;
    // Raises the stop signal: a wait in progress ends now, every later one at once.
    virtual void cancel() = 0;
    virtual bool cancelled() const = 0;
};

class Timers {
public:
    virtual ~Timers() = default;

    // A fresh timer with its stop signal lowered. While one exists, the process asks the
    // system for precise timers (Windows throttles the timers of a process without a visible
    // window otherwise).
    virtual std::unique_ptr<PauseTimer> makePauseTimer() = 0;
};

// A timed wait on a condition: the timer of the Linux build, and the last resort on Windows
// when the system gives no waitable timer at all.
class ConditionPauseTimer final : public PauseTimer {
public:
    // `finish`: how long before the deadline the wait stops sleeping and watches the clock
    // (finishPause); none, as every timer of the agent uses it, sleeps until the deadline
    // itself.
    explicit ConditionPauseTimer(std::chrono::microseconds finish = {}) : finish_(finish) {}

    bool waitUntil(PauseClock::time_point deadline) override;
    void cancel() override;
    bool cancelled() const override;

private:
    const std::chrono::microseconds finish_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Written under the lock, so that a wait on `changed_` cannot miss it; atomic, so that the
    // end of a pause can watch it without the lock.
    std::atomic<bool> cancelled_{false};
};

// Timers made of ConditionPauseTimer.
class ConditionTimers final : public Timers {
public:
    std::unique_ptr<PauseTimer> makePauseTimer() override {
        return std::make_unique<ConditionPauseTimer>();
    }
};

}  // namespace platform
