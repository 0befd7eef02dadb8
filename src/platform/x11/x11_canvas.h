#pragma once

// The canvas of the X11 desktop: the GDI recipe of each call carried out with cairo on the
// window's picture, and text laid out by pango, whose fontconfig fallback finds a face for
// Hangul and CJK (Noto CJK, Nanum) when the named face is not installed.

#include <cairo.h>

#include <functional>
#include <vector>

#include "platform/windows.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform::x11 {

class CairoCanvas final : public Canvas {
public:
    // Paints on `picture`, an image surface the size of the client area; `done` runs when the
    // paint ends (EndPaint), after everything drawn has reached the picture.
    CairoCanvas(cairo_surface_t* picture, std::function<void()> done);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    Rect clientRect() override;
    void fill(const Rect& rect, Rgb colour) override;
    void frame(const Rect& rect, Rgb colour) override;
    void filledEllipse(const Rect& box, Rgb colour) override;
    void setTransparentBackground() override { transparent_ = true; }
    bool pushFont(const FontSpec& font) override;
    void popFont() override;
    void setTextColour(Rgb colour) override { textColour_ = colour; }
    void textOut(std::int32_t x, std::int32_t y, std::u16string_view text) override;
    void drawTextCentred(const Rect& box, std::u16string_view text) override;

private:
    void setColour(Rgb colour);
    void fillBox(double left, double top, double width, double height, Rgb colour);
    // The layout holding `text` in the selected font; its logical size in pixels.
    void layOut(std::u16string_view text, int& width, int& height);
    // Draws the laid-out text with its top-left corner at (x, y), over the background colour
    // when the background mode is still opaque.
    void showText(double x, double y, int width, int height);

    cairo_surface_t* picture_;
    cairo_t* cr_;
    PangoLayout* layout_;
    std::function<void()> done_;
    std::vector<PangoFontDescription*> fonts_;  // pushed, the selected one last
    PangoFontDescription* systemFont_;          // selected while nothing is pushed
    Rgb textColour_{0, 0, 0};
    // A fresh device context draws text on an opaque white box, as GDI does.
    bool transparent_ = false;
    Rgb background_{255, 255, 255};
};

// The pango description for a GDI font: `height` is the cell height (ascent + descent) when
// positive, the em height when negative, a default when 0; the face falls back to the system's
// sans-serif and, through fontconfig, to any installed face that has the glyphs.
PangoFontDescription* fontDescription(PangoLayout* layout, const FontSpec& font);

}  // namespace platform::x11
