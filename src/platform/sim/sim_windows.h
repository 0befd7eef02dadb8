#pragma once

// The simulated desktop's windows: a table of the windows made, their styles, layered
// attributes and visibility, and every paint recorded as a list of draw calls. Nothing is shown;
// tests deliver messages with `send` and look at the table and the paints.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace platform::sim {

// One call made on a canvas, with the values it was given.
struct DrawCall {
    enum class Kind {
        Fill,
        Frame,
        Ellipse,
        TransparentBackground,
        PushFont,
        PopFont,
        TextColour,
        TextOut,
        DrawTextCentred
    };
    Kind kind = Kind::Fill;
    Rect rect;         // Fill, Frame, Ellipse (its box), DrawTextCentred
    Rgb colour;        // Fill, Frame, Ellipse, TextColour
    std::string face;  // PushFont
    std::int32_t height = 0;
    std::int32_t weight = 0;
    std::int32_t x = 0;  // TextOut
    std::int32_t y = 0;
    std::u16string text;  // TextOut, DrawTextCentred
};

struct SimWindow {
    WindowHandle handle = 0;
    std::string className;
    std::string title;
    std::uint32_t extendedStyle = 0;
    std::uint32_t style = 0;
    Rect screen;  // where it sits on the virtual screen
    std::optional<LayeredAttributes> layered;
    bool visible = false;
    bool activated = false;  // shown with a command that activates
    bool destroyed = false;
    int raises = 0;  // SetWindowPos to the top of the topmost band
    std::vector<DrawCall> lastPaint;
};

class SimWindows final : public Windows {
public:
    // Failures a test can ask for.
    bool failRegister = false;
    std::function<bool(std::string_view title)> failCreate;   // true: CreateWindowExW fails
    std::function<bool(std::string_view title)> failLayered;  // SetLayeredWindowAttributes fails
    // Overrides what GetLayeredWindowAttributes reads back (nothing: the call fails).
    std::optional<std::optional<LayeredAttributes>> readBack;
    bool failPaint = false;  // BeginPaint yields no device context
    bool failFonts = false;  // CreateFontW fails
    // The show command of STARTUPINFO when the process was started with STARTF_USESHOWWINDOW
    // (the installer starts the agent with SW_HIDE). Like Windows, the process's first show (a
    // ShowWindow, or a window created visible) takes this command instead of its own, once;
    // SW_SHOWDEFAULT always asks for it.
    std::optional<std::int32_t> startupShow;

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
    WindowHandle foregroundWindow() override;
    std::optional<std::uint32_t> windowIntegrity(WindowHandle window) override;
    std::optional<std::uint32_t> ownIntegrity() override;
    void raiseTopmost(WindowHandle window) override;
    void setCapture(WindowHandle window) override;
    void releaseCapture() override;
    void destroy(WindowHandle window) override;
    std::intptr_t defaultProcedure(WindowHandle window, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t lParam) override;
    std::unique_ptr<Canvas> beginPaint(WindowHandle window) override;

    // Delivers one message to the class's window procedure, as DispatchMessageW would.
    std::intptr_t send(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);
    // WM_PAINT, returning the draw calls it made.
    std::vector<DrawCall> paint(WindowHandle window);

    // Inspection. A destroyed window stays in the table, its last paint included, until
    // kDestroyedKept windows destroyed after it have gone the same way: the indicator is made
    // anew for every playback.
    static constexpr std::size_t kDestroyedKept = 64;
    std::optional<SimWindow> window(WindowHandle handle) const;
    // Windows not destroyed, in creation order.
    std::vector<SimWindow> liveWindows() const;
    std::optional<SimWindow> liveWindowTitled(std::string_view title) const;
    WindowHandle capture() const;
    WindowHandle foreground() const;

    // ---- set-up by tests: other programs' windows
    // Another program's window `window` comes to the foreground; its process runs at
    // `integrity` (kIntegrityHigh for one started as administrator). Nothing for `integrity`:
    // its token cannot be read.
    void foreignForeground(WindowHandle window, std::optional<std::uint32_t> integrity);
    // The foreground program is elevated or not: a foreign window at kIntegrityHigh, or one at
    // our own level.
    void setForegroundElevated(bool elevated);
    // The most recent InvalidateRect calls (bounded like the message journal).
    static constexpr std::size_t kJournalLimit = 4096;
    std::vector<WindowHandle> invalidated() const;
    bool classRegistered() const;

private:
    friend class SimCanvas;
    void recordPaint(WindowHandle window, std::vector<DrawCall> calls);

    mutable std::mutex lock_;
    // Each registered class's handler, by the class's name.
    std::map<std::string, WindowHandler*, std::less<>> classes_;
    std::map<WindowHandle, SimWindow> windows_;
    WindowHandle next_ = 0x10010;
    WindowHandle capture_ = 0;
    WindowHandle foreground_ = 0;
    std::map<WindowHandle, std::optional<std::uint32_t>> foreign_;
    WindowHandle nextForeign_ = 0x7f0010;
    std::deque<WindowHandle> invalidated_;
    std::deque<WindowHandle> destroyed_;  // oldest first
    bool startupShowUsed_ = false;

    // The command a show really carries out, and its effect; both with lock_ held.
    std::int32_t effectiveShow(std::int32_t command);
    void applyShow(SimWindow& window, std::int32_t command);
};

}  // namespace platform::sim
