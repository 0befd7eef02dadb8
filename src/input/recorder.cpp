#include "input/recorder.h"

#include <algorithm>

#include "platform/hotkeys.h"

namespace input {

namespace {

timeline::Event mouseEvent(const char* type, const platform::Seen& seen, const char* button = "") {
    timeline::Event e;
    e.type = type;
    e.x = seen.x;
    e.y = seen.y;
    e.button = button;
    return e;
}

}  // namespace

void startRecordingClock(RecordingClock& clock, RecordClock::time_point now) {
    clock.lastEventAt = now;
    clock.lastMoveAt.reset();
    clock.pendingReleases.clear();
    clock.warnings = {};
    // At most every key and the three buttons: no allocation while the hooks append.
    clock.pendingReleases.reserve(256 + 3);
}

namespace {

bool isMouseType(const std::string& type) {
    return type == "move" || type == "mouse_down" || type == "mouse_up" || type == "scroll";
}

// The release that undoes `press`, or nothing when `press` presses nothing.
std::optional<timeline::Event> releaseOf(const timeline::Event& press) {
    timeline::Event release;
    if (press.type == "key_down") {
        release.type = "key_up";
        release.key = press.key;
    } else if (press.type == "mouse_down") {
        release.type = "mouse_up";
        release.button = press.button;
    } else {
        return std::nullopt;
    }
    return release;
}

// The pending release that `action` stands for, when it is one.
std::vector<timeline::Event>::iterator pendingFor(RecordingClock& clock,
                                                  const timeline::Event& action) {
    return std::find_if(
        clock.pendingReleases.begin(), clock.pendingReleases.end(), [&](const timeline::Event& r) {
            return r.type == action.type && r.key == action.key && r.button == action.button;
        });
}

void append(timeline::Timeline& events, const timeline::Event& action, std::int64_t delayMs) {
    events.push_back(action);
    events.back().delayMs = delayMs;
}

}  // namespace

bool addEvent(timeline::Timeline& events, RecordingClock& clock, const timeline::Event& action,
              RecordClock::time_point now) {
    timeline::Event kept = action;
    if (isMouseType(kept.type)) {
        kept.x = std::clamp(kept.x, -timeline::kMaxCoordinate, timeline::kMaxCoordinate);
        kept.y = std::clamp(kept.y, -timeline::kMaxCoordinate, timeline::kMaxCoordinate);
        // Seen even when the action itself is thinned away: a held button is released where
        // the pointer really is.
        clock.lastX = kept.x;
        clock.lastY = kept.y;
    }

    // Room for this action and for the release of everything held afterwards. Past the cap
    // the recording goes on, silently keeping what it has.
    const auto release = releaseOf(kept);
    const bool newPress = release && pendingFor(clock, *release) == clock.pendingReleases.end();
    const auto held = (kept.type == "key_up" || kept.type == "mouse_up")
                          ? pendingFor(clock, kept)
                          : clock.pendingReleases.end();
    const bool releasesHeld = held != clock.pendingReleases.end();
    const auto releasesAfter =
        clock.pendingReleases.size() + (newPress ? 1 : 0) - (releasesHeld ? 1 : 0);
    if (events.size() + 1 + releasesAfter > timeline::kMaxActions) return false;

    if (kept.type == "move") {
        // By time alone, no distance test: a dropped move leaves lastEventAt alone, so the next
        // kept action's pause covers it.
        if (clock.lastMoveAt && now - *clock.lastMoveAt < kMoveInterval) return false;
        clock.lastMoveAt = now;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - clock.lastEventAt).count();
    const auto delayMs = std::clamp<std::int64_t>(elapsed, 0, kMaxRecordedPauseMs);
    clock.lastEventAt = now;

    if (kept.type == "scroll" &&
        (kept.delta > timeline::kMaxDelta || kept.delta < -timeline::kMaxDelta)) {
        // One turn of a high-resolution wheel can exceed what one action stores: the same
        // total in as few equal steps as fit, the first carrying the pause.
        const std::int64_t magnitude = kept.delta < 0 ? -kept.delta : kept.delta;
        const std::int64_t steps = (magnitude + timeline::kMaxDelta - 1) / timeline::kMaxDelta;
        const std::int64_t sign = kept.delta < 0 ? -1 : 1;
        for (std::int64_t i = 0; i < steps; ++i) {
            if (events.size() + 1 + clock.pendingReleases.size() > timeline::kMaxActions) break;
            // The remainder goes to the first steps, one unit each.
            kept.delta = sign * (magnitude / steps + (i < magnitude % steps ? 1 : 0));
            append(events, kept, i == 0 ? delayMs : 0);
        }
        return true;
    }

    append(events, kept, delayMs);
    if (newPress) clock.pendingReleases.push_back(*release);
    if (releasesHeld) clock.pendingReleases.erase(held);
    return true;
}

void closeRecording(timeline::Timeline& events, RecordingClock& clock) {
    releaseHeld(events, clock, [](const timeline::Event&) { return true; });
}

void releaseHeld(timeline::Timeline& events, RecordingClock& clock,
                 const std::function<bool(const timeline::Event& release)>& comesUp) {
    // The last press first: Ctrl goes up after the key it modified, as a hand would do it.
    auto& held = clock.pendingReleases;
    for (auto it = held.rbegin(); it != held.rend();) {
        if (!comesUp(*it)) {
            ++it;
            continue;
        }
        auto release = *it;
        if (release.type == "mouse_up") {
            release.x = clock.lastX;
            release.y = clock.lastY;
        }
        // addEvent kept room for each of these.
        append(events, release, 0);
        it = std::make_reverse_iterator(held.erase(std::next(it).base()));
    }
}

namespace {

std::optional<timeline::Event> keyAction(const platform::Action& action) {
    // F8 stops and F7 plays: neither is part of what the user recorded.
    if (action.key == platform::kVkF8 || action.key == platform::kVkF7) return std::nullopt;
    if (action.key < timeline::kMinKeyCode || action.key > timeline::kMaxKeyCode) {
        return std::nullopt;
    }
    timeline::Event e;
    e.key = action.key;
    e.type = action.release ? "key_up" : "key_down";
    return e;
}

const char* buttonName(platform::Button button) {
    switch (button) {
        case platform::Button::Left: return "left";
        case platform::Button::Right: return "right";
        case platform::Button::Middle: return "middle";
        case platform::Button::X1:
        case platform::Button::X2: return nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<timeline::Event> recordedAction(const platform::Seen& seen) {
    // Injected input comes from our own playback or from another program.
    if (seen.injected) return std::nullopt;
    const platform::Action& action = seen.action;
    switch (action.kind) {
        case platform::InputKind::Key: return keyAction(action);
        // A text unit is no key a macro can press.
        case platform::InputKind::Text: return std::nullopt;
        case platform::InputKind::Move: return mouseEvent("move", seen);
        case platform::InputKind::Button: {
            const char* name = buttonName(action.button);
            if (name == nullptr) return std::nullopt;
            return mouseEvent(action.release ? "mouse_up" : "mouse_down", seen, name);
        }
        case platform::InputKind::Wheel: {
            if (action.horizontal) return std::nullopt;
            auto e = mouseEvent("scroll", seen);
            // Positive turns away from the user.
            e.delta = action.amount;
            return e;
        }
    }
    return std::nullopt;
}

bool notRecordable(const platform::Seen& seen) {
    if (seen.injected) return false;
    const platform::Action& action = seen.action;
    switch (action.kind) {
        case platform::InputKind::Key:
            return !action.release &&
                   (action.key < timeline::kMinKeyCode || action.key > timeline::kMaxKeyCode);
        case platform::InputKind::Button:
            return !action.release && buttonName(action.button) == nullptr;
        case platform::InputKind::Wheel: return action.horizontal;
        case platform::InputKind::Text:
        case platform::InputKind::Move: return false;
    }
    return false;
}

std::optional<platform::Action> pressOf(const timeline::Event& release) {
    if (release.type == "key_up") {
        return platform::keyAction(static_cast<std::uint32_t>(release.key), false);
    }
    if (release.type != "mouse_up") return std::nullopt;
    for (const auto button :
         {platform::Button::Left, platform::Button::Right, platform::Button::Middle}) {
        if (release.button == buttonName(button)) return platform::buttonAction(button, false);
    }
    return std::nullopt;
}

}  // namespace input
