#include "platform/win32/win32_hotkeys.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

class Win32Hotkeys final : public Hotkeys {
public:
    base::Status registerHotKey(std::int32_t id, std::uint32_t modifiers,
                                std::uint32_t virtualKey) override {
        if (!RegisterHotKey(nullptr, id, modifiers, virtualKey)) {
            return base::Error(win32text::errorText(GetLastError()));
        }
        return {};
    }

    bool unregisterHotKey(std::int32_t id) override {
        return UnregisterHotKey(nullptr, id) != FALSE;
    }
};

}  // namespace

std::unique_ptr<Hotkeys> makeHotkeys() { return std::make_unique<Win32Hotkeys>(); }

}  // namespace platform::win32
