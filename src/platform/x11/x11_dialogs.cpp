#include "platform/x11/x11_dialogs.h"

#include "platform/x11/x11_xlib.h"

#include <pango/pangocairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/utf.h"
#include "platform/x11/x11_canvas.h"
#include "platform/x11/x11_compose.h"
#include "platform/x11/x11_errors.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t kMbIconMask = 0xF0;

// The box's geometry, in pixels.
constexpr int kPadding = 20;
constexpr int kIconSize = 32;
constexpr int kTextWidth = 400;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 8;
constexpr int kEntryHeight = 28;
constexpr std::string_view kFace = "Malgun Gothic";

constexpr Rgb kPanel{255, 255, 255};
constexpr Rgb kFooter{240, 243, 247};
constexpr Rgb kInk{27, 46, 58};
constexpr Rgb kBorder{209, 220, 230};
constexpr Rgb kAccent{66, 100, 237};
constexpr Rgb kError{229, 72, 77};

void setColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// One box on its own connection, until it is answered.
class Box {
public:
    Box(Display* display, std::string_view caption, std::string_view text, std::uint32_t style,
        bool entry, std::string initial)
        : display_(display),
          caption_(caption),
          text_(text),
          style_(style),
          buttons_(boxButtons(style)),
          entry_(entry),
          value_(std::move(initial)) {}

    // The answer; 0 when the box could not be shown.
    int run();
    const std::string& value() const { return value_; }

private:
    void layOut(PangoLayout* layout);
    void paint();
    void press(int index) { answer_ = buttons_[static_cast<std::size_t>(index)].answer; }
    void key(XKeyEvent& event);

    Display* display_;
    std::string caption_;
    std::string text_;
    std::uint32_t style_;
    std::vector<BoxButton> buttons_;
    bool entry_;
    std::string value_;

    Window window_ = 0;
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    int textHeight_ = 0;
    Area textArea_, entryArea_;
    std::vector<Area> buttonAreas_;
    int focus_ = 0;
    int pressed_ = -1;
    int answer_ = 0;
};

PangoLayout* textLayout(cairo_t* cr, int height, int weight) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = fontDescription(layout, FontSpec{kFace, height, weight});
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

void Box::layOut(PangoLayout* layout) {
    pango_layout_set_width(layout, kTextWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text_.data(), static_cast<int>(text_.size()));
    int textWidth = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight_);
    const bool icon = (style_ & kMbIconMask) != 0;
    const int textLeft = kPadding + (icon ? kIconSize + 14 : 0);
    textArea_ = Area{textLeft, kPadding, textWidth, std::max(textHeight_, icon ? kIconSize : 0)};
    int bottom = textArea_.y + textArea_.height;
    const int buttonsWidth =
        static_cast<int>(buttons_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    width_ = std::max(textLeft + std::max(textWidth, entry_ ? kTextWidth : 0) + kPadding,
                      buttonsWidth + 2 * kPadding);
    width_ = std::max(width_, 300);
    if (entry_) {
        entryArea_ = Area{textLeft, bottom + 12, width_ - textLeft - kPadding, kEntryHeight};
        bottom = entryArea_.y + entryArea_.height;
    }
    const int footerTop = bottom + kPadding;
    height_ = footerTop + kButtonHeight + 2 * 12;
    buttonAreas_.clear();
    int x = width_ - kPadding - buttonsWidth;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttonAreas_.push_back(Area{x, footerTop + 12, kButtonWidth, kButtonHeight});
        x += kButtonWidth + kButtonGap;
    }
}

void Box::paint() {
    cairo_t* cr = cairo_create(surface_);
    setColour(cr, kPanel);
    cairo_paint(cr);
    const int footerTop = buttonAreas_.empty() ? height_ : buttonAreas_.front().y - 12;
    setColour(cr, kFooter);
    cairo_rectangle(cr, 0, footerTop, width_, height_ - footerTop);
    cairo_fill(cr);

    if (const std::uint32_t icon = style_ & kMbIconMask; icon != 0) {
        setColour(cr, icon == kMbIconError ? kError : kAccent);
        cairo_arc(cr, kPadding + kIconSize / 2.0, kPadding + kIconSize / 2.0, kIconSize / 2.0, 0,
                  2 * M_PI);
        cairo_fill(cr);
        PangoLayout* mark = textLayout(cr, 24, 700);
        const char* glyph = icon == kMbIconError ? "!" : icon == kMbIconQuestion ? "?" : "i";
        pango_layout_set_text(mark, glyph, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(mark, &w, &h);
        setColour(cr, kPanel);
        cairo_move_to(cr, kPadding + (kIconSize - w) / 2.0, kPadding + (kIconSize - h) / 2.0);
        pango_cairo_show_layout(cr, mark);
        g_object_unref(mark);
    }

    PangoLayout* body = textLayout(cr, 20, 400);
    layOut(body);
    setColour(cr, kInk);
    cairo_move_to(cr, textArea_.x, textArea_.y + (textArea_.height - textHeight_) / 2.0);
    pango_cairo_show_layout(cr, body);
    g_object_unref(body);

    if (entry_) {
        setColour(cr, kBorder);
        cairo_rectangle(cr, entryArea_.x + 0.5, entryArea_.y + 0.5, entryArea_.width - 1,
                        entryArea_.height - 1);
        cairo_stroke(cr);
        PangoLayout* line = textLayout(cr, 20, 400);
        const std::string shown = value_ + "▏";
        pango_layout_set_text(line, shown.data(), static_cast<int>(shown.size()));
        pango_layout_set_width(line, (entryArea_.width - 12) * PANGO_SCALE);
        pango_layout_set_ellipsize(line, PANGO_ELLIPSIZE_START);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(line, &w, &h);
        setColour(cr, kInk);
        cairo_move_to(cr, entryArea_.x + 6, entryArea_.y + (entryArea_.height - h) / 2.0);
        pango_cairo_show_layout(cr, line);
        g_object_unref(line);
    }

    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const Area& a = buttonAreas_[i];
        const bool focused = static_cast<int>(i) == focus_;
        setColour(cr, focused ? kAccent : kPanel);
        cairo_rectangle(cr, a.x, a.y, a.width, a.height);
        cairo_fill(cr);
        setColour(cr, focused ? kAccent : kBorder);
        cairo_rectangle(cr, a.x + 0.5, a.y + 0.5, a.width - 1, a.height - 1);
        cairo_stroke(cr);
        PangoLayout* label = textLayout(cr, 19, focused ? 700 : 500);
        const auto& text = buttons_[i].label;
        pango_layout_set_text(label, text.data(), static_cast<int>(text.size()));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(label, &w, &h);
        setColour(cr, focused ? kPanel : kInk);
        cairo_move_to(cr, a.x + (a.width - w) / 2.0, a.y + (a.height - h) / 2.0);
        pango_cairo_show_layout(cr, label);
        g_object_unref(label);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    XFlush(display_);
}

void Box::key(XKeyEvent& event) {
    char text[32] = {};
    KeySym keysym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text - 1, &keysym, nullptr);
    const int count = static_cast<int>(buttons_.size());
    switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            if (keysym == XK_space && entry_) break;
            press(focus_);
            return;
        case XK_Escape:
            if (const int answer = dismissAnswer(style_); answer != 0) answer_ = answer;
            return;
        case XK_Tab:
        case XK_Right:
            focus_ = (focus_ + 1) % count;
            paint();
            return;
        case XK_ISO_Left_Tab:
        case XK_Left:
            focus_ = (focus_ + count - 1) % count;
            paint();
            return;
        case XK_BackSpace:
            if (entry_ && !value_.empty()) {
                // One character, however many bytes it takes.
                std::size_t end = value_.size() - 1;
                while (end > 0 && (static_cast<unsigned char>(value_[end]) & 0xC0) == 0x80) --end;
                value_.erase(end);
                paint();
            }
            return;
        default: break;
    }
    if (!entry_ || n <= 0) return;
    // XLookupString gives Latin-1.
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) base::appendUtf8(value_, c);
    }
    paint();
}

int Box::run() {
    if (buttons_.empty()) return 0;
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    {
        // The size comes from the text: a scratch surface measures it.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        PangoLayout* body = textLayout(cr, 20, 400);
        layOut(body);
        g_object_unref(body);
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    }
    const int x = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
    const int y = std::max(0, (DisplayHeight(display_, screen) - height_) / 3);
    window_ = XCreateSimpleWindow(display_, root, x, y, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), 0, 0, 0xFFFFFF);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = width_;
    hints->min_height = hints->max_height = height_;
    XClassHint classHint{const_cast<char*>("quorvantile-box"), const_cast<char*>("Quorvantile")};
    Xutf8SetWMProperties(display_, window_, caption_.c_str(), caption_.c_str(), nullptr, 0, hints,
                         nullptr, &classHint);
    XFree(hints);
    // Window managers show the EWMH name, which is UTF-8 whatever the locale.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption_.data()),
                    static_cast<int>(caption_.size()));
    const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteWindow, 1);
    XSelectInput(
        display_, window_,
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    surface_ = cairo_xlib_surface_create(display_, window_, DefaultVisual(display_, screen), width_,
                                         height_);
    XMapRaised(display_, window_);
    while (answer_ == 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case MapNotify: {
                // Without a window manager nobody gives the box the focus; with one, this asks
                // for what it would give anyway.
                ErrorTrap trap(display_);
                XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                (void)trap.sync();
                break;
            }
            case Expose:
                if (event.xexpose.count == 0) paint();
                break;
            case KeyPress: key(event.xkey); break;
            case ButtonPress:
                pressed_ = -1;
                for (std::size_t i = 0; i < buttonAreas_.size(); ++i) {
                    if (event.xbutton.button == 1 &&
                        buttonAreas_[i].contains(event.xbutton.x, event.xbutton.y)) {
                        pressed_ = static_cast<int>(i);
                        focus_ = pressed_;
                        paint();
                    }
                }
                break;
            case ButtonRelease:
                if (pressed_ >= 0 && event.xbutton.button == 1 &&
                    buttonAreas_[static_cast<std::size_t>(pressed_)].contains(event.xbutton.x,
                                                                              event.xbutton.y)) {
                    press(pressed_);
                }
                pressed_ = -1;
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                    if (const int answer = dismissAnswer(style_); answer != 0) answer_ = answer;
                }
                break;
            default: break;
        }
    }
    cairo_surface_destroy(surface_);
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    return answer_;
}

int showBox(const std::string& displayName, std::string_view caption, std::string_view text,
            std::uint32_t style, bool entry, std::string& value) {
    installErrorHandler();
    // One connection for every box of the process, opened by the first and kept: cairo holds
    // on to what it learnt of a connection past its closing, so closing gains nothing.
    static Display* const kDisplay = XOpenDisplay(displayName.c_str());
    if (kDisplay == nullptr) return 0;
    Box box(kDisplay, caption, text, style, entry, value);
    const int answer = box.run();
    value = box.value();
    return answer;
}

class X11Dialogs final : public Dialogs {
public:
    explicit X11Dialogs(std::string displayName) : displayName_(std::move(displayName)) {}

    int messageBox(std::string_view caption, std::string_view text, std::uint32_t style) override {
        std::string unused;
        return showBox(displayName_, caption, text, style, false, unused);
    }

    // The folder is typed, as in the Windows picker's edit box; it must be an existing folder.
    base::Result<std::optional<std::string>> pickFolder(std::string_view title) override {
        const char* home = std::getenv("HOME");
        std::string value = home != nullptr ? home : "/";
        const int answer = showBox(displayName_, "Quor Vantile", title, kMbOkCancel, true, value);
        if (answer != kIdOk || value.empty()) return std::optional<std::string>();
        if (value.front() == '~' && home != nullptr) value = home + value.substr(1);
        struct stat info {};
        if (stat(value.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return base::Error("not a folder: " + value);
        }
        return std::optional<std::string>(value);
    }

private:
    std::string displayName_;
};

// Everything but the box is the wrapped system's.
class BoxedSystem final : public System {
public:
    BoxedSystem(std::unique_ptr<System> inner, std::string displayName)
        : inner_(std::move(inner)), displayName_(std::move(displayName)) {}

    base::Status randomBytes(std::span<std::uint8_t> out) override {
        return inner_->randomBytes(out);
    }
    base::Result<Sha256Digest> sha256(std::string_view data) override {
        return inner_->sha256(data);
    }
    base::Result<std::string> ownExePath() override { return inner_->ownExePath(); }
    std::optional<std::string> environment(std::string_view name) override {
        return inner_->environment(name);
    }
    void setProcessDpiAware() override { inner_->setProcessDpiAware(); }
    base::Result<bool> claimSingleInstance(std::string_view name,
                                           const std::string& dataFolder) override {
        return inner_->claimSingleInstance(name, dataFolder);
    }
    base::Result<std::string> systemFolder() override { return inner_->systemFolder(); }
    base::Status startProcess(const std::string& program, const std::vector<std::string>& arguments,
                              bool hidden, const std::string& workingFolder) override {
        return inner_->startProcess(program, arguments, hidden, workingFolder);
    }
    base::Result<ProcessOutput> runProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds timeout) override {
        return inner_->runProcess(program, arguments, timeout);
    }
    void messageBox(std::string_view caption, std::string_view text) override {
        std::string unused;
        // A box that cannot be shown still says its text where the wrapped system would.
        if (showBox(displayName_, caption, text, kMbIconError, false, unused) == 0) {
            inner_->messageBox(caption, text);
        }
    }

private:
    std::unique_ptr<System> inner_;
    std::string displayName_;
};

}  // namespace

std::unique_ptr<Dialogs> makeX11Dialogs(std::string displayName) {
    return std::make_unique<X11Dialogs>(std::move(displayName));
}

std::unique_ptr<System> withX11Boxes(std::unique_ptr<System> system, std::string displayName) {
    return std::make_unique<BoxedSystem>(std::move(system), std::move(displayName));
}

bool useX11Boxes(Platform& platform) {
    const char* desktop = std::getenv("QV_DESKTOP");
    if (desktop != nullptr && std::string_view(desktop) == "sim") return false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    installErrorHandler();
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    platform.dialogs = makeX11Dialogs(name);
    platform.system = withX11Boxes(std::move(platform.system), name);
    return true;
}

}  // namespace platform::x11
