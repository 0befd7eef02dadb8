#pragma once

// A flag that one thread raises to end another thread's waits early, on a plain mutex and
// condition variable. The agent's tasks wait on this rather than on a std::stop_token: the MinGW
// runtime's std::stop_callback can hang in its destructor, waiting for a callback that another
// thread has already finished (its atomic wait, without futexes, misses the wake-up), and the
// task that hangs there is never joined.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace base {

class StopSignal {
public:
    void request() {
        {
            std::lock_guard guard(lock_);
            requested_ = true;
        }
        wake_.notify_all();
    }
    bool requested() const {
        std::lock_guard guard(lock_);
        return requested_;
    }
    // Waits up to `period`; true when a stop was requested, before or during the wait.
    template <class Rep, class Period>
    bool waitFor(std::chrono::duration<Rep, Period> period) {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, period, [&] { return requested_; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool requested_ = false;
};

}  // namespace base
