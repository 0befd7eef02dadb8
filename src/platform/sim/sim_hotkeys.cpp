#include "platform/sim/sim_hotkeys.h"

#include <algorithm>

namespace platform::sim {

namespace {

// MOD_NOREPEAT changes how a held key is delivered, not which key combination is meant.
std::uint32_t combination(std::uint32_t modifiers) { return modifiers & ~kModNoRepeat; }

}  // namespace

base::Status SimHotkeys::registerHotKey(std::int32_t id, std::uint32_t modifiers,
                                        std::uint32_t virtualKey) {
    const std::uint32_t thread = messages_.currentThreadId();
    std::lock_guard guard(lock_);
    calls_.add(Call{true, thread, id, modifiers, virtualKey});
    const bool taken =
        heldElsewhere_.contains({combination(modifiers), virtualKey}) ||
        std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
            return r.virtualKey == virtualKey && combination(r.modifiers) == combination(modifiers);
        });
    if (taken) return base::Error(std::string(kHotkeyAlreadyRegistered));
    registrations_.push_back(Registration{thread, id, modifiers, virtualKey});
    return {};
}

bool SimHotkeys::unregisterHotKey(std::int32_t id) {
    const std::uint32_t thread = messages_.currentThreadId();
    std::lock_guard guard(lock_);
    calls_.add(Call{false, thread, id, 0, 0});
    const auto it =
        std::find_if(registrations_.begin(), registrations_.end(),
                     [&](const Registration& r) { return r.thread == thread && r.id == id; });
    if (it == registrations_.end()) return false;
    registrations_.erase(it);
    return true;
}

void SimHotkeys::holdInOtherProcess(std::uint32_t modifiers, std::uint32_t virtualKey) {
    std::lock_guard guard(lock_);
    heldElsewhere_.insert({combination(modifiers), virtualKey});
}

void SimHotkeys::releaseInOtherProcess(std::uint32_t modifiers, std::uint32_t virtualKey) {
    std::lock_guard guard(lock_);
    heldElsewhere_.erase({combination(modifiers), virtualKey});
}

bool SimHotkeys::keyDown(std::uint32_t virtualKey, std::uint32_t modifiers) {
    Registration target;
    {
        std::lock_guard guard(lock_);
        const bool repeat = !keysDown_.insert(virtualKey).second;
        const auto it =
            std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
                return r.virtualKey == virtualKey &&
                       combination(r.modifiers) == combination(modifiers);
            });
        if (it == registrations_.end()) return false;
        if (repeat && (it->modifiers & kModNoRepeat) != 0) return false;
        target = *it;
    }
    // lParam: the modifiers in the low word, the key in the high word.
    const auto lParam =
        static_cast<std::intptr_t>((virtualKey << 16) | (combination(modifiers) & 0xFFFF));
    return messages_.postThreadMessage(target.thread, kWmHotkey,
                                       static_cast<std::uintptr_t>(target.id), lParam);
}

void SimHotkeys::keyUp(std::uint32_t virtualKey) {
    std::lock_guard guard(lock_);
    keysDown_.erase(virtualKey);
}

std::vector<SimHotkeys::Registration> SimHotkeys::registrations() const {
    std::lock_guard guard(lock_);
    return registrations_;
}

std::vector<SimHotkeys::Call> SimHotkeys::calls() const {
    std::lock_guard guard(lock_);
    return calls_.entries();
}

}  // namespace platform::sim
