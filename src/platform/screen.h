#pragma once

// Reading the screen: the colour a person sees at one point of the virtual screen, in physical
// pixels (the coordinates of the cursor and of every action).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/input_events.h"

namespace platform {

// A colour as the screen shows it, 8 bits a channel.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Color&) const = default;
};

// "#rrggbb" in either letter case; nothing for any other text.
std::optional<Color> parseColor(std::string_view text);
// "#rrggbb" in lower case.
std::string colorText(Color color);
// True when no channel of `seen` is further than `tolerance` from the same channel of `wanted`.
bool colorMatches(Color seen, Color wanted, std::int64_t tolerance);

// True when (x, y) is a point of `screen` (Input::virtualScreen): the points that can be read.
bool onScreen(const ScreenRect& screen, std::int64_t x, std::int64_t y);

class Screen {
public:
    virtual ~Screen() = default;

    // The colour shown at (x, y) now, as composed for the person in front of the screen (other
    // programs' windows included). The caller keeps the point inside the virtual screen
    // (Input::virtualScreen); a point the system cannot read fails with its message. Any thread.
    [[nodiscard]] virtual base::Result<Color> pixel(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace platform
