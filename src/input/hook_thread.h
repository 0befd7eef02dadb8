#pragma once

// The low-level hooks on a thread of their own. Windows takes a hook out, without telling
// anyone, when its procedure keeps the system's input waiting past LowLevelHooksTimeout. So the
// procedure here does the least it can: it reads a high-resolution clock, copies the record into
// a bounded lock-free queue and returns. Whoever records drains the queue elsewhere and takes
// each action's pause from the stamps, so that the time an entry waits in the queue changes no
// pause. Beside the hooks, a watch compares them with raw input, which is outside the hook chain,
// and puts both hooks in again when one has gone quiet, after a resume, an unlock and a change
// of the clock.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "input/recorder.h"
#include "platform/hooks.h"

namespace input {

// What an entry of the queue stands for. Besides input, the hook thread marks the points in the
// stream where what a recording holds down may no longer be what the hooks saw go down, so that
// whoever drains deals with them in order with the input around them.
enum class HookEntryKind : std::uint8_t {
    Input,          // one call of a hook procedure
    SecureDesktop,  // the secure desktop has the input from here on: no key-up reaches a hook
    Reinstalled,    // the hooks were put in again: key-ups may have gone by while they were out
};

// One call of a hook procedure (what it saw and when the procedure ran), or one of the marks.
struct HookEntry {
    platform::Seen seen;
    RecordClock::time_point at{};
    HookEntryKind kind = HookEntryKind::Input;
};

// How many entries the queue holds: half a minute of a 1000 Hz mouse with nobody draining.
inline constexpr std::size_t kHookQueueCapacity = 32768;

// A bounded queue of one producer (the hook thread) and one consumer at a time (whoever drains,
// under their own lock). Pushing never waits and never allocates; a full queue drops the entry
// and counts it.
class HookQueue {
public:
    HookQueue();
    ~HookQueue();
    HookQueue(const HookQueue&) = delete;
    HookQueue& operator=(const HookQueue&) = delete;

    // The producer's side. False when the queue was full.
    bool push(const HookEntry& entry) noexcept;
    // The consumer's side: the oldest entry, if any.
    std::optional<HookEntry> pop() noexcept;
    // For a consumer that sleeps while nothing comes in: take signals() before draining, then
    // waitForPush(it) returns once something was pushed since, or wake() was called.
    std::uint32_t signals() const noexcept { return signal_.load(std::memory_order_acquire); }
    void waitForPush(std::uint32_t seen) const noexcept {
        signal_.wait(seen, std::memory_order_acquire);
    }
    void wake() noexcept;

    // The most entries the queue has held at once, and how many it has dropped.
    std::size_t highWater() const { return highWater_.load(std::memory_order_relaxed); }
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
    std::atomic<std::uint64_t> pushed_{0};
    std::atomic<std::uint64_t> popped_{0};
    std::atomic<std::size_t> highWater_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint32_t> signal_{0};
};

// The hook procedures' handler: a stamp, a copy into the queue, and the stamp kept as the last
// sign of life of that hook. Nothing here locks, allocates or waits.
class StampingProcedure final : public platform::HookHandler {
public:
    StampingProcedure(HookQueue& queue, std::function<RecordClock::time_point()> now)
        : queue_(queue), now_(std::move(now)) {}

    void onInput(const platform::Seen& seen) noexcept override;

    // When the hook of `kind` last ran; nothing before its first call.
    std::optional<RecordClock::time_point> lastCall(platform::HookKind kind) const;

private:
    HookQueue& queue_;
    std::function<RecordClock::time_point()> now_;
    // Ticks of RecordClock since its epoch; kNever before the first call.
    static constexpr RecordClock::rep kNever = std::numeric_limits<RecordClock::rep>::min();
    std::array<std::atomic<RecordClock::rep>, 2> last_{kNever, kNever};
};

// How long a hook may stay silent after raw input of its kind came from a device before it is
// taken to be gone.
inline constexpr std::chrono::milliseconds kHookSilenceLimit{500};
// Raw input and the hook call of one keystroke arrive in either order, a little apart; a hook
// call this much before the raw input still counts as the answer to it.
inline constexpr std::chrono::milliseconds kHookOrderSlack{50};

// The watchdog's rule over plain values. Raw input from a device opens a wait for its kind,
// unless one is open; a check after kHookSilenceLimit closes the waits that are over and names
// the kinds whose hook has not run since their wait opened.
class HookWatchdog {
public:
    // True when this input opened a wait (the caller makes sure a check will come).
    bool rawInput(platform::HookKind kind, bool fromDevice, RecordClock::time_point now);

    struct Verdict {
        bool mouseSilent = false;
        bool keyboardSilent = false;
        bool stillWaiting = false;  // a wait is open that is not over yet
    };
    Verdict check(RecordClock::time_point now, std::optional<RecordClock::time_point> lastMouse,
                  std::optional<RecordClock::time_point> lastKeyboard);
    // Forgets the open waits: the hooks were just put in again, or taken out.
    void clear() { since_ = {}; }

private:
    std::array<std::optional<RecordClock::time_point>, 2> since_;
};

// Why both hooks, or one, were put in again.
enum class ReinstallReason { MouseSilent, KeyboardSilent, Resume, Unlock, TimeChange };
std::string_view reasonName(ReinstallReason reason);

// What the hook thread has done, for the diagnostics reply. Safe from any thread.
class HookHealth {
public:
    struct Snapshot {
        std::uint64_t reinstalls = 0;
        std::string lastReason;  // empty before the first re-install
        std::int64_t lastAtUnixMs = 0;
        std::size_t queueHighWater = 0;
        std::uint64_t queueDropped = 0;
        bool watching = false;  // the raw-input watch runs
    };
    void reinstalled(ReinstallReason reason, std::int64_t atUnixMs);
    void setWatching(bool watching);
    Snapshot snapshot(const HookQueue& queue) const;

private:
    mutable std::mutex lock_;
    Snapshot data_;
};

// The watch window's timers.
inline constexpr std::uint32_t kWatchdogTimer = 1;
inline constexpr std::uint32_t kSessionRetryTimer = 2;
// How often the session notifications are asked for again while the service is not up.
inline constexpr std::chrono::milliseconds kSessionRetryPeriod{5000};
// How long the caller waits for the hook thread to install or remove the hooks.
inline constexpr std::chrono::milliseconds kHookThreadAnswer{2000};

class HookThread final : private platform::WatchHandler {
public:
    struct Callbacks {
        // The session was locked: the secure desktop hides input from now on. Called on the
        // hook thread; it only hands the news on.
        std::function<void()> desktopLocked;
        // The wall clock for the time of the last re-install, in ms since 1970.
        std::function<std::int64_t()> unixMs;
        // A re-install could not put the hooks back: nothing is recorded any more. Called on the
        // hook thread, with the install's failure; it only hands the news on.
        std::function<void(const base::Error&)> reinstallFailed;
        // The secure desktop has the input now (a UAC prompt, Ctrl+Alt+Del): what we send reaches
        // nothing. Called on the hook thread; it only hands the news on. A recording learns it
        // through the queue.
        std::function<void()> secureDesktop;
    };

    // Starts the backend's hook thread and the watch on it. A watch that cannot start is
    // recorded in `health` and the hooks work without it.
    HookThread(platform::Hooks& hooks, HookQueue& queue, HookHealth& health,
               std::function<RecordClock::time_point()> now, Callbacks callbacks);
    ~HookThread() override;
    HookThread(const HookThread&) = delete;
    HookThread& operator=(const HookThread&) = delete;

    // Installs the mouse hook, then the keyboard hook, on the hook thread; both or neither. The
    // failure names the system's answer for each: "mouse=... keyboard=...".
    [[nodiscard]] base::Status install();
    // Removes both hooks on the hook thread.
    void remove();
    bool installed() const;
    const StampingProcedure& procedure() const { return procedure_; }

    // A key filter on the hook thread, beside the recording's hooks and apart from them: the
    // overlay's keys, which must reach it while another program keeps the foreground. One at a
    // time; `filter` must stay until removeKeyFilter. The watch does not look after it.
    [[nodiscard]] base::Status installKeyFilter(platform::KeyFilter& filter);
    void removeKeyFilter();

private:
    void onRawInput(platform::HookKind kind, bool fromDevice) noexcept override;
    void onNotice(platform::DesktopNotice notice) noexcept override;
    void onWatchTimer(std::uint32_t id) noexcept override;

    // Runs `work` on the hook thread and waits for it; false when it did not run in time.
    bool onHookThread(const std::function<void()>& work);
    // With lock_ held.
    base::Status installLocked();
    void removeLocked();
    void reinstallLocked(ReinstallReason reason);
    // Puts a mark into the queue behind the input the hooks have queued so far. Hook thread.
    void mark(HookEntryKind kind);
    void removeKeyFilterLocked();

    platform::Hooks& hooks_;
    HookQueue& queue_;
    HookHealth& health_;
    std::function<RecordClock::time_point()> now_;
    Callbacks callbacks_;
    StampingProcedure procedure_;

    mutable std::mutex lock_;  // never taken by the procedures
    platform::HookHandle mouseHook_ = 0;
    platform::HookHandle keyboardHook_ = 0;
    platform::HookHandle keyFilterHook_ = 0;
    std::optional<platform::WatchHandle> watch_;
    HookWatchdog watchdog_;
    bool watchdogTimerSet_ = false;
    bool threadRunning_ = false;
};

}  // namespace input
