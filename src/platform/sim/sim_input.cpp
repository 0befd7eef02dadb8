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

std::vector<ScreenRect> SimInput::monitors() {
    std::lock_guard guard(lock_);
    if (!monitors_.empty()) return monitors_;
    return {ScreenRect{screen_.left, screen_.top, screen_.width, screen_.height}};
}

void SimInput::setVirtualScreen(VirtualScreen screen) {
    std::lock_guard guard(lock_);
    screen_ = screen;
    monitors_.clear();
}

void SimInput::setMonitors(std::vector<ScreenRect> monitors) {
    if (monitors.empty()) return;
    std::int64_t left = monitors.front().left;
    std::int64_t top = monitors.front().top;
    std::int64_t right = left + monitors.front().width;
    std::int64_t bottom = top + monitors.front().height;
    for (const auto& m : monitors) {
        left = std::min<std::int64_t>(left, m.left);
        top = std::min<std::int64_t>(top, m.top);
        right = std::max<std::int64_t>(right, std::int64_t{m.left} + m.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{m.top} + m.height);
    }
    std::lock_guard guard(lock_);
    screen_ = VirtualScreen{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                            static_cast<std::int32_t>(right - left),
                            static_cast<std::int32_t>(bottom - top)};
    monitors_ = std::move(monitors);
}

std::optional<std::vector<ScreenRect>> parseMonitorList(std::string_view text) {
    std::vector<ScreenRect> monitors;
    if (text.empty() || text.back() == ';') return std::nullopt;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        std::string_view item = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::int64_t values[4] = {};
        for (int i = 0; i < 4; ++i) {
            const std::size_t comma = std::min(item.find(','), item.size());
            const std::string_view part = item.substr(0, comma);
            if ((comma == item.size()) != (i == 3)) return std::nullopt;
            item.remove_prefix(std::min(comma + 1, item.size()));
            std::size_t pos = 0;
            const bool negative = !part.empty() && part.front() == '-';
            if (negative) pos = 1;
            if (pos == part.size() || part.size() - pos > 6) return std::nullopt;
            std::int64_t value = 0;
            for (; pos < part.size(); ++pos) {
                if (part[pos] < '0' || part[pos] > '9') return std::nullopt;
                value = value * 10 + (part[pos] - '0');
            }
            values[i] = negative ? -value : value;
        }
        if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
        monitors.push_back(
            ScreenRect{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                       static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])});
    }
    if (monitors.empty()) return std::nullopt;
    return monitors;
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
