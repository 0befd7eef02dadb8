#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace timeline {

// One action of a macro. Coordinates are physical pixels of the virtual screen.
struct Event {
    std::string type;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::string button;
    std::int64_t key = 0;
    std::int64_t delta = 0;
    std::int64_t delayMs = 0;
    std::int64_t ms = 0;
    std::string text;
    std::vector<std::int64_t> keys;
    // Only a "wait_color" action carries these: the colour waited for ("#rrggbb"), the largest
    // difference of any channel that still counts as that colour, and whether the wait ends
    // when the point shows the colour ("shown", also when empty) or no longer does ("gone").
    std::string color;
    std::int64_t tolerance = 0;
    std::string until;

    bool operator==(const Event&) const = default;
};

using Timeline = std::vector<Event>;

inline constexpr std::size_t kMaxActions = 20000;
// The ranges validate accepts, for the parts that make actions (the recorder).
inline constexpr std::int64_t kMaxDelta = 12000;
inline constexpr std::int64_t kMaxCoordinate = 100000;
inline constexpr std::int64_t kMinKeyCode = 1;
inline constexpr std::int64_t kMaxKeyCode = 254;
inline constexpr std::int64_t kMaxTolerance = 255;

// The action that waits for a point of the screen to show (or stop showing) a colour.
inline constexpr std::string_view kWaitColor = "wait_color";
inline constexpr std::string_view kUntilShown = "shown";
inline constexpr std::string_view kUntilGone = "gone";

// True for exactly the eleven supported type names (letter case counts).
bool isKnownType(std::string_view type);

// The one check a timeline passes before it is stored, accepted, loaded or played. Reports the
// first problem only, prefixed with the 1-based position of the action.
[[nodiscard]] base::Status validate(const Timeline& events);

// JSON form: keys in field order, all but "type" and "delay_ms" left out when empty; "color",
// "tolerance" and "until" are written for a "wait_color" action only, and read as empty for
// every other type, so that a macro without that action is written as it always was.
void writeEvent(json::Writer& writer, const Event& event);
void writeTimeline(json::Writer& writer, const Timeline& events);
[[nodiscard]] base::Status readEvent(const json::Value& value, Event& out);
[[nodiscard]] base::Status readTimeline(const json::Value& value, Timeline& out);

}  // namespace timeline
