#include "platform/screen.h"

#include <cstdlib>

#include "base/hex.h"

namespace platform {

std::optional<Color> parseColor(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = base::hexValue(text[1 + 2 * i]);
        const int low = base::hexValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2]};
}

std::string colorText(Color color) {
    std::string text = "#";
    for (const std::uint8_t channel : {color.red, color.green, color.blue}) {
        base::appendHex(text, channel, base::kHexLower);
    }
    return text;
}

bool colorMatches(Color seen, Color wanted, std::int64_t tolerance) {
    const auto near = [tolerance](std::uint8_t a, std::uint8_t b) {
        return std::abs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b)) <= tolerance;
    };
    return near(seen.red, wanted.red) && near(seen.green, wanted.green) &&
           near(seen.blue, wanted.blue);
}

bool onScreen(const ScreenRect& screen, std::int64_t x, std::int64_t y) {
    return x >= screen.left && y >= screen.top && x - screen.left < screen.width &&
           y - screen.top < screen.height;
}

}  // namespace platform
