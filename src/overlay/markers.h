#pragma once

// What the overlay does with a press, a drag, a right-click or a key, on plain values: the
// working timeline (the caller holds the state lock while these run), the drag state and client
// points. The window procedure only translates messages into these calls.

#include <cstdint>

#include "timeline/timeline.h"

namespace overlay {

// A marker is hit when the pointer is closer than 45 pixels: squared distance below 2025.
inline constexpr double kHitRadiusSquared = 2025.0;
// A position added on the overlay: a left click that waits 200 ms before it.
inline constexpr std::int64_t kAddedClickDelayMs = 200;

struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const Point&) const = default;
};

// The overlay's own state, UI thread only. Client point + origin = screen point.
struct DragState {
    std::int64_t originX = 0;
    std::int64_t originY = 0;
    std::int64_t dragIndex = -1;
    bool dragging = false;

    void endDrag() {
        dragIndex = -1;
        dragging = false;
    }
};

// The client point a mouse message carries: the low and the next 16 bits, each signed, so that
// a drag past the left or top edge (under capture) reads negative.
Point lparamPoint(std::intptr_t lParam);

// Whether the overlay shows `event` as a marker the user can move: clicks, and the points that
// colour waits look at.
bool hasMarker(const timeline::Event& event);

// Index of the marked event nearest to the screen point strictly inside the hit radius; of
// several at the same distance the earliest. -1 when none.
std::int64_t eventIndexNear(const timeline::Timeline& events, std::int64_t x, std::int64_t y);

// Left press at a client point: picks the marker under it or, on empty space, appends a new
// click there (not when the timeline is full), and starts dragging it. Returns whether a drag
// started (the window then takes the capture).
bool pressLeft(DragState& drag, timeline::Timeline& events, Point client);

// Pointer move while the left button is down: moves the dragged marker to the point. False
// when nothing was dragged (nothing to repaint).
bool moveDrag(const DragState& drag, timeline::Timeline& events, Point client, bool leftButtonDown);

// Right press: deletes the marker under the point; later markers move down one number. False
// when no marker was hit.
bool pressRight(DragState& drag, timeline::Timeline& events, Point client);

}  // namespace overlay
