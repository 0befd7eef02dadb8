#include "platform/x11/x11_windows.h"

#include <malloc.h>

#include <cstring>
#include <span>

#include "platform/x11/x11_canvas.h"
#include "platform/x11/x11_compose.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_platform.h"

namespace platform::x11 {

namespace {

std::uintptr_t mouseKeys(unsigned state) {
    std::uintptr_t keys = 0;
    if (state & Button1Mask) keys |= kMkLButton;
    if (state & Button3Mask) keys |= kMkRButton;
    if (state & Button2Mask) keys |= kMkMButton;
    if (state & ShiftMask) keys |= kMkShift;
    if (state & ControlMask) keys |= kMkControl;
    return keys;
}

unsigned buttonMask(unsigned button) {
    switch (button) {
        case 1: return Button1Mask;
        case 2: return Button2Mask;
        case 3: return Button3Mask;
        default: return 0;
    }
}

std::uint32_t* pixelsOf(cairo_surface_t* surface) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
}

std::size_t pixelCount(cairo_surface_t* surface) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface) / 4) *
           static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

}  // namespace

X11Windows::X11Windows(std::shared_ptr<X11Desktop> desktop, X11MessageQueue& queue)
    : desktop_(std::move(desktop)),
      display_(desktop_->display()),
      root_(DefaultRootWindow(display_)),
      queue_(queue) {
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    compositorAtom_ =
        XInternAtom(display_, compositorSelection(DefaultScreen(display_)).c_str(), False);
    haveArgb_ =
        XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &argbVisual_) != 0;
    desktop_->setWindowEvents([this](XEvent& event) { return handleEvent(event); });
    queue_.attachWindows(this);
}

X11Windows::~X11Windows() {
    queue_.attachWindows(nullptr);
    desktop_->setWindowEvents(nullptr);
    for (auto& [id, native] : windows_) {
        freeNative(native);
        XDestroyWindow(display_, id);
    }
    XFlush(display_);
}

X11Windows::Native* X11Windows::find(WindowHandle window) {
    const auto it = windows_.find(static_cast<Window>(window));
    return it == windows_.end() ? nullptr : &it->second;
}

bool X11Windows::compositorRunning() {
    return XGetSelectionOwner(display_, compositorAtom_) != None;
}

base::Status X11Windows::registerClass(std::string_view className, WindowHandler& handler) {
    const std::string name(className);
    if (classes_.contains(name)) return base::Error("Class already exists.");
    classes_[name] = &handler;
    return {};
}

WindowHandle X11Windows::createWindow(std::uint32_t extendedStyle, std::string_view className,
                                      std::string_view title, std::uint32_t style, std::int32_t x,
                                      std::int32_t y, std::int32_t width, std::int32_t height) {
    const auto cls = classes_.find(std::string(className));
    if (cls == classes_.end()) return 0;
    Native native;
    native.handler = cls->second;
    native.extendedStyle = extendedStyle;
    native.x = x;
    native.y = y;
    // X has no empty windows.
    native.width = width > 0 ? width : 1;
    native.height = height > 0 ? height : 1;
    // A compositor blends what a 32-bit visual's alpha says; without one that alpha is ignored
    // (the window would show black), so the window keeps the screen's visual.
    native.argb = (extendedStyle & kWsExLayered) != 0 && haveArgb_ && compositorRunning();
    const int screen = DefaultScreen(display_);
    native.visual = native.argb ? argbVisual_.visual : DefaultVisual(display_, screen);
    const int depth = native.argb ? argbVisual_.depth : DefaultDepth(display_, screen);

    ErrorTrap trap(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask;
    unsigned long mask = CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask;
    if (native.argb) {
        native.colormap = XCreateColormap(display_, root_, native.visual, AllocNone);
        attributes.colormap = native.colormap;
        mask |= CWColormap;
    }
    const Window id = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(native.width),
                                    static_cast<unsigned>(native.height), 0, depth, InputOutput,
                                    native.visual, mask, &attributes);
    native.id = id;
    const std::string name(title);
    XChangeProperty(display_, id, netWmName_, utf8String_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
    XClassHint hint{const_cast<char*>(cls->first.c_str()), const_cast<char*>(cls->first.c_str())};
    XSetClassHint(display_, id, &hint);
    Atom protocols[] = {deleteWindow_};
    XSetWMProtocols(display_, id, protocols, 1);
    // Clicks pass through to whatever lies beneath: an empty input region.
    if (extendedStyle & kWsExTransparent) {
        XShapeCombineRectangles(display_, id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    if (trap.sync()) {
        if (native.colormap != 0) XFreeColormap(display_, native.colormap);
        XDestroyWindow(display_, id);
        XFlush(display_);
        return 0;
    }
    windows_.emplace(id, std::move(native));
    if (style & kWsVisible) show(id, kSwShow);
    return static_cast<WindowHandle>(id);
}

bool X11Windows::setLayeredAttributes(WindowHandle window, Rgb colourKey, std::uint8_t alpha,
                                      std::uint32_t flags) {
    Native* native = find(window);
    if (native == nullptr || (native->extendedStyle & kWsExLayered) == 0) return false;
    native->layered = LayeredAttributes{colourKey, alpha, flags};
    if (native->picture != nullptr && native->mapped) present(*native);
    return true;
}

std::optional<LayeredAttributes> X11Windows::layeredAttributes(WindowHandle window) {
    Native* native = find(window);
    if (native == nullptr) return std::nullopt;
    return native->layered;
}

void X11Windows::captureBelow(Native& native) {
    native.below.clear();
    // Only a window blended without a compositor needs what lies beneath it.
    if (native.argb || !native.layered || (native.layered->flags & kLwaAlpha) == 0 ||
        native.layered->alpha == 255) {
        return;
    }
    ErrorTrap trap(display_);
    XImage* image =
        XGetImage(display_, root_, native.x, native.y, static_cast<unsigned>(native.width),
                  static_cast<unsigned>(native.height), AllPlanes, ZPixmap);
    if (image == nullptr || trap.sync()) {
        if (image != nullptr) XDestroyImage(image);
        return;
    }
    native.below.resize(static_cast<std::size_t>(native.width) *
                        static_cast<std::size_t>(native.height));
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->byte_order == LSBFirst;
    for (int row = 0; row < native.height; ++row) {
        std::uint32_t* out = native.below.data() + static_cast<std::size_t>(row) * native.width;
        if (direct) {
            std::memcpy(out, image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line,
                        static_cast<std::size_t>(native.width) * 4);
            continue;
        }
        for (int col = 0; col < native.width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            const auto channel = [&](unsigned long channelMask) -> std::uint32_t {
                if (channelMask == 0) return 0;
                int shift = 0;
                while (((channelMask >> shift) & 1) == 0) ++shift;
                const unsigned long top = channelMask >> shift;
                return static_cast<std::uint32_t>(((p & channelMask) >> shift) * 255 / top);
            };
            out[col] = (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
                       channel(image->blue_mask);
        }
    }
    XDestroyImage(image);
}

void X11Windows::show(WindowHandle window, std::int32_t command) {
    Native* native = find(window);
    if (native == nullptr) return;
    if (command == kSwHide) {
        if (native->mapped) XUnmapWindow(display_, native->id);
        native->mapped = false;
        XFlush(display_);
        return;
    }
    if (native->mapped) return;
    captureBelow(*native);
    XMapRaised(display_, native->id);
    native->mapped = true;
    XFlush(display_);
    // Showing a window asks for its first paint, as on Windows.
    invalidate(window);
}

void X11Windows::update(WindowHandle window) {
    Native* native = find(window);
    if (native == nullptr) return;
    {
        std::lock_guard guard(paintLock_);
        if (dirty_.erase(native->id) == 0) return;
    }
    send(*native, kWmPaint, 0, 0);
}

void X11Windows::invalidate(WindowHandle window) {
    if (window == 0) return;
    {
        std::lock_guard guard(paintLock_);
        dirty_.insert(static_cast<Window>(window));
    }
    // The repaint runs on the UI thread, which alone uses the connection: it is woken and
    // finds the window in the set when its queue is empty.
    queue_.wakeDisplayThread();
}

bool X11Windows::takePaint(Message& out) {
    for (;;) {
        Window id = 0;
        {
            std::lock_guard guard(paintLock_);
            if (dirty_.empty()) return false;
            id = *dirty_.begin();
            dirty_.erase(dirty_.begin());
        }
        // A window destroyed after it was invalidated is owed nothing.
        if (windows_.contains(id)) {
            out = Message{static_cast<std::uintptr_t>(id), kWmPaint, 0, 0};
            return true;
        }
    }
}

void X11Windows::setForeground(WindowHandle window) {
    Native* native = find(window);
    if (native == nullptr || !native->mapped) return;
    // An override-redirect window gets no focus from the window manager: it takes the focus,
    // and the keyboard grab keeps it while the window is open. The hotkeys still arrive: the
    // desktop looks at every key press before it is handed to the window.
    ErrorTrap trap(display_);
    XSetInputFocus(display_, native->id, RevertToPointerRoot, CurrentTime);
    const int grabbed =
        XGrabKeyboard(display_, native->id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    (void)trap.sync();
    if (grabbed == GrabSuccess) keyboard_ = native->id;
    foreground_ = window;
}

void X11Windows::raiseTopmost(WindowHandle window) {
    if (Native* native = find(window)) {
        XRaiseWindow(display_, native->id);
        XFlush(display_);
    }
}

void X11Windows::setCapture(WindowHandle window) {
    Native* native = find(window);
    if (native == nullptr) return;
    const int grabbed = XGrabPointer(display_, native->id, False,
                                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (grabbed == GrabSuccess) capture_ = native->id;
}

void X11Windows::releaseCapture() {
    if (capture_ == 0) return;
    const Window old = capture_;
    capture_ = 0;
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
    // ReleaseCapture tells the window that had it, at once.
    if (Native* native = find(old)) send(*native, kWmCaptureChanged, 0, 0);
}

void X11Windows::freeNative(Native& native) {
    // A window's cairo surface flushes to the server when it goes, and on a connection whose
    // server is gone that never ends: it is left to the process's end.
    if (connectionLost()) native.target = nullptr;
    for (auto* surface : {native.target, native.scratch, native.picture}) {
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
    native.target = native.scratch = native.picture = nullptr;
}

void X11Windows::destroy(WindowHandle window) {
    const auto it = windows_.find(static_cast<Window>(window));
    if (it == windows_.end()) return;
    Native native = std::move(it->second);
    windows_.erase(it);
    {
        std::lock_guard guard(paintLock_);
        dirty_.erase(native.id);
    }
    if (capture_ == native.id) {
        capture_ = 0;
        XUngrabPointer(display_, CurrentTime);
    }
    if (keyboard_ == native.id) {
        keyboard_ = 0;
        XUngrabKeyboard(display_, CurrentTime);
    }
    if (foreground_ == window) foreground_ = 0;
    freeNative(native);
    XDestroyWindow(display_, native.id);
    // The colormap goes after the window that used it.
    if (native.colormap != 0) XFreeColormap(display_, native.colormap);
    XFlush(display_);
    // A screen-sized window kept three pictures of the screen (tens of megabytes, hundreds on
    // large monitors); once freed, the allocator keeps their pages unless asked to give them
    // back, and the agent would keep the overlay's size for as long as it runs.
    std::vector<std::uint32_t>().swap(native.below);
    malloc_trim(0);
}

std::intptr_t X11Windows::defaultProcedure(WindowHandle window, std::uint32_t message,
                                           std::uintptr_t, std::intptr_t) {
    switch (message) {
        case kWmClose: destroy(window); return 0;
        case kWmNcHitTest: return kHtClient;
        default: return 0;
    }
}

std::unique_ptr<Canvas> X11Windows::beginPaint(WindowHandle window) {
    Native* native = find(window);
    if (native == nullptr) return nullptr;
    {
        std::lock_guard guard(paintLock_);
        dirty_.erase(native->id);
    }
    if (native->picture == nullptr) {
        native->picture =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, native->width, native->height);
        if (cairo_surface_status(native->picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(native->picture);
            native->picture = nullptr;
            return nullptr;
        }
    }
    const Window id = native->id;
    return std::make_unique<CairoCanvas>(native->picture, [this, id] {
        if (Native* painted = find(id); painted != nullptr && painted->mapped) present(*painted);
    });
}

void X11Windows::present(Native& native) {
    if (native.picture == nullptr || connectionLost()) return;
    if (native.target == nullptr) {
        native.target = cairo_xlib_surface_create(display_, native.id, native.visual, native.width,
                                                  native.height);
    }
    cairo_surface_flush(native.picture);
    const auto& layered = native.layered;
    const bool useKey = layered && (layered->flags & kLwaColorKey) != 0;
    const std::uint8_t alpha = layered && (layered->flags & kLwaAlpha) != 0 ? layered->alpha : 255;
    cairo_surface_t* source = native.picture;
    if (useKey || alpha != 255) {
        if (native.scratch == nullptr) {
            native.scratch =
                cairo_image_surface_create(native.argb ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                           native.width, native.height);
        }
        cairo_surface_flush(native.scratch);
        const std::size_t count = pixelCount(native.picture);
        std::uint32_t* pixels = pixelsOf(native.scratch);
        const std::uint32_t* painted = pixelsOf(native.picture);
        std::copy(painted, painted + count, pixels);
        const std::span<std::uint32_t> all(pixels, count);
        if (native.argb) {
            toPremultiplied(all, useKey, layered->colourKey, alpha);
        } else {
            if (alpha != 255 && native.below.size() == count) blendOver(all, native.below, alpha);
            if (useKey) {
                auto runs = opaqueRuns(
                    std::span<const std::uint32_t>(painted, count), native.width, native.height,
                    cairo_image_surface_get_stride(native.picture) / 4, layered->colourKey);
                if (!native.shaped || runs != native.shape) {
                    std::vector<XRectangle> rectangles;
                    rectangles.reserve(runs.size());
                    for (const auto& r : runs) {
                        rectangles.push_back(
                            XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
                    }
                    XShapeCombineRectangles(display_, native.id, ShapeBounding, 0, 0,
                                            rectangles.data(), static_cast<int>(rectangles.size()),
                                            ShapeSet, Unsorted);
                    native.shape = std::move(runs);
                    native.shaped = true;
                }
            }
        }
        cairo_surface_mark_dirty(native.scratch);
        source = native.scratch;
    }
    cairo_t* cr = cairo_create(native.target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(native.target);
    XFlush(display_);
}

void X11Windows::post(Window window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
    queue_.postWindowMessage(Message{static_cast<std::uintptr_t>(window), message, wParam, lParam});
}

std::intptr_t X11Windows::send(Native& native, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    WindowHandler* handler = native.handler;
    return handler->onWindowMessage(static_cast<WindowHandle>(native.id), message, wParam, lParam);
}

void X11Windows::dispatch(const Message& message) {
    Native* native = find(message.window);
    if (native == nullptr) return;
    send(*native, message.message, message.wParam, message.lParam);
}

void X11Windows::keepOnTop(Window changed) {
    if (windows_.contains(changed)) return;  // our own raise, or a window of ours moving
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count) == 0) return;
    // Bottom to top: ours are raised in the order they stand, so markers stay above the veil.
    std::vector<Window> ours;
    bool foreignAbove = false;
    for (unsigned i = 0; i < count; ++i) {
        const auto it = windows_.find(children[i]);
        if (it != windows_.end() && it->second.mapped) {
            ours.push_back(children[i]);
        } else if (!ours.empty() && children[i] == changed) {
            foreignAbove = true;
        }
    }
    if (children != nullptr) XFree(children);
    if (!foreignAbove) return;
    for (const Window id : ours) XRaiseWindow(display_, id);
    XFlush(display_);
}

bool X11Windows::handleEvent(XEvent& event) {
    // Override-redirect windows start above the managed ones, but a window mapped or raised
    // later goes on top of them, with a window manager (xfwm4) or without one: the root's
    // notices say when, and ours go back above it.
    if (event.xany.window == root_) {
        if (event.type == MapNotify) keepOnTop(event.xmap.window);
        if (event.type == ConfigureNotify) keepOnTop(event.xconfigure.window);
        return event.type == MapNotify || event.type == ConfigureNotify ||
               event.type == UnmapNotify || event.type == DestroyNotify ||
               event.type == CreateNotify || event.type == ReparentNotify ||
               event.type == CirculateNotify || event.type == GravityNotify;
    }
    Native* native = find(event.xany.window);
    if (native == nullptr) return false;
    const Window id = native->id;
    switch (event.type) {
        case Expose:
            if (event.xexpose.count != 0) return true;
            // What was drawn is kept: the damage is repaired from it without asking again.
            if (native->picture != nullptr) {
                present(*native);
            } else {
                invalidate(id);
            }
            return true;
        case ButtonPress:
        case ButtonRelease: {
            const bool press = event.type == ButtonPress;
            const unsigned button = event.xbutton.button;
            std::uint32_t message = 0;
            if (button == 1) message = press ? kWmLButtonDown : kWmLButtonUp;
            if (button == 3 && press) message = kWmRButtonDown;
            if (message == 0) return true;
            // The state is the one before the event: a press adds its button, a release drops it.
            unsigned state = event.xbutton.state;
            state = press ? (state | buttonMask(button)) : (state & ~buttonMask(button));
            post(id, message, mouseKeys(state), pointLParam(event.xbutton.x, event.xbutton.y));
            return true;
        }
        case MotionNotify:
            post(id, kWmMouseMove, mouseKeys(event.xmotion.state),
                 pointLParam(event.xmotion.x, event.xmotion.y));
            return true;
        case KeyPress: {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const std::uint32_t vk = virtualKeyForKeysym(static_cast<std::uint32_t>(keysym));
            if (vk == 0) return true;
            const std::uint32_t scan = event.xkey.keycode >= 8 ? event.xkey.keycode - 8 : 0;
            post(id, kWmKeyDown, vk, static_cast<std::intptr_t>(1u | ((scan & 0xFF) << 16)));
            return true;
        }
        case ClientMessage:
            if (event.xclient.message_type == protocols_ &&
                static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
                post(id, kWmClose, 0, 0);
            }
            return true;
        default: return true;
    }
}

}  // namespace platform::x11
