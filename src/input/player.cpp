#include "input/player.h"

#include <algorithm>

#include "input/injection.h"
#include "repeatmode/repeat.h"

namespace input {

std::optional<platform::Button> buttonNamed(std::string_view button) {
    if (button == "left") return platform::Button::Left;
    if (button == "right") return platform::Button::Right;
    if (button == "middle") return platform::Button::Middle;
    return std::nullopt;
}

namespace {

// User-facing texts of the colour wait; the position of the action goes in front.
constexpr std::string_view kColorTimedOut = "색상을 기다리다 제한 시간이 지났습니다";
constexpr std::string_view kScreenUnreadable = "화면 색상을 읽을 수 없습니다";
constexpr std::string_view kPointOffScreen = "색을 기다릴 위치가 화면 밖에 있습니다";

base::Error atPosition(std::size_t position, std::string_view message) {
    return base::Error(std::to_string(position) + ": " + std::string(message));
}

// Plays a colour wait inside the run: the time it takes counts as the action's own, like the
// sending of input, so that the pause after it starts when the colour came, not when the wait
// began. Nothing: go on; an error: the run ends with it; `stopped`: the run ends quietly. A point
// off the virtual screen (a monitor unplugged since the macro was made) ends the run at once:
// what the system answers there is no colour anyone sees, and the wait would only run out.
base::Status playColorWait(platform::Input& input, platform::Screen* screen,
                           platform::PauseTimer& timer, Pacer& pacer, const timeline::Event& event,
                           std::size_t position, bool& stopped) {
    if (!platform::onScreen(input.virtualScreen(), event.x, event.y)) {
        return atPosition(position, kPointOffScreen);
    }
    return pacer.send([&]() -> base::Status {
        auto waited =
            waitForColor(screen, timer, event, position, [&pacer] { return pacer.now(); });
        if (!waited) return waited.error();
        stopped = *waited == ColorWaitEnd::Stopped;
        return {};
    });
}

// A button the event does not name presses nothing.
base::Status sendNamedButton(platform::Input& input, std::string_view name, bool release) {
    const auto button = buttonNamed(name);
    if (!button) return {};
    return sendButton(input, *button, release);
}

}  // namespace

std::int64_t scaledPause(std::int64_t ms, double speed) {
    return static_cast<std::int64_t>(static_cast<double>(ms) / speed);
}

base::Status playEvent(platform::Input& input, const timeline::Event& event) {
    const std::string_view type = event.type;
    if (type == "move") return setCursor(input, event.x, event.y);
    if (type == "click" || type == "mouse_down" || type == "mouse_up") {
        if (auto s = setCursor(input, event.x, event.y); !s) return s;
        if (type != "mouse_up") {
            if (auto s = sendNamedButton(input, event.button, false); !s) return s;
        }
        if (type == "mouse_down") return {};
        return sendNamedButton(input, event.button, true);
    }
    if (type == "scroll") {
        if (auto s = setCursor(input, event.x, event.y); !s) return s;
        return sendWheel(input, event.delta);
    }
    if (type == "key_down") return sendKey(input, event.key, false);
    if (type == "key_up") return sendKey(input, event.key, true);
    if (type == "text") return typeText(input, event.text);
    if (type == "hotkey") return playHotkey(input, event.keys);
    return {};
}

bool Pacer::wait(std::int64_t ms) {
    const auto now = now_();
    // Where this pause would have begun had every earlier pause ended on plan: the previous
    // pause's planned end plus the sending since. Never later than now, and never more than
    // kMaxCatchUp earlier.
    auto start = plannedEnd_ ? *plannedEnd_ + sending_ : now;
    start = std::clamp<Clock::time_point>(start, now - kMaxCatchUp, now);
    sending_ = Clock::duration::zero();
    const auto deadline = start + std::chrono::milliseconds(std::max<std::int64_t>(ms, 0));
    plannedEnd_ = deadline;
    if (deadline > now && !timer_.waitUntil(deadline)) return false;
    return !timer_.cancelled();
}

base::Result<ColorWaitEnd> waitForColor(
    platform::Screen* screen, platform::PauseTimer& timer, const timeline::Event& event,
    std::size_t position, const std::function<platform::PauseClock::time_point()>& now) {
    const auto wanted = platform::parseColor(event.color);
    if (screen == nullptr || !wanted) return atPosition(position, kScreenUnreadable);
    const bool untilGone = event.until == timeline::kUntilGone;
    const auto deadline = now() + std::chrono::milliseconds(event.ms);
    for (;;) {
        if (timer.cancelled()) return ColorWaitEnd::Stopped;
        const auto seen =
            screen->pixel(static_cast<std::int32_t>(event.x), static_cast<std::int32_t>(event.y));
        if (!seen) return base::wrap(atPosition(position, kScreenUnreadable).text(), seen.error());
        if (platform::colorMatches(*seen, *wanted, event.tolerance) != untilGone) {
            return ColorWaitEnd::Matched;
        }
        const auto current = now();
        if (current >= deadline) return atPosition(position, kColorTimedOut);
        if (!timer.waitUntil(std::min(current + kColorSamplePeriod, deadline))) {
            return ColorWaitEnd::Stopped;
        }
    }
}

void HeldInput::track(const timeline::Event& event) {
    if (event.type == "key_down") keys_.insert(event.key);
    if (event.type == "key_up") keys_.erase(event.key);
    if (event.type == "mouse_down") buttons_.insert(event.button);
    if (event.type == "mouse_up") buttons_.erase(event.button);
}

void HeldInput::release(platform::Input& input) {
    for (const auto key : keys_) (void)sendKey(input, key, true);
    for (const auto& button : buttons_) (void)sendNamedButton(input, button, true);
    keys_.clear();
    buttons_.clear();
}

Jitter::Jitter(const RunSettings& settings, platform::ScreenRect screen, std::uint64_t seed)
    : ms_(std::clamp<std::int64_t>(settings.jitterMs, 0, kMaxJitterMs)),
      px_(std::clamp<std::int64_t>(settings.jitterPx, 0, kMaxJitterPx)),
      screen_(screen),
      random_(seed) {}

std::int64_t Jitter::pause(std::int64_t ms) {
    if (ms_ == 0 || ms <= 0) return ms;
    // Clamping a wider draw at zero would lengthen short pauses on average; narrowing the range
    // to the pause itself keeps it centred on the written length.
    const std::int64_t reach = std::min(ms_, ms);
    return ms + std::uniform_int_distribution<std::int64_t>(-reach, reach)(random_);
}

Jitter::Offset Jitter::draw() {
    std::uniform_int_distribution<std::int64_t> axis(-px_, px_);
    const std::int64_t dx = axis(random_);
    return Offset{dx, axis(random_)};
}

const timeline::Event& Jitter::place(const timeline::Event& event) {
    if (px_ == 0) return event;
    const std::string_view type = event.type;
    if (type != "move" && type != "click" && type != "mouse_down" && type != "mouse_up" &&
        type != "scroll") {
        return event;
    }
    Offset offset;
    if (type == "mouse_up") {
        const auto pressed = pressed_.find(event.button);
        offset = pressed != pressed_.end() ? pressed->second : draw();
        if (pressed != pressed_.end()) pressed_.erase(pressed);
    } else {
        offset = draw();
        if (type == "mouse_down") pressed_[event.button] = offset;
    }
    placed_ = event;
    const auto within = [](std::int64_t v, std::int64_t low, std::int64_t size) {
        // An empty screen (nothing known) leaves the point where the offset put it.
        return size > 0 ? std::clamp(v, low, low + size - 1) : v;
    };
    placed_.x = within(event.x + offset.dx, screen_.left, screen_.width);
    placed_.y = within(event.y + offset.dy, screen_.top, screen_.height);
    return placed_;
}

std::uint64_t systemSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

base::Status playRun(platform::Input& input, platform::PauseTimer& timer,
                     const RunSettings& settings, const timeline::Timeline& events, Pacer& pacer,
                     platform::Screen* screen) {
    // The screen is only asked for when positions vary.
    const platform::ScreenRect bounds =
        settings.jitterPx > 0 ? input.virtualScreen() : platform::ScreenRect{};
    Jitter jitter(settings, bounds,
                  settings.jitterMs > 0 || settings.jitterPx > 0 ? systemSeed() : 0);
    return playRun(input, timer, settings, events, pacer, jitter, screen);
}

base::Status playRun(platform::Input& input, platform::PauseTimer& timer,
                     const RunSettings& settings, const timeline::Timeline& events, Pacer& pacer,
                     Jitter& jitter, platform::Screen* screen) {
    const auto pause = [&](std::int64_t ms) {
        return jitter.pause(scaledPause(ms, settings.speed));
    };
    HeldInput held;
    // Whatever way the run leaves, nothing it pressed stays down for the user.
    const auto leave = [&](base::Status outcome = {}) {
        held.release(input);
        return outcome;
    };
    if (!pacer.wait(settings.countdown * 1000)) return leave();
    for (std::int64_t pass = 0; repeatmode::shouldRun(settings.continuous, pass, settings.repeat);
         ++pass) {
        if (timer.cancelled()) return leave();
        for (const auto& event : events) {
            if (!pacer.wait(pause(event.delayMs))) return leave();
            if (event.type == "wait") {
                if (!pacer.wait(pause(event.ms))) return leave();
                continue;
            }
            if (event.type == timeline::kWaitColor) {
                bool stopped = false;
                const auto position = static_cast<std::size_t>(&event - events.data()) + 1;
                if (auto waited =
                        playColorWait(input, screen, timer, pacer, event, position, stopped);
                    !waited || stopped) {
                    return leave(waited);
                }
                continue;
            }
            if (timer.cancelled()) return leave();
            if (auto played = pacer.send([&] { return playEvent(input, jitter.place(event)); });
                !played) {
                return leave(played);
            }
            held.track(event);
        }
        // A key_down without its key_up is let go before the next pass starts.
        (void)pacer.send([&] {
            held.release(input);
            return base::Status();
        });
        if (settings.continuous && !pacer.wait(kPassGapMs)) return leave();
    }
    return leave();
}

}  // namespace input
