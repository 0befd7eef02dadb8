#include "platform/win32/win32_screen.h"

#include <windows.h>

#include <mutex>

#include "base/unique_handle.h"
#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

void deleteDc(HDC dc) { DeleteDC(dc); }
void deleteBitmap(HBITMAP bitmap) { DeleteObject(bitmap); }
using MemoryDc = base::UniqueHandle<HDC, deleteDc>;
using Bitmap = base::UniqueHandle<HBITMAP, deleteBitmap>;

// One point of the screen copied into a 1x1 32-bit bitmap of our own. The screen DC is the
// whole virtual screen, its origin the primary monitor's corner, as the cursor's coordinates
// (the process is DPI-aware, so these are physical pixels). Under the desktop window manager a
// copy from it reads the composed image the person sees, layered windows included; CAPTUREBLT
// is left out because it makes the cursor flicker on every copy, and a colour wait copies
// dozens of times a second. GetPixel on the screen DC would read the same point, but it goes
// through the window manager's redirection each time and costs far more per call.
class Win32Screen final : public Screen {
public:
    base::Result<Color> pixel(std::int32_t x, std::int32_t y) override {
        std::lock_guard guard(lock_);
        if (auto ready = prepare(); !ready) return ready.error();
        HDC screen = GetDC(nullptr);
        if (screen == nullptr) return base::Error("GetDC failed");
        const BOOL copied = BitBlt(memory_.get(), 0, 0, 1, 1, screen, x, y, SRCCOPY);
        const DWORD error = copied ? 0 : GetLastError();
        ReleaseDC(nullptr, screen);
        if (!copied) return base::Error(win32text::errorText(error));
        GdiFlush();
        // A 32-bit DIB holds blue, green, red and an unused byte.
        const auto bgrx = *static_cast<const volatile std::uint32_t*>(bits_);
        return Color{static_cast<std::uint8_t>((bgrx >> 16) & 0xFF),
                     static_cast<std::uint8_t>((bgrx >> 8) & 0xFF),
                     static_cast<std::uint8_t>(bgrx & 0xFF)};
    }

    ~Win32Screen() override {
        if (memory_ && previous_ != nullptr) SelectObject(memory_.get(), previous_);
    }

private:
    base::Status prepare() {
        if (memory_) return {};
        MemoryDc memory(CreateCompatibleDC(nullptr));
        if (!memory) return base::Error(win32text::errorText(GetLastError()));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        Bitmap bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap || bits == nullptr) return base::Error(win32text::errorText(GetLastError()));
        previous_ = SelectObject(memory.get(), bitmap.get());
        memory_ = std::move(memory);
        bitmap_ = std::move(bitmap);
        bits_ = bits;
        return {};
    }

    std::mutex lock_;
    // Declared before the DC, so the DC goes first, with the bitmap selected out of it.
    Bitmap bitmap_;
    MemoryDc memory_;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

}  // namespace

std::unique_ptr<Screen> makeScreen() { return std::make_unique<Win32Screen>(); }

}  // namespace platform::win32
