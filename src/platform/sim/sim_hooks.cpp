#include "platform/sim/sim_hooks.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>

namespace platform::sim {

SimHooks::SimHooks(SimInput& input) : input_(input) {
    input_.setObserver([this](const Action& action) { observeInjected(action); });
}

SimHooks::~SimHooks() {
    stopHookThread();
    {
        std::lock_guard guard(feedLock_);
        feedStop_ = true;
    }
    feedWake_.notify_all();
    if (feeder_.joinable()) feeder_.join();
    input_.setObserver(nullptr);
}

std::optional<PhysicalLine> parsePhysicalLine(std::string_view line) {
    struct Word {
        std::string_view name;
        Action action;
    };
    static constexpr Word kKeyWords[] = {{"down", keyAction(0, false)},
                                         {"up", keyAction(0, true)},
                                         {"sysdown", keyAction(0, false)},
                                         {"sysup", keyAction(0, true)}};
    static constexpr Word kMouseWords[] = {{"move", moveAction(0, 0)},
                                           {"leftdown", buttonAction(Button::Left, false)},
                                           {"leftup", buttonAction(Button::Left, true)},
                                           {"rightdown", buttonAction(Button::Right, false)},
                                           {"rightup", buttonAction(Button::Right, true)},
                                           {"middledown", buttonAction(Button::Middle, false)},
                                           {"middleup", buttonAction(Button::Middle, true)},
                                           {"x1down", buttonAction(Button::X1, false)},
                                           {"x1up", buttonAction(Button::X1, true)},
                                           {"x2down", buttonAction(Button::X2, false)},
                                           {"x2up", buttonAction(Button::X2, true)},
                                           {"wheel", wheelAction(0)},
                                           {"hwheel", wheelAction(0, true)}};
    struct State {
        std::string_view device;
        std::string_view name;
        PhysicalLine::What what;
    };
    static constexpr State kStates[] = {
        {"desktop", "secure", PhysicalLine::What::SecureDesktop},
        {"desktop", "normal", PhysicalLine::What::NormalDesktop},
        {"foreground", "elevated", PhysicalLine::What::ElevatedForeground},
        {"foreground", "normal", PhysicalLine::What::NormalForeground}};

    std::istringstream in{std::string(line)};
    std::string device;
    std::string what;
    if (!(in >> device >> what)) return std::nullopt;
    PhysicalLine out;
    const auto find = [&](const auto& words) {
        for (const auto& w : words) {
            if (w.name == what) {
                out.action = w.action;
                return true;
            }
        }
        return false;
    };
    const auto state = std::find_if(std::begin(kStates), std::end(kStates), [&](const State& s) {
        return s.device == device && s.name == what;
    });
    long long a = 0;
    long long b = 0;
    long long c = 0;
    if (state != std::end(kStates)) {
        out.what = state->what;
    } else if (device == "key") {
        // 0 and 255 too: keys a keyboard can send that no macro stores.
        if (!find(kKeyWords) || !(in >> a) || a < 0 || a > 255) return std::nullopt;
        out.action.key = static_cast<std::uint32_t>(a);
    } else if (device == "mouse") {
        if (!find(kMouseWords) || !(in >> a >> b)) return std::nullopt;
        using Coordinate = std::numeric_limits<std::int32_t>;
        if (a < Coordinate::min() || a > Coordinate::max() || b < Coordinate::min() ||
            b > Coordinate::max()) {
            return std::nullopt;
        }
        out.x = static_cast<std::int32_t>(a);
        out.y = static_cast<std::int32_t>(b);
        if (out.action.kind == InputKind::Move) out.action = moveAction(out.x, out.y);
        if (out.action.kind == InputKind::Wheel) {
            using Delta = std::numeric_limits<std::int16_t>;
            if (!(in >> c) || c < Delta::min() || c > Delta::max()) return std::nullopt;
            out.action.amount = static_cast<std::int32_t>(c);
        }
    } else {
        return std::nullopt;
    }
    std::string extra;
    if (in >> extra) return std::nullopt;
    return out;
}

void SimHooks::feedFrom(std::string path) {
    std::lock_guard guard(lock_);
    std::error_code failed;
    const auto size = std::filesystem::file_size(path, failed);
    feedStart_ = failed ? 0 : static_cast<std::streamoff>(size);
    feedPath_ = std::move(path);
}

void SimHooks::startFeed() {
    feeder_ = std::thread([this, path = feedPath_, start = feedStart_] {
        std::streamoff done = start;
        std::string pending;
        std::unique_lock guard(feedLock_);
        while (!feedStop_) {
            guard.unlock();
            // Only whole lines are read: a writer may be half-way through one.
            std::ifstream file(path, std::ios::binary);
            if (file) {
                file.seekg(done);
                std::string chunk((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
                done += static_cast<std::streamoff>(chunk.size());
                pending += chunk;
                std::size_t newline = 0;
                while ((newline = pending.find('\n')) != std::string::npos) {
                    if (const auto line = parsePhysicalLine(pending.substr(0, newline))) {
                        play(*line);
                    }
                    pending.erase(0, newline + 1);
                }
            }
            guard.lock();
            feedWake_.wait_for(guard, std::chrono::milliseconds(20), [&] { return feedStop_; });
        }
    });
}

base::Result<HookHandle> SimHooks::installMouseHook(HookHandler& handler) {
    return install(Kind::Mouse, handler);
}

base::Result<HookHandle> SimHooks::installKeyboardHook(HookHandler& handler) {
    return install(Kind::Keyboard, handler);
}

base::Result<HookHandle> SimHooks::install(Kind kind, HookHandler& handler) {
    HookHandle hook = 0;
    std::function<void(Kind)> during;
    {
        std::lock_guard guard(lock_);
        if (const auto refused = refusals_.find(kind); refused != refusals_.end()) {
            calls_.add({true, kind, 0});
            return base::Error(refused->second);
        }
        hook = ++next_;
        hooks_[hook] = {kind, &handler};
        // The feed starts with the first hook, on the thread that installs it: a thread started
        // earlier, before the agent's thread blocked SIGTERM, would take the signal and end the
        // process without its orderly quit.
        if (!feedPath_.empty() && !feeder_.joinable()) startFeed();
        calls_.add({true, kind, hook});
        during = duringInstall_;
    }
    if (during) during(kind);
    return hook;
}

base::Result<HookHandle> SimHooks::installKeyFilter(KeyFilter& filter) {
    std::lock_guard guard(lock_);
    if (!filterRefusal_.empty()) return base::Error(filterRefusal_);
    const HookHandle hook = ++next_;
    filters_[hook] = &filter;
    return hook;
}

bool SimHooks::removeHook(HookHandle hook) {
    std::lock_guard guard(lock_);
    if (filters_.erase(hook) != 0) return true;
    if (const auto gone = removedSilently_.find(hook); gone != removedSilently_.end()) {
        // UnhookWindowsHookEx of a hook the system already took out fails.
        calls_.add({false, gone->second, hook});
        removedSilently_.erase(gone);
        return false;
    }
    const auto it = hooks_.find(hook);
    if (it == hooks_.end()) return false;
    calls_.add({false, it->second.first, hook});
    hooks_.erase(it);
    return true;
}

void SimHooks::refuseInstall(Kind kind, std::string_view message) {
    std::lock_guard guard(lock_);
    if (message.empty()) {
        refusals_.erase(kind);
    } else {
        refusals_[kind] = std::string(message);
    }
}

void SimHooks::refuseKeyFilter(std::string_view message) {
    std::lock_guard guard(lock_);
    filterRefusal_ = std::string(message);
}

void SimHooks::duringInstall(std::function<void(Kind)> action) {
    std::lock_guard guard(lock_);
    duringInstall_ = std::move(action);
}

void SimHooks::play(const PhysicalLine& line) {
    switch (line.what) {
        case PhysicalLine::What::Input:
            if (isKeyboardAction(line.action)) {
                physicalKey(line.action.key, line.action.release);
            } else {
                physicalMouse(line.action, line.x, line.y);
            }
            return;
        case PhysicalLine::What::SecureDesktop: switchDesktop(true); return;
        case PhysicalLine::What::NormalDesktop: switchDesktop(false); return;
        case PhysicalLine::What::ElevatedForeground:
        case PhysicalLine::What::NormalForeground: {
            SimWindows* windows = nullptr;
            {
                std::lock_guard guard(lock_);
                windows = windows_;
            }
            if (windows != nullptr) {
                windows->setForegroundElevated(line.what == PhysicalLine::What::ElevatedForeground);
            }
            return;
        }
    }
}

void SimHooks::attachWindows(SimWindows& windows) {
    std::lock_guard guard(lock_);
    windows_ = &windows;
}

void SimHooks::switchDesktop(bool secure) {
    {
        std::lock_guard guard(lock_);
        secureDesktop_ = secure;
    }
    notice(secure ? DesktopNotice::SecureDesktop : DesktopNotice::NormalDesktop);
}

std::optional<bool> SimHooks::systemHolds(const Action& press) {
    std::lock_guard guard(lock_);
    if (press.kind == InputKind::Key) return systemKeys_.count(press.key) != 0;
    if (press.kind == InputKind::Button) return systemButtons_.count(press.button) != 0;
    return std::nullopt;
}

void SimHooks::noteKeyState(const Action& action) {
    std::lock_guard guard(lock_);
    if (action.kind == InputKind::Key) {
        if (action.release) {
            systemKeys_.erase(action.key);
        } else {
            systemKeys_.insert(action.key);
        }
    } else if (action.kind == InputKind::Button) {
        if (action.release) {
            systemButtons_.erase(action.button);
        } else {
            systemButtons_.insert(action.button);
        }
    }
}

bool SimHooks::personInputHidden(const Action& action) {
    noteKeyState(action);
    SimWindows* windows = nullptr;
    {
        std::lock_guard guard(lock_);
        if (secureDesktop_) return true;
        windows = windows_;
    }
    if (windows == nullptr) return false;
    const auto front = windows->foreground();
    if (front == 0) return false;
    const auto theirs = windows->windowIntegrity(front);
    const auto ours = windows->ownIntegrity();
    return theirs && ours && *theirs > *ours;
}

void SimHooks::physicalKey(std::uint32_t vkCode, bool release) {
    Seen seen;
    seen.action = keyAction(vkCode, release);
    std::lock_guard turn(deliverLock_);
    if (personInputHidden(seen.action)) return;
    deliver(seen);
    deliverRaw(Kind::Keyboard, true);
}

void SimHooks::physicalMouse(const Action& action, std::int32_t x, std::int32_t y) {
    input_.placeCursor(x, y);
    Seen seen;
    seen.action = action;
    seen.x = x;
    seen.y = y;
    std::lock_guard turn(deliverLock_);
    if (personInputHidden(action)) return;
    deliver(seen);
    deliverRaw(Kind::Mouse, true);
}

void SimHooks::observeInjected(const Action& action) {
    noteKeyState(action);
    std::lock_guard turn(deliverLock_);
    Seen seen;
    seen.action = action;
    seen.injected = true;
    seen.ours = true;
    if (isKeyboardAction(action)) {
        deliver(seen);
        // Injected input reaches raw input too, without a device.
        deliverRaw(Kind::Keyboard, false);
        return;
    }
    deliverRaw(Kind::Mouse, false);
    const Point at = input_.cursor();
    seen.x = at.x;
    seen.y = at.y;
    deliver(seen);
}

void SimHooks::deliver(const Seen& seen) {
    const Kind kind = isKeyboardAction(seen.action) ? Kind::Keyboard : Kind::Mouse;
    std::vector<HookHandler*> handlers;
    std::vector<KeyFilter*> filters;
    {
        std::lock_guard guard(lock_);
        for (const auto& [hook, entry] : hooks_) {
            if (entry.first == kind) handlers.push_back(entry.second);
        }
        if (kind == Kind::Keyboard) {
            for (const auto& [hook, filter] : filters_) filters.push_back(filter);
        }
    }
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->takesKey(seen)) return;
    }
    // The most recently installed hook is called first, as Windows chains them.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)->onInput(seen);
    if (kind == Kind::Keyboard) {
        std::lock_guard guard(lock_);
        passedOn_.add(seen);
    }
}

void SimHooks::deliverRaw(Kind kind, bool fromDevice) {
    WatchHandler* watch = nullptr;
    {
        std::lock_guard guard(lock_);
        watch = watch_;
    }
    if (watch != nullptr) watch->onRawInput(kind, fromDevice);
}

void SimHooks::removeSilently(Kind kind) {
    std::lock_guard guard(lock_);
    for (auto it = hooks_.begin(); it != hooks_.end();) {
        if (it->second.first == kind) {
            removedSilently_[it->first] = kind;
            it = hooks_.erase(it);
        } else {
            ++it;
        }
    }
}

void SimHooks::rawInput(Kind kind, bool fromDevice) {
    std::lock_guard turn(deliverLock_);
    deliverRaw(kind, fromDevice);
}

void SimHooks::notice(DesktopNotice notice) {
    std::lock_guard turn(deliverLock_);
    WatchHandler* watch = nullptr;
    {
        std::lock_guard guard(lock_);
        watch = watch_;
    }
    if (watch != nullptr) watch->onNotice(notice);
}

void SimHooks::refuseSessionRegistration(int times) {
    std::lock_guard guard(lock_);
    sessionRefusals_ = times;
}

bool SimHooks::fireWatchTimer(std::uint32_t id) {
    std::lock_guard turn(deliverLock_);
    WatchHandler* watch = nullptr;
    {
        std::lock_guard guard(lock_);
        if (timers_.count(id) == 0) return false;
        watch = watch_;
    }
    if (watch == nullptr) return false;
    watch->onWatchTimer(id);
    return true;
}

base::Status SimHooks::startHookThread() {
    std::lock_guard guard(threadLock_);
    if (hookThread_.joinable()) return {};
    threadStop_ = false;
    hookThread_ = std::thread([this] {
        std::unique_lock held(threadLock_);
        for (;;) {
            threadWake_.wait(held, [&] { return threadStop_ || !threadCalls_.empty(); });
            if (threadCalls_.empty()) return;
            auto call = std::move(threadCalls_.front());
            threadCalls_.pop_front();
            held.unlock();
            call();
            held.lock();
        }
    });
    return {};
}

bool SimHooks::callOnHookThread(std::function<void()> call) {
    {
        std::lock_guard guard(threadLock_);
        if (!hookThread_.joinable() || threadStop_) return false;
        threadCalls_.push_back(std::move(call));
    }
    threadWake_.notify_all();
    return true;
}

void SimHooks::stopHookThread() {
    std::thread ending;
    {
        std::lock_guard guard(threadLock_);
        if (!hookThread_.joinable()) return;
        threadStop_ = true;
        ending = std::move(hookThread_);
    }
    threadWake_.notify_all();
    ending.join();
}

base::Result<WatchHandle> SimHooks::startWatch(WatchHandler& handler) {
    std::lock_guard guard(lock_);
    watch_ = &handler;
    return WatchHandle{0x5100};
}

bool SimHooks::watchSessions(WatchHandle) {
    std::lock_guard guard(lock_);
    if (watchingSessions_) return true;
    if (sessionRefusals_ > 0) {
        --sessionRefusals_;
        return false;
    }
    watchingSessions_ = true;
    return true;
}

void SimHooks::setWatchTimer(WatchHandle, std::uint32_t id, std::chrono::milliseconds delay) {
    std::lock_guard guard(lock_);
    timers_[id] = delay;
}

void SimHooks::killWatchTimer(WatchHandle, std::uint32_t id) {
    std::lock_guard guard(lock_);
    timers_.erase(id);
}

void SimHooks::stopWatch(WatchHandle) {
    std::lock_guard guard(lock_);
    watch_ = nullptr;
    watchingSessions_ = false;
    timers_.clear();
}

std::map<std::uint32_t, std::chrono::milliseconds> SimHooks::watchTimers() const {
    std::lock_guard guard(lock_);
    return timers_;
}

bool SimHooks::watchingSessions() const {
    std::lock_guard guard(lock_);
    return watchingSessions_;
}

bool SimHooks::watching() const {
    std::lock_guard guard(lock_);
    return watch_ != nullptr;
}

std::vector<SimHooks::Call> SimHooks::calls() const {
    std::lock_guard guard(lock_);
    return calls_.entries();
}

std::vector<Seen> SimHooks::passedOn() const {
    std::lock_guard guard(lock_);
    return passedOn_.entries();
}

std::size_t SimHooks::keyFilters() const {
    std::lock_guard guard(lock_);
    return filters_.size();
}

std::size_t SimHooks::installed(Kind kind) const {
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const auto& [hook, entry] : hooks_) count += entry.first == kind ? 1 : 0;
    return count;
}

}  // namespace platform::sim
