#include "platform/x11/x11_canvas.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "base/utf.h"

namespace platform::x11 {

namespace {

// What a device context selects before any font is: a plain sans-serif of GDI's system size.
constexpr std::int32_t kSystemFontHeight = 16;

}  // namespace

PangoFontDescription* fontDescription(PangoLayout* layout, const FontSpec& font) {
    PangoFontDescription* description = pango_font_description_new();
    // Unknown families are left to fontconfig, which substitutes per glyph: Latin from the
    // named face or the default sans, Hangul and CJK from whatever face has them.
    std::string families(font.face);
    families += families.empty() ? "sans-serif" : ",sans-serif";
    pango_font_description_set_family(description, families.c_str());
    const int weight = font.weight <= 0 ? 400 : font.weight < 100 ? 100 : font.weight;
    pango_font_description_set_weight(description,
                                      static_cast<PangoWeight>(weight > 1000 ? 1000 : weight));
    const std::int32_t height = font.height == 0 ? kSystemFontHeight : font.height;
    if (height < 0) {
        pango_font_description_set_absolute_size(description, -height * PANGO_SCALE);
        return description;
    }
    // A positive height is the whole cell: the em is scaled so that ascent and descent of the
    // face pango picks add up to it.
    pango_font_description_set_absolute_size(description, height * PANGO_SCALE);
    PangoContext* context = pango_layout_get_context(layout);
    if (PangoFont* loaded = pango_context_load_font(context, description)) {
        PangoFontMetrics* metrics = pango_font_get_metrics(loaded, nullptr);
        const int cell =
            pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        pango_font_metrics_unref(metrics);
        g_object_unref(loaded);
        if (cell > 0) {
            const double em = static_cast<double>(height) * height * PANGO_SCALE / cell;
            pango_font_description_set_absolute_size(description, std::round(em * PANGO_SCALE));
        }
    }
    return description;
}

CairoCanvas::CairoCanvas(cairo_surface_t* picture, std::function<void()> done)
    : picture_(picture),
      cr_(cairo_create(picture)),
      layout_(pango_cairo_create_layout(cr_)),
      done_(std::move(done)) {
    // Grey-scale text: subpixel colours would fringe against a colour key.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout_);
    systemFont_ = fontDescription(layout_, FontSpec{"", kSystemFontHeight, 400});
    pango_layout_set_font_description(layout_, systemFont_);
    // GDI fills and ellipses have hard edges; so do these, or the colour key would not match
    // the blended rims.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
}

CairoCanvas::~CairoCanvas() {
    while (!fonts_.empty()) popFont();
    pango_font_description_free(systemFont_);
    g_object_unref(layout_);
    cairo_destroy(cr_);
    cairo_surface_flush(picture_);
    if (done_) done_();
}

Rect CairoCanvas::clientRect() {
    return Rect{0, 0, cairo_image_surface_get_width(picture_),
                cairo_image_surface_get_height(picture_)};
}

void CairoCanvas::setColour(Rgb colour) {
    cairo_set_source_rgb(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
}

void CairoCanvas::fillBox(double left, double top, double width, double height, Rgb colour) {
    if (width <= 0 || height <= 0) return;
    setColour(colour);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_fill(cr_);
}

void CairoCanvas::fill(const Rect& rect, Rgb colour) {
    fillBox(rect.left, rect.top, static_cast<double>(rect.right) - rect.left,
            static_cast<double>(rect.bottom) - rect.top, colour);
}

void CairoCanvas::frame(const Rect& rect, Rgb colour) {
    const double width = static_cast<double>(rect.right) - rect.left;
    const double height = static_cast<double>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0) return;
    // FrameRect: one pixel inside the rectangle on each side.
    fillBox(rect.left, rect.top, width, 1, colour);
    fillBox(rect.left, rect.bottom - 1, width, 1, colour);
    fillBox(rect.left, rect.top, 1, height, colour);
    fillBox(rect.right - 1, rect.top, 1, height, colour);
}

void CairoCanvas::filledEllipse(const Rect& box, Rgb colour) {
    // Ellipse with the null pen fills the box less its right and bottom edge.
    const double width = static_cast<double>(box.right) - box.left - 1;
    const double height = static_cast<double>(box.bottom) - box.top - 1;
    if (width <= 0 || height <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, box.left + width / 2.0, box.top + height / 2.0);
    cairo_scale(cr_, width / 2.0, height / 2.0);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    setColour(colour);
    cairo_fill(cr_);
}

bool CairoCanvas::pushFont(const FontSpec& font) {
    if (font.face.find('\0') != std::string_view::npos) return false;
    PangoFontDescription* description = fontDescription(layout_, font);
    if (description == nullptr) return false;
    fonts_.push_back(description);
    pango_layout_set_font_description(layout_, description);
    return true;
}

void CairoCanvas::popFont() {
    if (fonts_.empty()) return;
    pango_font_description_free(fonts_.back());
    fonts_.pop_back();
    pango_layout_set_font_description(layout_, fonts_.empty() ? systemFont_ : fonts_.back());
}

void CairoCanvas::layOut(std::u16string_view text, int& width, int& height) {
    const std::string utf8 = base::utf16ToUtf8(text);
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_get_pixel_size(layout_, &width, &height);
}

void CairoCanvas::showText(double x, double y, int width, int height) {
    if (!transparent_) fillBox(x, y, width, height, background_);
    setColour(textColour_);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout_);
}

void CairoCanvas::textOut(std::int32_t x, std::int32_t y, std::u16string_view text) {
    if (text.empty()) return;
    int width = 0, height = 0;
    layOut(text, width, height);
    showText(x, y, width, height);
}

void CairoCanvas::drawTextCentred(const Rect& box, std::u16string_view text) {
    if (text.empty()) return;
    // One line: DT_SINGLELINE shows line breaks as nothing.
    std::u16string line(text);
    for (auto& unit : line) {
        if (unit == u'\r' || unit == u'\n') unit = u' ';
    }
    int width = 0, height = 0;
    layOut(line, width, height);
    const double boxWidth = static_cast<double>(box.right) - box.left;
    const double boxHeight = static_cast<double>(box.bottom) - box.top;
    if (boxWidth <= 0 || boxHeight <= 0) return;
    // DrawTextW clips to the box.
    cairo_save(cr_);
    cairo_rectangle(cr_, box.left, box.top, boxWidth, boxHeight);
    cairo_clip(cr_);
    showText(box.left + std::floor((boxWidth - width) / 2.0),
             box.top + std::floor((boxHeight - height) / 2.0), width, height);
    cairo_restore(cr_);
}

}  // namespace platform::x11
