#pragma once

// The agent's own windows on the X screen: override-redirect top-level windows (above every
// managed window, left alone by the window manager), their X events turned into the window
// messages the portable window procedure expects, and their paints carried out with cairo.
//
// Layered windows: where a compositing manager runs, a layered window has a 32-bit visual and
// its colour key and alpha become the pixels' alpha. Without one, the colour key becomes a SHAPE
// bounding region and the alpha is blended, once, over what the screen showed beneath the window
// when it appeared; the window itself is opaque.
//
// Everything but `invalidate` runs on the UI thread, whose connection the windows use.

#include "platform/x11/x11_xlib.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows.h"
#include "platform/x11/x11_desktop.h"

namespace platform::x11 {

class X11MessageQueue;

class X11Windows final : public Windows {
public:
    X11Windows(std::shared_ptr<X11Desktop> desktop, X11MessageQueue& queue);
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // ---- the UI thread's loop
    // Translates an X event for one of our windows into messages on the UI thread's queue (or
    // a repaint from the kept picture); false for an event that is not ours.
    bool handleEvent(XEvent& event);
    // The next repaint a window is owed, as its WM_PAINT; false when none is.
    bool takePaint(Message& out);
    // Hands a message for one of our windows to the class's procedure.
    void dispatch(const Message& message);

    // ---- Windows
    base::Status registerClass(std::string_view className, WindowHandler& handler) override;
    WindowHandle createWindow(std::uint32_t extendedStyle, std::string_view className,
                              std::string_view title, std::uint32_t style, std::int32_t x,
                              std::int32_t y, std::int32_t width, std::int32_t height) override;
    bool setLayeredAttributes(WindowHandle window, Rgb colourKey, std::uint8_t alpha,
                              std::uint32_t flags) override;
    std::optional<LayeredAttributes> layeredAttributes(WindowHandle window) override;
    void show(WindowHandle window, std::int32_t command) override;
    void update(WindowHandle window) override;
    void invalidate(WindowHandle window) override;
    void setForeground(WindowHandle window) override;
    WindowHandle foregroundWindow() override { return foreground_.load(); }
    // X has no integrity levels: every client may send input to every other, as one medium
    // process may to another.
    std::optional<std::uint32_t> windowIntegrity(WindowHandle) override { return kIntegrityMedium; }
    std::optional<std::uint32_t> ownIntegrity() override { return kIntegrityMedium; }
    void raiseTopmost(WindowHandle window) override;
    void setCapture(WindowHandle window) override;
    void releaseCapture() override;
    void destroy(WindowHandle window) override;
    std::intptr_t defaultProcedure(WindowHandle window, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t lParam) override;
    std::unique_ptr<Canvas> beginPaint(WindowHandle window) override;

private:
    struct Native {
        Window id = 0;
        WindowHandler* handler = nullptr;
        std::uint32_t extendedStyle = 0;
        std::int32_t x = 0, y = 0, width = 1, height = 1;
        Visual* visual = nullptr;
        Colormap colormap = 0;  // ours to free, for a 32-bit visual
        bool argb = false;      // a 32-bit visual under a compositor
        bool mapped = false;
        std::optional<LayeredAttributes> layered;
        cairo_surface_t* picture = nullptr;  // what the paints drew (RGB24), kept for Expose
        cairo_surface_t* scratch = nullptr;  // the picture as the window shows it
        cairo_surface_t* target = nullptr;   // the X window
        std::vector<std::uint32_t> below;    // the screen beneath it when it appeared
        std::vector<Rect> shape;             // the bounding region last set
        bool shaped = false;
    };

    Native* find(WindowHandle window);
    bool compositorRunning();
    void captureBelow(Native& native);
    // Puts the picture on the screen in the form the window's kind and attributes ask for.
    void present(Native& native);
    void post(Window window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t send(Native& native, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);
    void freeNative(Native& native);
    // A window of someone else's was mapped or restacked: ours go above it again.
    void keepOnTop(Window changed);

    std::shared_ptr<X11Desktop> desktop_;
    Display* display_;
    Window root_;
    X11MessageQueue& queue_;
    Atom deleteWindow_ = 0;
    Atom protocols_ = 0;
    Atom netWmName_ = 0;
    Atom utf8String_ = 0;
    Atom compositorAtom_ = 0;
    XVisualInfo argbVisual_{};
    bool haveArgb_ = false;

    std::map<std::string, WindowHandler*> classes_;
    std::map<Window, Native> windows_;
    Window capture_ = 0;
    Window keyboard_ = 0;  // the window holding the keyboard grab
    std::atomic<WindowHandle> foreground_{0};

    // The windows owed a repaint; `invalidate` adds to it from any thread.
    std::mutex paintLock_;
    std::set<Window> dirty_;
};

}  // namespace platform::x11
