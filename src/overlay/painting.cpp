#include "overlay/painting.h"

#include <string>

#include "base/utf.h"
#include "overlay/native_text.h"

namespace overlay {

namespace {

// Far enough out to be off every screen, near enough that a marker's box still fits in 32 bits.
std::int32_t clampToInt32(std::int64_t v) {
    constexpr std::int64_t kFar = 1 << 30;
    if (v < -kFar) return static_cast<std::int32_t>(-kFar);
    if (v > kFar) return static_cast<std::int32_t>(kFar);
    return static_cast<std::int32_t>(v);
}

// Text as the system takes it; nothing for a text that is not UTF-8.
std::u16string systemText(std::string_view text) {
    if (!base::validUtf8(text)) return {};
    return base::utf8ToUtf16(text);
}

}  // namespace

void fill(Canvas& canvas, std::int32_t left, std::int32_t top, std::int32_t right,
          std::int32_t bottom, Rgb colour) {
    canvas.fill(platform::Rect{left, top, right, bottom}, colour);
}

void drawFilledEllipse(Canvas& canvas, std::int32_t cx, std::int32_t cy, std::int32_t radius,
                       Rgb colour) {
    canvas.filledEllipse(platform::Rect{cx - radius, cy - radius, cx + radius, cy + radius},
                         colour);
}

void drawString(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text) {
    const std::u16string units = systemText(text);
    if (units.empty()) return;
    canvas.textOut(x, y, units);
}

void drawGuideText(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text,
                   std::int32_t height, std::int32_t weight, Rgb colour) {
    const bool made = canvas.pushFont({kGuideFace, height, weight});
    canvas.setTextColour(colour);
    drawString(canvas, x, y, text);
    if (made) canvas.popFont();
}

void drawMarkerNumber(Canvas& canvas, std::int32_t cx, std::int32_t cy, std::string_view text) {
    const std::int32_t height = text.size() <= 1 ? 23 : text.size() == 2 ? 20 : 17;
    const bool made = canvas.pushFont({kNumberFace, height, 700});
    canvas.setTextColour(colours::kMarkerNumber);
    const std::u16string units = systemText(text);
    if (!units.empty())
        canvas.drawTextCentred(platform::Rect{cx - 23, cy - 15, cx + 23, cy + 15}, units);
    if (made) canvas.popFont();
}

void drawOverlayGuide(Canvas& canvas, std::int32_t clientRight, std::string_view language) {
    std::int32_t right = clientRight - 14;
    if (right > 748) right = 748;
    if (right <= 260) return;
    fill(canvas, 14, 14, right, 101, colours::kGuidePanel);
    canvas.frame(platform::Rect{14, 14, right, 101}, colours::kGuideBorder);
    fill(canvas, 14, 14, 19, 101, colours::kGuideAccent);
    drawGuideText(canvas, 30, 23, nativeTextIn(language, "overlayTitle"), 22, 700,
                  colours::kGuideTitle);
    drawGuideText(canvas, 30, 52, nativeTextIn(language, "overlayInstruction"), 16, 500,
                  colours::kGuideInstruction);
    drawGuideText(canvas, 30, 77, nativeTextIn(language, "overlayKeys"), 15, 650,
                  colours::kGuideKeys);
}

void paintScrim(Canvas& canvas) {
    const auto client = canvas.clientRect();
    canvas.fill(client, colours::kScrim);
}

void paintMarkerLayer(Canvas& canvas, const timeline::Timeline& events, const DragState& drag,
                      std::string_view language) {
    const auto client = canvas.clientRect();
    canvas.fill(client, colours::kTransparencyKey);
    canvas.setTransparentBackground();
    drawOverlayGuide(canvas, client.right, language);
    int n = 0;
    for (std::size_t j = 0; j < events.size(); ++j) {
        const auto& e = events[j];
        if (!hasMarker(e)) continue;
        if (++n > kMaxDrawnMarkers) break;
        const bool selected = drag.dragging && drag.dragIndex == static_cast<std::int64_t>(j);
        // Positions far off the screen are drawn where they are and simply not seen; the clamp
        // only keeps the arithmetic inside the integers the system takes.
        const std::int32_t cx = clampToInt32(e.x - drag.originX);
        const std::int32_t cy = clampToInt32(e.y - drag.originY);
        const std::int32_t r = selected ? 24 : 22;
        drawFilledEllipse(canvas, cx + 1, cy + 3, r + 2, colours::kMarkerShadow);
        if (selected) drawFilledEllipse(canvas, cx, cy, r + 3, colours::kMarkerHalo);
        drawFilledEllipse(canvas, cx, cy, r + 1, colours::kMarkerOutline);
        drawFilledEllipse(canvas, cx, cy, r, colours::kMarkerRing);
        drawFilledEllipse(canvas, cx, cy, r - 2, colours::kMarkerDisc);
        drawMarkerNumber(canvas, cx, cy, std::to_string(n));
    }
}

void paintIndicator(Canvas& canvas, RunLabel label, std::string_view language) {
    const auto client = canvas.clientRect();
    canvas.fill(client, colours::kIndicatorBackground);
    fill(canvas, 0, 0, 4, client.bottom, colours::kIndicatorBar);
    if (label == RunLabel::None) return;
    canvas.setTransparentBackground();
    const bool recording = label == RunLabel::Recording;
    drawFilledEllipse(canvas, 23, 27, 5,
                      recording ? colours::kIndicatorRecording : colours::kIndicatorPlaying);
    drawGuideText(canvas, 38, 13, nativeTextIn(language, recording ? "recording" : "running"), 19,
                  700, colours::kIndicatorLabel);
    drawGuideText(canvas, 18, 44, nativeTextIn(language, "stopHint"), 14, 500,
                  colours::kIndicatorHint);
}

}  // namespace overlay
