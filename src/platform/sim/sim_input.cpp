#include "platform/sim/sim_input.h"

#include <algorithm>

#include "base/utf.h"

namespace platform::sim {

namespace {

constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;

std::string buttonName(Button button) {
    switch (button) {
        case Button::Left: return "left";
        case Button::Right: return "right";
        case Button::Middle: return "middle";
        case Button::X1: return "x1";
        case Button::X2: return "x2";
    }
    return "";
}

}  // namespace

base::Status SimInput::send(const Action& action) {
    if (action.kind == InputKind::Move) {
        std::lock_guard guard(lock_);
        if (refuseCursor_) return base::Error(refuseCursorMessage_);
        moveCursor(action.x, action.y);
        return {};
    }
    std::function<void(const Action&)> observer;
    {
        std::lock_guard guard(lock_);
        journal_.add(action);
        if (refuseRule_ && refuseRule_(action)) return base::Error(refuseMessage_);
        apply(action);
        observer = observer_;
    }
    if (observer) observer(action);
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

void SimInput::apply(const Action& action) {
    switch (action.kind) {
        case InputKind::Text:
            if (!action.release) type(action.unit);
            return;
        case InputKind::Key: {
            const auto key = static_cast<std::uint16_t>(action.key);
            if (action.release) {
                pressedKeys_.erase(key);
                return;
            }
            pressedKeys_.insert(key);
            if (key == kVkTab) type(u'\t');
            if (key == kVkReturn) type(u'\n');
            return;
        }
        case InputKind::Button:
            if (action.release) {
                pressedButtons_.erase(buttonName(action.button));
            } else {
                pressedButtons_.insert(buttonName(action.button));
            }
            return;
        case InputKind::Wheel:
        case InputKind::Move: return;
    }
}

void SimInput::moveCursor(std::int32_t x, std::int32_t y) {
    // Like Windows, a position off the virtual screen lands on its nearest edge.
    const std::int64_t right = std::int64_t{screen_.left} + std::max(screen_.width, 1) - 1;
    const std::int64_t bottom = std::int64_t{screen_.top} + std::max(screen_.height, 1) - 1;
    cursor_.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, screen_.left, right));
    cursor_.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, screen_.top, bottom));
}

void SimInput::placeCursor(std::int32_t x, std::int32_t y) {
    std::lock_guard guard(lock_);
    moveCursor(x, y);
}

ScreenRect SimInput::virtualScreen() {
    std::lock_guard guard(lock_);
    return ScreenRect{screen_.left, screen_.top, screen_.width, screen_.height};
}

void SimInput::setVirtualScreen(VirtualScreen screen) {
    std::lock_guard guard(lock_);
    screen_ = screen;
}

void SimInput::refuseSendInput(std::function<bool(const Action&)> rule, std::string message) {
    std::lock_guard guard(lock_);
    refuseRule_ = std::move(rule);
    refuseMessage_ = std::move(message);
}

void SimInput::refuseSetCursorPos(bool refuse, std::string message) {
    std::lock_guard guard(lock_);
    refuseCursor_ = refuse;
    refuseCursorMessage_ = std::move(message);
}

void SimInput::setObserver(std::function<void(const Action&)> observer) {
    std::lock_guard guard(lock_);
    observer_ = std::move(observer);
}

std::vector<Action> SimInput::journal() const {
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
