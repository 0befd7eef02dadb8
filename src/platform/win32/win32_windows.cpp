#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

void deleteBrush(HBRUSH brush) { DeleteObject(brush); }
void deleteFont(HFONT font) { DeleteObject(font); }
using BrushHandle = base::UniqueHandle<HBRUSH, deleteBrush>;
using FontHandle = base::UniqueHandle<HFONT, deleteFont>;

HWND hwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
COLORREF colorRef(Rgb c) { return RGB(c.r, c.g, c.b); }
RECT winRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void closeKernelHandle(HANDLE handle) { CloseHandle(handle); }
using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;

// The RID of the integrity SID in the process's token; nothing when any step is refused.
std::optional<std::uint32_t> processIntegrity(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return std::nullopt;
    const KernelHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) {
        return std::nullopt;
    }
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    const PSID sid = label->Label.Sid;
    if (sid == nullptr || !IsValidSid(sid)) return std::nullopt;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0) return std::nullopt;
    return static_cast<std::uint32_t>(*GetSidSubAuthority(sid, count - 1U));
}

// Every class of ours shares one procedure, a plain function Windows calls; it finds the
// handler by the window's class atom in this table, which each registration adds to.
std::mutex handlersLock;
std::vector<std::pair<ATOM, WindowHandler*>> registeredHandlers;

WindowHandler* handlerOf(HWND window) {
    const auto atom = static_cast<ATOM>(GetClassWord(window, GCW_ATOM));
    std::lock_guard guard(handlersLock);
    for (const auto& [registered, handler] : registeredHandlers) {
        if (registered == atom) return handler;
    }
    return nullptr;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowHandler* handler = handlerOf(window);
    if (handler == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's frames.
    try {
        return static_cast<LRESULT>(handler->onWindowMessage(
            reinterpret_cast<WindowHandle>(window), message, static_cast<std::uintptr_t>(wParam),
            static_cast<std::intptr_t>(lParam)));
    } catch (...) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// One BeginPaint..EndPaint. Each call is the GDI recipe its declaration names; brushes and fonts
// are owned for exactly as long as the call needs them.
class PaintCanvas final : public Canvas {
public:
    PaintCanvas(HWND window, const PAINTSTRUCT& paint) : window_(window), paint_(paint) {}
    ~PaintCanvas() override {
        while (!fonts_.empty()) popFont();
        EndPaint(window_, &paint_);
    }
    PaintCanvas(const PaintCanvas&) = delete;
    PaintCanvas& operator=(const PaintCanvas&) = delete;

    Rect clientRect() override {
        RECT r{};
        GetClientRect(window_, &r);
        return Rect{r.left, r.top, r.right, r.bottom};
    }
    void fill(const Rect& rect, Rgb colour) override {
        const RECT r = winRect(rect);
        BrushHandle brush(CreateSolidBrush(colorRef(colour)));
        FillRect(dc(), &r, brush.get());
    }
    void frame(const Rect& rect, Rgb colour) override {
        const RECT r = winRect(rect);
        BrushHandle brush(CreateSolidBrush(colorRef(colour)));
        FrameRect(dc(), &r, brush.get());
    }
    void filledEllipse(const Rect& box, Rgb colour) override {
        BrushHandle brush(CreateSolidBrush(colorRef(colour)));
        const HGDIOBJ previousBrush = SelectObject(dc(), brush.get());
        HGDIOBJ previousPen = nullptr;
        if (const HGDIOBJ pen = GetStockObject(NULL_PEN); pen != nullptr) {
            previousPen = SelectObject(dc(), pen);
        }
        Ellipse(dc(), box.left, box.top, box.right, box.bottom);
        if (previousPen != nullptr) SelectObject(dc(), previousPen);
        SelectObject(dc(), previousBrush);
    }
    void setTransparentBackground() override { SetBkMode(dc(), TRANSPARENT); }
    bool pushFont(const FontSpec& font) override {
        const auto face = win32text::wideString(font.face);
        if (!face) return false;
        FontHandle made(CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    CLEARTYPE_QUALITY, 0, face->c_str()));
        if (!made) return false;
        const HGDIOBJ previous = SelectObject(dc(), made.get());
        fonts_.push_back(Pushed{std::move(made), previous});
        return true;
    }
    void popFont() override {
        if (fonts_.empty()) return;
        SelectObject(dc(), fonts_.back().previous);
        fonts_.pop_back();  // deletes the font, no longer selected
    }
    void setTextColour(Rgb colour) override { SetTextColor(dc(), colorRef(colour)); }
    void textOut(std::int32_t x, std::int32_t y, std::u16string_view text) override {
        TextOutW(dc(), x, y, reinterpret_cast<const wchar_t*>(text.data()),
                 static_cast<int>(text.size()));
    }
    void drawTextCentred(const Rect& box, std::u16string_view text) override {
        RECT r = winRect(box);
        DrawTextW(dc(), reinterpret_cast<const wchar_t*>(text.data()),
                  static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

private:
    struct Pushed {
        FontHandle font;
        HGDIOBJ previous;
    };
    HDC dc() const { return paint_.hdc; }

    HWND window_;
    PAINTSTRUCT paint_;
    std::vector<Pushed> fonts_;
};

class Win32Windows final : public Windows {
public:
    base::Status registerClass(std::string_view className, WindowHandler& handler) override {
        const auto name = win32text::wideString(className);
        if (!name) return base::Error("class name holds a NUL character");
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = 0;
        wc.lpfnWndProc = windowProcedure;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name->c_str();
        const ATOM atom = RegisterClassExW(&wc);
        if (atom == 0) {
            // A refused registration leaves the class that exists, and its handler, as they are.
            return base::Error(win32text::errorText(GetLastError()));
        }
        // Registration sends no message: the handler is in place before the first window.
        std::lock_guard guard(handlersLock);
        registeredHandlers.emplace_back(atom, &handler);
        return {};
    }

    WindowHandle createWindow(std::uint32_t extendedStyle, std::string_view className,
                              std::string_view title, std::uint32_t style, std::int32_t x,
                              std::int32_t y, std::int32_t width, std::int32_t height) override {
        const auto name = win32text::wideString(className);
        const auto caption = win32text::wideString(title);
        if (!name || !caption) return 0;
        const HWND window =
            CreateWindowExW(extendedStyle, name->c_str(), caption->c_str(), style, x, y, width,
                            height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        return reinterpret_cast<WindowHandle>(window);
    }

    bool setLayeredAttributes(WindowHandle window, Rgb colourKey, std::uint8_t alpha,
                              std::uint32_t flags) override {
        return SetLayeredWindowAttributes(hwnd(window), colorRef(colourKey), alpha, flags) != 0;
    }

    std::optional<LayeredAttributes> layeredAttributes(WindowHandle window) override {
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(hwnd(window), &key, &alpha, &flags) == 0) {
            return std::nullopt;
        }
        return LayeredAttributes{Rgb{GetRValue(key), GetGValue(key), GetBValue(key)}, alpha, flags};
    }

    void show(WindowHandle window, std::int32_t command) override {
        ShowWindow(hwnd(window), command);
    }
    void update(WindowHandle window) override { UpdateWindow(hwnd(window)); }
    void invalidate(WindowHandle window) override { InvalidateRect(hwnd(window), nullptr, TRUE); }
    void setForeground(WindowHandle window) override { SetForegroundWindow(hwnd(window)); }
    WindowHandle foregroundWindow() override {
        return reinterpret_cast<WindowHandle>(GetForegroundWindow());
    }
    std::optional<std::uint32_t> windowIntegrity(WindowHandle window) override {
        DWORD processId = 0;
        if (GetWindowThreadProcessId(hwnd(window), &processId) == 0 || processId == 0) {
            return std::nullopt;
        }
        const KernelHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (!process) return std::nullopt;
        return processIntegrity(process.get());
    }
    std::optional<std::uint32_t> ownIntegrity() override {
        return processIntegrity(GetCurrentProcess());
    }
    void raiseTopmost(WindowHandle window) override {
        SetWindowPos(hwnd(window), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    void setCapture(WindowHandle window) override { SetCapture(hwnd(window)); }
    void releaseCapture() override { ReleaseCapture(); }
    void destroy(WindowHandle window) override { DestroyWindow(hwnd(window)); }
    std::intptr_t defaultProcedure(WindowHandle window, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t lParam) override {
        return DefWindowProcW(hwnd(window), message, static_cast<WPARAM>(wParam),
                              static_cast<LPARAM>(lParam));
    }
    std::unique_ptr<Canvas> beginPaint(WindowHandle window) override {
        PAINTSTRUCT paint{};
        if (BeginPaint(hwnd(window), &paint) == nullptr) return nullptr;
        return std::make_unique<PaintCanvas>(hwnd(window), paint);
    }
};

}  // namespace

std::unique_ptr<Windows> makeWindows() { return std::make_unique<Win32Windows>(); }

}  // namespace platform::win32
