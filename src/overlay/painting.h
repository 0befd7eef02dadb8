#pragma once

// What the overlay's two windows and the run-status indicator draw, as calls on a canvas. The
// routines decide geometry, colours, fonts and texts; the canvas only carries them out.

#include <cstdint>
#include <string_view>

#include "overlay/markers.h"
#include "platform/windows.h"
#include "timeline/timeline.h"

namespace overlay {

using platform::Canvas;
using platform::Rgb;

namespace colours {
inline constexpr Rgb kScrim{10, 14, 19};
inline constexpr Rgb kTransparencyKey{255, 0, 255};
inline constexpr Rgb kGuidePanel{255, 255, 255};
inline constexpr Rgb kGuideBorder{209, 220, 230};
inline constexpr Rgb kGuideAccent{37, 99, 235};
inline constexpr Rgb kGuideTitle{27, 46, 58};
inline constexpr Rgb kGuideInstruction{71, 83, 95};
inline constexpr Rgb kGuideKeys{37, 99, 186};
inline constexpr Rgb kMarkerShadow{56, 43, 34};
inline constexpr Rgb kMarkerHalo{168, 216, 252};
inline constexpr Rgb kMarkerOutline{15, 30, 48};
inline constexpr Rgb kMarkerRing{255, 255, 255};
inline constexpr Rgb kMarkerDisc{37, 99, 235};
inline constexpr Rgb kMarkerNumber{255, 255, 255};
inline constexpr Rgb kIndicatorBackground{24, 36, 48};
inline constexpr Rgb kIndicatorBar{57, 144, 222};
inline constexpr Rgb kIndicatorPlaying{74, 162, 240};
inline constexpr Rgb kIndicatorRecording{242, 113, 111};
inline constexpr Rgb kIndicatorLabel{255, 255, 255};
inline constexpr Rgb kIndicatorHint{232, 215, 199};
}  // namespace colours

inline constexpr std::string_view kGuideFace = "Malgun Gothic";
inline constexpr std::string_view kNumberFace = "Segoe UI";
// A paint draws at most this many markers; the rest still answer presses.
inline constexpr int kMaxDrawnMarkers = 500;

// The drawing primitives.
void fill(Canvas& canvas, std::int32_t left, std::int32_t top, std::int32_t right,
          std::int32_t bottom, Rgb colour);
void drawFilledEllipse(Canvas& canvas, std::int32_t cx, std::int32_t cy, std::int32_t radius,
                       Rgb colour);
// Text with its top-left corner at (x, y) in the selected font and colour; an empty text, or one
// that is not UTF-8, draws nothing.
void drawString(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text);
// One line in the guide face; when the font cannot be made, in whatever font is selected.
void drawGuideText(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text,
                   std::int32_t height, std::int32_t weight, Rgb colour);
// The number centred on a marker, smaller as it gets longer.
void drawMarkerNumber(Canvas& canvas, std::int32_t cx, std::int32_t cy, std::string_view text);

// The guide panel at the top left of the marker layer, in `language`. Nothing on a layer too
// narrow to hold it.
void drawOverlayGuide(Canvas& canvas, std::int32_t clientRight, std::string_view language);

// WM_PAINT of the scrim: a flat near-black surface that the window alpha turns into a veil.
void paintScrim(Canvas& canvas);
// WM_PAINT of the marker layer: see-through background, the guide, then one numbered marker per
// "click" of `events` (a copy taken under the state lock), at most kMaxDrawnMarkers.
void paintMarkerLayer(Canvas& canvas, const timeline::Timeline& events, const DragState& drag,
                      std::string_view language);

// What the indicator says.
enum class RunLabel { None, Recording, Playing };
// WM_PAINT of the indicator: the dark panel and bar, and the label and F8 hint while a macro
// records or plays.
void paintIndicator(Canvas& canvas, RunLabel label, std::string_view language);

}  // namespace overlay
