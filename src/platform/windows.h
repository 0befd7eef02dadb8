#pragma once

// Top-level windows of the agent's own class and painting on them: RegisterClassExW,
// CreateWindowExW and the calls on a window, BeginPaint/EndPaint and the GDI drawing the overlay
// and the indicator need. Window handles are opaque integers; 0 is no window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace platform {

using WindowHandle = std::uintptr_t;

// A colour as the product names it; the win32 backend turns it into a COLORREF.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// RECT: client or screen pixels, right and bottom exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const Rect&) const = default;
};

// The face, cell height and weight of a font; everything else CreateFontW takes is fixed
// (no italic, underline or strike-out, default character set and precision, ClearType).
struct FontSpec {
    std::string_view face;
    std::int32_t height = 0;
    std::int32_t weight = 0;
    bool operator==(const FontSpec&) const = default;
};

// What GetLayeredWindowAttributes reads back.
struct LayeredAttributes {
    Rgb colourKey;
    std::uint8_t alpha = 0;
    std::uint32_t flags = 0;
};

// Window styles, layered-window flags, show commands and the messages the class handles.
// Integrity levels as the RID of a token's integrity SID (SECURITY_MANDATORY_*_RID).
inline constexpr std::uint32_t kIntegrityMedium = 0x2000;
inline constexpr std::uint32_t kIntegrityHigh = 0x3000;
inline constexpr std::uint32_t kIntegritySystem = 0x4000;

inline constexpr std::uint32_t kWsPopup = 0x80000000;
inline constexpr std::uint32_t kWsVisible = 0x10000000;
inline constexpr std::uint32_t kWsExTopmost = 0x00000008;
inline constexpr std::uint32_t kWsExTransparent = 0x00000020;
inline constexpr std::uint32_t kWsExToolWindow = 0x00000080;
inline constexpr std::uint32_t kWsExLayered = 0x00080000;
inline constexpr std::uint32_t kWsExNoActivate = 0x08000000;
inline constexpr std::uint32_t kLwaColorKey = 1;
inline constexpr std::uint32_t kLwaAlpha = 2;
inline constexpr std::int32_t kSwHide = 0;
inline constexpr std::int32_t kSwShowNormal = 1;
inline constexpr std::int32_t kSwShow = 5;
inline constexpr std::int32_t kSwShowNoActivate = 8;
// The show command the process was started with (STARTUPINFO), else SW_SHOWNORMAL.
inline constexpr std::int32_t kSwShowDefault = 10;

inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmClose = 0x0010;
// The session is about to end (log off, restart, shut down): sent to every top-level window,
// which answers TRUE to let it end. WM_ENDSESSION follows with wParam TRUE when it really ends.
inline constexpr std::uint32_t kWmQueryEndSession = 0x0011;
inline constexpr std::uint32_t kWmEndSession = 0x0016;
// The message that ends a thread's message loop: GetMessageW returns FALSE for it.
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmNcHitTest = 0x0084;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmCaptureChanged = 0x0215;
inline constexpr std::intptr_t kHtTransparent = -1;
inline constexpr std::intptr_t kHtClient = 1;
// The wParam bits of the mouse messages: which buttons and modifier keys are down.
inline constexpr std::uintptr_t kMkLButton = 0x0001;
inline constexpr std::uintptr_t kMkRButton = 0x0002;
inline constexpr std::uintptr_t kMkShift = 0x0004;
inline constexpr std::uintptr_t kMkControl = 0x0008;
inline constexpr std::uintptr_t kMkMButton = 0x0010;
inline constexpr std::uintptr_t kVkReturn = 0x0D;
inline constexpr std::uintptr_t kVkEscape = 0x1B;

// One WM_PAINT's device context, between BeginPaint and EndPaint (the destructor). Each call is
// one small GDI recipe; the decisions (what, where, which colour and font) are the caller's.
class Canvas {
public:
    virtual ~Canvas() = default;

    // GetClientRect of the window being painted.
    virtual Rect clientRect() = 0;
    // CreateSolidBrush + FillRect + DeleteObject.
    virtual void fill(const Rect& rect, Rgb colour) = 0;
    // CreateSolidBrush + FrameRect (a one-pixel border) + DeleteObject.
    virtual void frame(const Rect& rect, Rgb colour) = 0;
    // A solid brush and the stock NULL_PEN selected, Ellipse(box), both restored, brush deleted.
    virtual void filledEllipse(const Rect& box, Rgb colour) = 0;
    // SetBkMode(TRANSPARENT): text leaves the background as it is.
    virtual void setTransparentBackground() = 0;
    // CreateFontW + SelectObject, keeping the font it replaces. False when the font could not be
    // made: nothing was selected and popFont must not be called for it.
    virtual bool pushFont(const FontSpec& font) = 0;
    // Selects the font that the last successful pushFont replaced and deletes the pushed one.
    virtual void popFont() = 0;
    // SetTextColor.
    virtual void setTextColour(Rgb colour) = 0;
    // TextOutW at (x, y), the text's top-left corner.
    virtual void textOut(std::int32_t x, std::int32_t y, std::u16string_view text) = 0;
    // DrawTextW with DT_CENTER | DT_VCENTER | DT_SINGLELINE into `box`.
    virtual void drawTextCentred(const Rect& box, std::u16string_view text) = 0;
};

// Receives the messages of one of the agent's window classes on the UI thread, with the four
// values of the window procedure unchanged; returns the procedure's result.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual std::intptr_t onWindowMessage(WindowHandle window, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class Windows {
public:
    virtual ~Windows() = default;

    // RegisterClassExW of a class (no icon, cursor, background or menu) whose window procedure
    // hands every message of its windows to `handler`; each class has a handler of its own. The
    // handler must outlive every window of the class.
    [[nodiscard]] virtual base::Status registerClass(std::string_view className,
                                                     WindowHandler& handler) = 0;
    // CreateWindowExW without parent or menu; 0 on failure.
    virtual WindowHandle createWindow(std::uint32_t extendedStyle, std::string_view className,
                                      std::string_view title, std::uint32_t style, std::int32_t x,
                                      std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // SetLayeredWindowAttributes; false on failure.
    virtual bool setLayeredAttributes(WindowHandle window, Rgb colourKey, std::uint8_t alpha,
                                      std::uint32_t flags) = 0;
    // GetLayeredWindowAttributes; nothing on failure.
    virtual std::optional<LayeredAttributes> layeredAttributes(WindowHandle window) = 0;
    virtual void show(WindowHandle window, std::int32_t command) = 0;
    virtual void update(WindowHandle window) = 0;
    // InvalidateRect(window, NULL, TRUE). Safe from any thread: the repaint itself is delivered
    // to the thread that owns the window.
    virtual void invalidate(WindowHandle window) = 0;
    virtual void setForeground(WindowHandle window) = 0;
    // GetForegroundWindow; 0 when no window has the focus (a secure desktop, for one).
    virtual WindowHandle foregroundWindow() = 0;
    // The integrity level of the process that owns `window` (GetWindowThreadProcessId,
    // OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION), TokenIntegrityLevel): the level's RID,
    // kIntegrityMedium and so on. Nothing when the process or its token cannot be read.
    virtual std::optional<std::uint32_t> windowIntegrity(WindowHandle window) = 0;
    // The same for our own process.
    virtual std::optional<std::uint32_t> ownIntegrity() = 0;
    // SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE).
    virtual void raiseTopmost(WindowHandle window) = 0;
    virtual void setCapture(WindowHandle window) = 0;
    virtual void releaseCapture() = 0;
    virtual void destroy(WindowHandle window) = 0;
    // DefWindowProcW with the four values unchanged.
    virtual std::intptr_t defaultProcedure(WindowHandle window, std::uint32_t message,
                                           std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // BeginPaint; nothing when it yields no device context. EndPaint runs when the canvas goes.
    virtual std::unique_ptr<Canvas> beginPaint(WindowHandle window) = 0;
};

}  // namespace platform
