#include "platform/sim/sim_hooks.h"

#include <string>

#include "platform/windows.h"

namespace platform::sim {

namespace {

struct ButtonMessage {
    std::uint32_t flag;
    std::uint32_t message;
};

constexpr ButtonMessage kButtonMessages[] = {
    {kMouseEventLeftDown, kWmLButtonDown},   {kMouseEventLeftUp, kWmLButtonUp},
    {kMouseEventRightDown, kWmRButtonDown},  {kMouseEventRightUp, kWmRButtonUp},
    {kMouseEventMiddleDown, kWmMButtonDown}, {kMouseEventMiddleUp, kWmMButtonUp},
    {kMouseEventWheel, kWmMouseWheel},
};

constexpr std::uint32_t kWmKeyDownMessage = 0x0100;

}  // namespace

SimHooks::SimHooks(SimInput& input) : input_(input) {
    input_.setObserver([this](const InputRecord& record) { observeInjected(record); });
}

SimHooks::~SimHooks() { input_.setObserver(nullptr); }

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
            calls_.push_back({true, kind, 0});
            return base::Error(refused->second);
        }
        hook = ++next_;
        hooks_[hook] = {kind, &handler};
        calls_.push_back({true, kind, hook});
        during = duringInstall_;
    }
    if (during) during(kind);
    return hook;
}

bool SimHooks::removeHook(HookHandle hook) {
    std::lock_guard guard(lock_);
    const auto it = hooks_.find(hook);
    if (it == hooks_.end()) return false;
    calls_.push_back({false, it->second.first, hook});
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

void SimHooks::duringInstall(std::function<void(Kind)> action) {
    std::lock_guard guard(lock_);
    duringInstall_ = std::move(action);
}

void SimHooks::physicalKey(std::uint32_t message, std::uint32_t vkCode) {
    KeyboardHookRecord record;
    record.message = message;
    record.vkCode = vkCode;
    if (message == kWmKeyUp || message == kWmSysKeyUp) record.flags = kLlkhfUp;
    deliverKeyboard(record);
}

void SimHooks::physicalMouse(std::uint32_t message, std::int32_t x, std::int32_t y,
                             std::int16_t wheel) {
    (void)input_.setCursorPos(x, y);
    MouseHookRecord record;
    record.message = message;
    record.x = x;
    record.y = y;
    if (message == kWmMouseWheel || message == kWmMouseHWheel) {
        record.mouseData = static_cast<std::uint32_t>(static_cast<std::uint16_t>(wheel)) << 16;
    }
    deliverMouse(record);
}

void SimHooks::observeInjected(const InputRecord& record) {
    if (record.type == kInputKeyboard) {
        KeyboardHookRecord k;
        const bool release = (record.flags & kKeyEventKeyUp) != 0;
        k.message = release ? kWmKeyUp : kWmKeyDownMessage;
        k.vkCode = (record.flags & kKeyEventUnicode) != 0 ? kVkPacket : record.virtualKey;
        k.scanCode = record.scanCode;
        k.flags = kLlkhfInjected | (release ? kLlkhfUp : 0);
        k.extraInfo = record.extraInfo;
        deliverKeyboard(k);
        return;
    }
    const Point at = input_.cursor();
    for (const auto& b : kButtonMessages) {
        if ((record.flags & b.flag) == 0) continue;
        MouseHookRecord m;
        m.message = b.message;
        m.x = at.x;
        m.y = at.y;
        if (b.message == kWmMouseWheel) m.mouseData = record.mouseData << 16;
        m.flags = kLlmhfInjected;
        m.extraInfo = record.extraInfo;
        deliverMouse(m);
    }
}

void SimHooks::deliverKeyboard(const KeyboardHookRecord& record) {
    std::vector<HookHandler*> handlers;
    {
        std::lock_guard guard(lock_);
        for (const auto& [hook, entry] : hooks_) {
            if (entry.first == Kind::Keyboard) handlers.push_back(entry.second);
        }
    }
    // The most recently installed hook is called first, as Windows chains them.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)->onKeyboard(record);
}

void SimHooks::deliverMouse(const MouseHookRecord& record) {
    std::vector<HookHandler*> handlers;
    {
        std::lock_guard guard(lock_);
        for (const auto& [hook, entry] : hooks_) {
            if (entry.first == Kind::Mouse) handlers.push_back(entry.second);
        }
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)->onMouse(record);
}

std::vector<SimHooks::Call> SimHooks::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

std::size_t SimHooks::installed(Kind kind) const {
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const auto& [hook, entry] : hooks_) count += entry.first == kind ? 1 : 0;
    return count;
}

}  // namespace platform::sim
