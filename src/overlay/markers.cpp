#include "overlay/markers.h"

#include <limits>

namespace overlay {

namespace {

Point screenPoint(const DragState& drag, Point client) {
    return {drag.originX + client.x, drag.originY + client.y};
}

}  // namespace

Point lparamPoint(std::intptr_t lParam) {
    const auto bits = static_cast<std::uint64_t>(lParam);
    return {static_cast<std::int16_t>(bits & 0xFFFF),
            static_cast<std::int16_t>((bits >> 16) & 0xFFFF)};
}

bool hasMarker(const timeline::Event& event) {
    return event.type == "click" || event.type == timeline::kWaitColor;
}

std::int64_t eventIndexNear(const timeline::Timeline& events, std::int64_t x, std::int64_t y) {
    double best = std::numeric_limits<double>::max();
    std::int64_t found = -1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (!hasMarker(e)) continue;
        const double dx = static_cast<double>(e.x) - static_cast<double>(x);
        const double dy = static_cast<double>(e.y) - static_cast<double>(y);
        const double d = dx * dx + dy * dy;
        // Strictly less: the earlier of two equally near markers keeps its place.
        if (d < best && d < kHitRadiusSquared) {
            best = d;
            found = static_cast<std::int64_t>(i);
        }
    }
    return found;
}

bool pressLeft(DragState& drag, timeline::Timeline& events, Point client) {
    const Point at = screenPoint(drag, client);
    std::int64_t index = eventIndexNear(events, at.x, at.y);
    if (index < 0 && events.size() < timeline::kMaxActions) {
        timeline::Event click;
        click.type = "click";
        click.x = at.x;
        click.y = at.y;
        click.button = "left";
        click.delayMs = kAddedClickDelayMs;
        events.push_back(std::move(click));
        index = static_cast<std::int64_t>(events.size()) - 1;
    }
    drag.dragIndex = index;
    drag.dragging = index >= 0;
    return drag.dragging;
}

bool moveDrag(const DragState& drag, timeline::Timeline& events, Point client,
              bool leftButtonDown) {
    if (!drag.dragging || drag.dragIndex < 0 || !leftButtonDown) return false;
    // An API request may have replaced the timeline since the press.
    if (drag.dragIndex >= static_cast<std::int64_t>(events.size())) return false;
    const Point at = screenPoint(drag, client);
    auto& e = events[static_cast<std::size_t>(drag.dragIndex)];
    e.x = at.x;
    e.y = at.y;
    return true;
}

bool pressRight(DragState& drag, timeline::Timeline& events, Point client) {
    const Point at = screenPoint(drag, client);
    const std::int64_t index = eventIndexNear(events, at.x, at.y);
    if (index < 0 || index >= static_cast<std::int64_t>(events.size())) return false;
    events.erase(events.begin() + index);
    // A delete during a left drag would leave the drag on whatever event slid into its place:
    // the drag follows its own event down one place, and ends when its event is the one gone.
    if (drag.dragging && drag.dragIndex >= 0) {
        if (drag.dragIndex == index) {
            drag.endDrag();
        } else if (drag.dragIndex > index) {
            --drag.dragIndex;
        }
    }
    return true;
}

}  // namespace overlay
