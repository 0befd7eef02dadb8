#include "platform/sim/sim_screen.h"

namespace platform::sim {

namespace {

bool contains(const ScreenRect& area, std::int32_t x, std::int32_t y) {
    return x >= area.left && y >= area.top && x - area.left < area.width &&
           y - area.top < area.height;
}

}  // namespace

base::Result<Color> SimScreen::pixel(std::int32_t x, std::int32_t y) {
    std::lock_guard guard(lock_);
    ++reads_;
    if (refusal_) return base::Error(*refusal_);
    for (auto it = paints_.rbegin(); it != paints_.rend(); ++it) {
        if (contains(it->area, x, y)) return it->color;
    }
    return Color{};
}

void SimScreen::paint(ScreenRect area, Color color) {
    std::lock_guard guard(lock_);
    // Painting the same area again replaces the earlier paint, so a test that flips a point
    // many times keeps the list short.
    std::erase_if(paints_, [&](const Paint& p) { return p.area == area; });
    paints_.push_back({area, color});
}

void SimScreen::refuseReads(std::optional<std::string> message) {
    std::lock_guard guard(lock_);
    refusal_ = std::move(message);
}

std::uint64_t SimScreen::reads() const {
    std::lock_guard guard(lock_);
    return reads_;
}

}  // namespace platform::sim
