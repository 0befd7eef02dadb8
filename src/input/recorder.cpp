#include "input/recorder.h"

#include <algorithm>

#include "platform/hotkeys.h"
#include "platform/windows.h"

namespace input {

namespace {

constexpr std::uint32_t kWmKeyDown = 0x0100;

timeline::Event mouseEvent(const char* type, const platform::MouseHookRecord& record,
                           const char* button = "") {
    timeline::Event e;
    e.Type = type;
    e.X = record.x;
    e.Y = record.y;
    e.Button = button;
    return e;
}

}  // namespace

void startRecordingClock(RecordingClock& clock, RecordClock::time_point now) {
    clock.lastEventAt = now;
    clock.lastMoveAt.reset();
}

bool addEvent(timeline::Timeline& events, RecordingClock& clock, const timeline::Event& action,
              RecordClock::time_point now) {
    // Past the cap the recording goes on, silently keeping what it has.
    if (events.size() >= timeline::kMaxActions) return false;
    const bool move = action.Type == "move";
    if (move) {
        // By time alone, no distance test: a dropped move leaves lastEventAt alone, so the next
        // kept action's pause covers it.
        if (clock.lastMoveAt && now - *clock.lastMoveAt < kMoveInterval) return false;
        clock.lastMoveAt = now;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - clock.lastEventAt).count();
    events.push_back(action);
    events.back().DelayMs = std::clamp<std::int64_t>(elapsed, 0, kMaxRecordedPauseMs);
    clock.lastEventAt = now;
    return true;
}

std::optional<timeline::Event> keyboardAction(const platform::KeyboardHookRecord& record) {
    // F8 stops and F7 plays: neither is part of what the user recorded. Injected keys come
    // from our own playback or from another program.
    if (record.vkCode == platform::kVkF8 || record.vkCode == platform::kVkF7) return std::nullopt;
    if ((record.flags & platform::kLlkhfInjected) != 0) return std::nullopt;
    timeline::Event e;
    e.Key = record.vkCode;
    switch (record.message) {
        // Alt combinations arrive as the system variants; they are ordinary keys to a macro.
        case kWmKeyDown:
        case platform::kWmSysKeyDown: e.Type = "key_down"; return e;
        case platform::kWmKeyUp:
        case platform::kWmSysKeyUp: e.Type = "key_up"; return e;
        default: return std::nullopt;
    }
}

std::optional<timeline::Event> mouseAction(const platform::MouseHookRecord& record) {
    if ((record.flags & (platform::kLlmhfInjected | platform::kLlmhfLowerIlInjected)) != 0) {
        return std::nullopt;
    }
    switch (record.message) {
        case platform::kWmMouseMove: return mouseEvent("move", record);
        case platform::kWmLButtonDown: return mouseEvent("mouse_down", record, "left");
        case platform::kWmLButtonUp: return mouseEvent("mouse_up", record, "left");
        case platform::kWmRButtonDown: return mouseEvent("mouse_down", record, "right");
        case platform::kWmRButtonUp: return mouseEvent("mouse_up", record, "right");
        case platform::kWmMButtonDown: return mouseEvent("mouse_down", record, "middle");
        case platform::kWmMButtonUp: return mouseEvent("mouse_up", record, "middle");
        case platform::kWmMouseWheel: {
            auto e = mouseEvent("scroll", record);
            // The high word, signed: positive turns away from the user.
            e.Delta = static_cast<std::int16_t>(record.mouseData >> 16);
            return e;
        }
        default: return std::nullopt;
    }
}

}  // namespace input
