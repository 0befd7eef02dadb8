#include "platform/sim/sim_input.h"

#include <algorithm>

#include "base/utf.h"

namespace platform::sim {

namespace {

constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;

struct ButtonFlag {
    std::uint32_t flag;
    std::string_view button;
    bool down;
};

constexpr ButtonFlag kButtonFlags[] = {
    {kMouseEventLeftDown, "left", true},     {kMouseEventLeftUp, "left", false},
    {kMouseEventRightDown, "right", true},   {kMouseEventRightUp, "right", false},
    {kMouseEventMiddleDown, "middle", true}, {kMouseEventMiddleUp, "middle", false},
};

}  // namespace

base::Status SimInput::sendInput(const InputRecord& record) {
    std::function<void(const InputRecord&)> observer;
    {
        std::lock_guard guard(lock_);
        journal_.add(record);
        if (refuseRule_ && refuseRule_(record)) return base::Error(refuseMessage_);
        apply(record);
        observer = observer_;
    }
    if (observer) observer(record);
    return {};
}

void SimInput::type(char16_t unit) {
    typed_ += unit;
    if (typed_.size() <= kTypedLimit) return;
    // Dropped a good part at a time, so that a long typing run does not move the whole text on
    // every key; never half of a surrogate pair.
    std::size_t drop = typed_.size() - kTypedLimit / 2;
    if (drop < typed_.size() && typed_[drop] >= 0xDC00 && typed_[drop] <= 0xDFFF) ++drop;
    typed_.erase(0, drop);
}

void SimInput::apply(const InputRecord& record) {
    if (record.type == kInputKeyboard) {
        const bool release = (record.flags & kKeyEventKeyUp) != 0;
        if ((record.flags & kKeyEventUnicode) != 0) {
            if (!release) type(static_cast<char16_t>(record.scanCode));
            return;
        }
        if (release) {
            pressedKeys_.erase(record.virtualKey);
            return;
        }
        pressedKeys_.insert(record.virtualKey);
        if (record.virtualKey == kVkTab) type(u'\t');
        if (record.virtualKey == kVkReturn) type(u'\n');
        return;
    }
    for (const auto& b : kButtonFlags) {
        if ((record.flags & b.flag) == 0) continue;
        if (b.down) {
            pressedButtons_.insert(std::string(b.button));
        } else {
            pressedButtons_.erase(std::string(b.button));
        }
    }
}

base::Status SimInput::setCursorPos(std::int32_t x, std::int32_t y) {
    std::lock_guard guard(lock_);
    if (refuseCursor_) return base::Error(refuseCursorMessage_);
    // Like Windows, a position off the virtual screen lands on its nearest edge.
    const std::int64_t right = std::int64_t{screen_.left} + std::max(screen_.width, 1) - 1;
    const std::int64_t bottom = std::int64_t{screen_.top} + std::max(screen_.height, 1) - 1;
    cursor_.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, screen_.left, right));
    cursor_.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, screen_.top, bottom));
    return {};
}

std::int32_t SimInput::systemMetrics(std::int32_t index) {
    std::lock_guard guard(lock_);
    switch (index) {
        case kSmXVirtualScreen: return screen_.left;
        case kSmYVirtualScreen: return screen_.top;
        case kSmCxVirtualScreen: return screen_.width;
        case kSmCyVirtualScreen: return screen_.height;
        default: return 0;
    }
}

void SimInput::setVirtualScreen(VirtualScreen screen) {
    std::lock_guard guard(lock_);
    screen_ = screen;
}

void SimInput::refuseSendInput(std::function<bool(const InputRecord&)> rule, std::string message) {
    std::lock_guard guard(lock_);
    refuseRule_ = std::move(rule);
    refuseMessage_ = std::move(message);
}

void SimInput::refuseSetCursorPos(bool refuse, std::string message) {
    std::lock_guard guard(lock_);
    refuseCursor_ = refuse;
    refuseCursorMessage_ = std::move(message);
}

void SimInput::setObserver(std::function<void(const InputRecord&)> observer) {
    std::lock_guard guard(lock_);
    observer_ = std::move(observer);
}

std::vector<InputRecord> SimInput::journal() const {
    std::lock_guard guard(lock_);
    return journal_.entries();
}

Point SimInput::cursor() const {
    std::lock_guard guard(lock_);
    return cursor_;
}

std::set<std::uint16_t> SimInput::pressedKeys() const {
    std::lock_guard guard(lock_);
    return pressedKeys_;
}

std::set<std::string> SimInput::pressedButtons() const {
    std::lock_guard guard(lock_);
    return pressedButtons_;
}

std::string SimInput::typedText() const {
    std::lock_guard guard(lock_);
    return base::utf16ToUtf8(typed_);
}

}  // namespace platform::sim
