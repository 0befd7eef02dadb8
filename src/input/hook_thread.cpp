#include "input/hook_thread.h"

#include <boost/lockfree/spsc_queue.hpp>

namespace input {

namespace {

std::size_t index(platform::HookKind kind) { return kind == platform::HookKind::Mouse ? 0 : 1; }

// What the system said for a call that worked, where a failure text names both calls.
constexpr std::string_view kNoSystemError = "The operation completed successfully.";

}  // namespace

struct HookQueue::Ring {
    boost::lockfree::spsc_queue<HookEntry, boost::lockfree::capacity<kHookQueueCapacity>> entries;
};

HookQueue::HookQueue() : ring_(std::make_unique<Ring>()) {}
HookQueue::~HookQueue() = default;

bool HookQueue::push(const HookEntry& entry) noexcept {
    if (!ring_->entries.push(entry)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Only this side writes pushed_ and highWater_; popped_ may lag, which only makes the depth
    // seen here a little larger than it is.
    const auto pushed = pushed_.load(std::memory_order_relaxed) + 1;
    pushed_.store(pushed, std::memory_order_relaxed);
    const auto depth = static_cast<std::size_t>(pushed - popped_.load(std::memory_order_relaxed));
    if (depth > highWater_.load(std::memory_order_relaxed)) {
        highWater_.store(depth, std::memory_order_relaxed);
    }
    // Wakes a consumer waiting for input; without one waiting this makes no system call.
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_one();
    return true;
}

void HookQueue::wake() noexcept {
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_all();
}

std::optional<HookEntry> HookQueue::pop() noexcept {
    HookEntry entry;
    if (!ring_->entries.pop(entry)) return std::nullopt;
    popped_.store(popped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return entry;
}

void StampingProcedure::onInput(const platform::Seen& seen) noexcept {
    HookEntry entry;
    entry.seen = seen;
    entry.at = now_();
    const auto kind = platform::isKeyboardAction(seen.action) ? platform::HookKind::Keyboard
                                                              : platform::HookKind::Mouse;
    last_[index(kind)].store(entry.at.time_since_epoch().count(), std::memory_order_relaxed);
    (void)queue_.push(entry);
}

std::optional<RecordClock::time_point> StampingProcedure::lastCall(platform::HookKind kind) const {
    const auto ticks = last_[index(kind)].load(std::memory_order_relaxed);
    if (ticks == kNever) return std::nullopt;
    return RecordClock::time_point(RecordClock::duration(ticks));
}

bool HookWatchdog::rawInput(platform::HookKind kind, bool fromDevice, RecordClock::time_point now) {
    // Injected input (ours or another program's) has no device; it says nothing about whether
    // the hooks see the user.
    if (!fromDevice) return false;
    auto& since = since_[index(kind)];
    if (since) return false;
    since = now;
    return true;
}

HookWatchdog::Verdict HookWatchdog::check(RecordClock::time_point now,
                                          std::optional<RecordClock::time_point> lastMouse,
                                          std::optional<RecordClock::time_point> lastKeyboard) {
    Verdict verdict;
    const std::array<std::optional<RecordClock::time_point>, 2> last{lastMouse, lastKeyboard};
    for (std::size_t i = 0; i < since_.size(); ++i) {
        auto& since = since_[i];
        if (!since) continue;
        if (now - *since < kHookSilenceLimit) {
            verdict.stillWaiting = true;
            continue;
        }
        const bool answered = last[i] && *last[i] + kHookOrderSlack >= *since;
        if (!answered) (i == 0 ? verdict.mouseSilent : verdict.keyboardSilent) = true;
        since.reset();
    }
    return verdict;
}

std::string_view reasonName(ReinstallReason reason) {
    switch (reason) {
        case ReinstallReason::MouseSilent: return "mouse-hook-silent";
        case ReinstallReason::KeyboardSilent: return "keyboard-hook-silent";
        case ReinstallReason::Resume: return "resume";
        case ReinstallReason::Unlock: return "unlock";
        case ReinstallReason::TimeChange: return "time-change";
    }
    return "";
}

void HookHealth::reinstalled(ReinstallReason reason, std::int64_t atUnixMs) {
    std::lock_guard guard(lock_);
    ++data_.reinstalls;
    data_.lastReason = std::string(reasonName(reason));
    data_.lastAtUnixMs = atUnixMs;
}

void HookHealth::setWatching(bool watching) {
    std::lock_guard guard(lock_);
    data_.watching = watching;
}

HookHealth::Snapshot HookHealth::snapshot(const HookQueue& queue) const {
    Snapshot copy;
    {
        std::lock_guard guard(lock_);
        copy = data_;
    }
    copy.queueHighWater = queue.highWater();
    copy.queueDropped = queue.dropped();
    return copy;
}

HookThread::HookThread(platform::Hooks& hooks, HookQueue& queue, HookHealth& health,
                       std::function<RecordClock::time_point()> now, Callbacks callbacks)
    : hooks_(hooks),
      queue_(queue),
      health_(health),
      now_(std::move(now)),
      callbacks_(std::move(callbacks)),
      procedure_(queue, now_) {
    threadRunning_ = hooks_.startHookThread().ok();
    if (!threadRunning_) return;
    (void)onHookThread([this] {
        std::lock_guard guard(lock_);
        auto watch = hooks_.startWatch(*this);
        health_.setWatching(watch.ok());
        if (!watch) return;
        watch_ = *watch;
        // The session service may not be up yet at logon: asked again until it answers.
        if (!hooks_.watchSessions(*watch_)) {
            hooks_.setWatchTimer(*watch_, kSessionRetryTimer, kSessionRetryPeriod);
        }
    });
}

HookThread::~HookThread() {
    if (threadRunning_) {
        (void)onHookThread([this] {
            std::lock_guard guard(lock_);
            removeLocked();
            removeKeyFilterLocked();
            if (watch_) hooks_.stopWatch(*std::exchange(watch_, std::nullopt));
        });
        hooks_.stopHookThread();
    }
}

bool HookThread::onHookThread(const std::function<void()>& work) {
    struct Done {
        std::mutex lock;
        std::condition_variable given;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    const bool handed = hooks_.callOnHookThread([work, done] {
        work();
        {
            std::lock_guard guard(done->lock);
            done->done = true;
        }
        done->given.notify_all();
    });
    if (!handed) return false;
    std::unique_lock guard(done->lock);
    return done->given.wait_for(guard, kHookThreadAnswer, [&] { return done->done; });
}

base::Status HookThread::install() {
    if (!threadRunning_) return base::Error("hook thread: not running");
    auto result = std::make_shared<base::Status>(base::Error("hook thread: no answer"));
    if (!onHookThread([this, result] {
            std::lock_guard guard(lock_);
            *result = installLocked();
        })) {
        // The hook thread may still be installing: the caller has given up and will never drain
        // or remove what it puts in. A removal queued behind that install takes it down again.
        (void)hooks_.callOnHookThread([this] {
            std::lock_guard guard(lock_);
            removeLocked();
        });
        return base::Error("hook thread: no answer");
    }
    return *result;
}

void HookThread::remove() {
    if (!threadRunning_) return;
    (void)onHookThread([this] {
        std::lock_guard guard(lock_);
        removeLocked();
    });
}

bool HookThread::installed() const {
    std::lock_guard guard(lock_);
    return mouseHook_ != 0 && keyboardHook_ != 0;
}

base::Status HookThread::installKeyFilter(platform::KeyFilter& filter) {
    if (!threadRunning_) return base::Error("hook thread: not running");
    auto result = std::make_shared<base::Status>(base::Error("hook thread: no answer"));
    if (!onHookThread([this, result, &filter] {
            std::lock_guard guard(lock_);
            if (keyFilterHook_ != 0) {
                *result = base::Status();
                return;
            }
            auto hook = hooks_.installKeyFilter(filter);
            if (!hook) {
                *result = hook.error();
                return;
            }
            keyFilterHook_ = *hook;
            *result = base::Status();
        })) {
        // As with the recording's hooks: a filter put in after the caller gave up would hold
        // keys back for an overlay that no longer expects them.
        (void)hooks_.callOnHookThread([this] {
            std::lock_guard guard(lock_);
            removeKeyFilterLocked();
        });
        return base::Error("hook thread: no answer");
    }
    return *result;
}

void HookThread::removeKeyFilter() {
    if (!threadRunning_) return;
    (void)onHookThread([this] {
        std::lock_guard guard(lock_);
        removeKeyFilterLocked();
    });
}

void HookThread::removeKeyFilterLocked() {
    if (keyFilterHook_ != 0) (void)hooks_.removeHook(std::exchange(keyFilterHook_, 0));
}

base::Status HookThread::installLocked() {
    if (mouseHook_ != 0 && keyboardHook_ != 0) return {};
    removeLocked();
    // Both are asked for even when the first fails: the failure text names both answers.
    auto mouse = hooks_.installMouseHook(procedure_);
    auto keyboard = hooks_.installKeyboardHook(procedure_);
    if (mouse && keyboard) {
        mouseHook_ = *mouse;
        keyboardHook_ = *keyboard;
        watchdog_.clear();
        return {};
    }
    if (mouse) (void)hooks_.removeHook(*mouse);
    if (keyboard) (void)hooks_.removeHook(*keyboard);
    const auto text = [](const base::Result<platform::HookHandle>& r) {
        return r ? std::string(kNoSystemError) : r.error().text();
    };
    return base::Error("mouse=" + text(mouse) + " keyboard=" + text(keyboard));
}

void HookThread::removeLocked() {
    if (mouseHook_ != 0) (void)hooks_.removeHook(std::exchange(mouseHook_, 0));
    if (keyboardHook_ != 0) (void)hooks_.removeHook(std::exchange(keyboardHook_, 0));
    watchdog_.clear();
    if (watch_ && watchdogTimerSet_) {
        hooks_.killWatchTimer(*watch_, kWatchdogTimer);
        watchdogTimerSet_ = false;
    }
}

void HookThread::reinstallLocked(ReinstallReason reason) {
    if (mouseHook_ == 0 && keyboardHook_ == 0) return;
    // The old handles may be dead already (the system took them out); removing them is asked
    // all the same, and fails harmlessly. Then both go in afresh, newest first in the chain.
    removeLocked();
    const auto again = installLocked();
    health_.reinstalled(reason, callbacks_.unixMs ? callbacks_.unixMs() : 0);
    // Behind everything the old hooks queued: a key-up that went by while they were out is
    // looked for from there on.
    mark(HookEntryKind::Reinstalled);
    if (!again && callbacks_.reinstallFailed) callbacks_.reinstallFailed(again.error());
}

void HookThread::mark(HookEntryKind kind) {
    HookEntry entry;
    entry.at = now_();
    entry.kind = kind;
    // Not the person's: a reader that looks only at what was seen passes over it.
    entry.seen.injected = true;
    // The hook thread is the queue's one producer: the procedures run on it too.
    (void)queue_.push(entry);
}

void HookThread::onRawInput(platform::HookKind kind, bool fromDevice) noexcept {
    try {
        std::lock_guard guard(lock_);
        if (mouseHook_ == 0 || keyboardHook_ == 0 || !watch_) return;
        if (watchdog_.rawInput(kind, fromDevice, now_()) && !watchdogTimerSet_) {
            hooks_.setWatchTimer(*watch_, kWatchdogTimer, kHookSilenceLimit);
            watchdogTimerSet_ = true;
        }
    } catch (...) {
        // A lost check: the next raw input opens another.
    }
}

void HookThread::onNotice(platform::DesktopNotice notice) noexcept {
    try {
        std::unique_lock guard(lock_);
        switch (notice) {
            case platform::DesktopNotice::Resume: reinstallLocked(ReinstallReason::Resume); break;
            case platform::DesktopNotice::SessionUnlock:
                reinstallLocked(ReinstallReason::Unlock);
                break;
            case platform::DesktopNotice::TimeChange:
                reinstallLocked(ReinstallReason::TimeChange);
                break;
            case platform::DesktopNotice::SessionLock:
                // The secure desktop hides input from raw input too: nothing to wait for.
                watchdog_.clear();
                guard.unlock();
                if (callbacks_.desktopLocked) callbacks_.desktopLocked();
                break;
            case platform::DesktopNotice::SecureDesktop:
                watchdog_.clear();
                // Whatever is held now comes up where no hook of ours sees it.
                if (mouseHook_ != 0 && keyboardHook_ != 0) mark(HookEntryKind::SecureDesktop);
                guard.unlock();
                if (callbacks_.secureDesktop) callbacks_.secureDesktop();
                break;
            case platform::DesktopNotice::NormalDesktop:
                // The hooks were never out: what is held again now goes down where they see it.
                break;
        }
    } catch (...) {
        // Nothing may leave a window procedure.
    }
}

void HookThread::onWatchTimer(std::uint32_t id) noexcept {
    try {
        std::lock_guard guard(lock_);
        if (!watch_) return;
        if (id == kSessionRetryTimer) {
            if (hooks_.watchSessions(*watch_)) hooks_.killWatchTimer(*watch_, kSessionRetryTimer);
            return;
        }
        if (id != kWatchdogTimer) return;
        const auto verdict = watchdog_.check(now_(), procedure_.lastCall(platform::HookKind::Mouse),
                                             procedure_.lastCall(platform::HookKind::Keyboard));
        if (verdict.mouseSilent) {
            reinstallLocked(ReinstallReason::MouseSilent);
        } else if (verdict.keyboardSilent) {
            reinstallLocked(ReinstallReason::KeyboardSilent);
        }
        if (!verdict.stillWaiting || verdict.mouseSilent || verdict.keyboardSilent) {
            if (watchdogTimerSet_) {
                hooks_.killWatchTimer(*watch_, kWatchdogTimer);
                watchdogTimerSet_ = false;
            }
        }
    } catch (...) {
        // Nothing may leave a window procedure.
    }
}

}  // namespace input
