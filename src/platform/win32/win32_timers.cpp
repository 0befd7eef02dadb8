#include "platform/win32/win32_timers.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/unique_handle.h"

namespace platform::win32 {

namespace {

// Windows 10 1803 and later; older systems refuse the flag and get an ordinary timer.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

void closeKernelHandle(HANDLE handle) { CloseHandle(handle); }
using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;

// While a playback runs the process must keep precise timers. Windows 11 ignores the timer
// requests of a process without a visible window (ours has none while it plays) unless the
// process opts out of that throttling; an ordinary waitable timer also needs the 1 ms system
// tick. Counted, because the state is per process and a timer may outlive its run briefly.
class PreciseTimers {
public:
    void begin(bool ordinaryTimer) {
        std::lock_guard guard(lock_);
        if (users_++ == 0) setThrottling(true);
        if (ordinaryTimer && ordinaryUsers_++ == 0) setTick(true);
    }
    void end(bool ordinaryTimer) {
        std::lock_guard guard(lock_);
        if (ordinaryTimer && --ordinaryUsers_ == 0) setTick(false);
        if (--users_ == 0) setThrottling(false);
    }

private:
    // timeBeginPeriod / timeEndPeriod(1), looked up when first needed: only systems without
    // high-resolution timers need them, and every other program built on the backend is spared
    // the library.
    static void setTick(bool fine) {
        using Period = UINT(WINAPI*)(UINT);
        static const HMODULE kWinmm = LoadLibraryW(L"winmm.dll");
        if (kWinmm == nullptr) return;
        const auto call = reinterpret_cast<Period>(reinterpret_cast<void*>(
            GetProcAddress(kWinmm, fine ? "timeBeginPeriod" : "timeEndPeriod")));
        if (call != nullptr) (void)call(1);
    }

    // Looked up at run time: SetProcessInformation is missing before Windows 8, and the
    // throttling class before Windows 10 1709, where nothing needs to be opted out of.
    static void setThrottling(bool optOut) {
        using SetInformation = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
        static const auto kSet = [] {
            const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
            return kernel == nullptr ? nullptr
                                     : reinterpret_cast<SetInformation>(reinterpret_cast<void*>(
                                           GetProcAddress(kernel, "SetProcessInformation")));
        }();
        if (kSet == nullptr) return;
        PROCESS_POWER_THROTTLING_STATE state{};
        state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
        // In the mask with the state bit clear: timer resolution is always honoured. An empty
        // mask hands the decision back to the system.
        state.ControlMask = optOut ? PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION : 0;
        state.StateMask = 0;
        (void)kSet(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
    }

    std::mutex lock_;
    int users_ = 0;
    int ordinaryUsers_ = 0;
};

PreciseTimers& preciseTimers() {
    static PreciseTimers timers;
    return timers;
}

class Win32PauseTimer final : public PauseTimer {
public:
    Win32PauseTimer(KernelHandle timer, KernelHandle stop, bool ordinary)
        : timer_(std::move(timer)), stop_(std::move(stop)), ordinary_(ordinary) {
        preciseTimers().begin(ordinary_);
    }
    ~Win32PauseTimer() override { preciseTimers().end(ordinary_); }
    Win32PauseTimer(const Win32PauseTimer&) = delete;
    Win32PauseTimer& operator=(const Win32PauseTimer&) = delete;

    // The whole pause on the timer: nothing watches the clock. A high-resolution timer ends a
    // pause a fraction of a millisecond late, and watching the last millisecond to win that back
    // kept a core busy for every pause (nearly half of one for a macro of 2 ms pauses).
    bool waitUntil(PauseClock::time_point deadline) override { return sleepUntil(deadline); }

    void cancel() override {
        cancelled_.store(true, std::memory_order_release);
        SetEvent(stop_.get());
    }

    bool cancelled() const override { return cancelled_.load(std::memory_order_acquire); }

private:
    // The timer's part of a pause: true once `until` has passed on our own clock, false when
    // stopped.
    bool sleepUntil(PauseClock::time_point until) {
        for (;;) {
            if (cancelled()) return false;
            const auto left = until - PauseClock::now();
            if (left <= PauseClock::duration::zero()) return true;
            // Due times are in 100 ns units; negative means relative to now. Rounded up, so
            // that the timer never ends before `until`.
            const auto units =
                (std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + 99) / 100;
            LARGE_INTEGER due;
            due.QuadPart = -static_cast<LONGLONG>(units);
            if (!SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE)) {
                // No timer to set: the stop event's own time-out, in whole milliseconds.
                const auto ms = (units + 9999) / 10000;
                if (WaitForSingleObject(stop_.get(), static_cast<DWORD>(std::min<LONGLONG>(
                                                         ms, INFINITE - 1))) == WAIT_OBJECT_0) {
                    return false;
                }
                continue;
            }
            // The stop event first: when both are signalled, the stop wins.
            const HANDLE handles[] = {stop_.get(), timer_.get()};
            const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (woken != WAIT_OBJECT_0 + 1) {
                CancelWaitableTimer(timer_.get());
                return false;
            }
            // The timer fired; the loop checks `until` on our own clock once more.
        }
    }

    KernelHandle timer_;
    KernelHandle stop_;
    bool ordinary_;
    std::atomic<bool> cancelled_{false};
};

// The last resort, without any waitable timer: a timed wait on a condition, to the deadline,
// with the 1 ms system tick for as long as the timer lives (one run).
class TickedConditionTimer final : public PauseTimer {
public:
    TickedConditionTimer() { preciseTimers().begin(true); }
    ~TickedConditionTimer() override { preciseTimers().end(true); }
    TickedConditionTimer(const TickedConditionTimer&) = delete;
    TickedConditionTimer& operator=(const TickedConditionTimer&) = delete;

    bool waitUntil(PauseClock::time_point deadline) override { return wait_.waitUntil(deadline); }
    void cancel() override { wait_.cancel(); }
    bool cancelled() const override { return wait_.cancelled(); }

private:
    ConditionPauseTimer wait_;
};

class Win32Timers final : public Timers {
public:
    std::unique_ptr<PauseTimer> makePauseTimer() override {
        KernelHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop) return std::make_unique<TickedConditionTimer>();
        bool ordinary = false;
        KernelHandle timer(CreateWaitableTimerExW(
            nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS));
        if (!timer) {
            ordinary = true;
            timer = KernelHandle(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
        }
        if (!timer) return std::make_unique<TickedConditionTimer>();
        return std::make_unique<Win32PauseTimer>(std::move(timer), std::move(stop), ordinary);
    }
};

}  // namespace

std::unique_ptr<Timers> makeTimers() { return std::make_unique<Win32Timers>(); }

}  // namespace platform::win32
