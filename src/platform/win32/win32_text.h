#pragma once

// Text conversions and system error texts shared by the win32 files and registry backends.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/utf.h"

namespace platform::win32text {

using base::wide;

// The text for a W call; null when the text holds a NUL character.
inline const wchar_t* ptr(const base::WideText& text) {
    return reinterpret_cast<const wchar_t*>(text.pointer());
}

// The same as an owned string, or nothing for a text holding a NUL character: such a text
// names no file, key or value, and a null name would mean something else to most W calls.
inline std::optional<std::wstring> wideString(std::string_view text) {
    const base::WideText units = wide(text);
    if (!units) return std::nullopt;
    return std::wstring(ptr(units));
}

inline std::string narrow(const wchar_t* text, std::size_t length) {
    return base::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// The system's text for an error code, in English where the system has it, so that texts look
// the same on every installation. Only the final line break is cut; the full stop stays.
inline std::string errorText(DWORD code) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(kFlags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0) {
        n = FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                           nullptr);
    }
    std::string text;
    if (n != 0 && buffer != nullptr) {
        while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r')) --n;
        text = narrow(buffer, n);
    }
    if (buffer != nullptr) LocalFree(buffer);
    if (text.empty()) text = "Winapi error #" + std::to_string(code);
    return text;
}

}  // namespace platform::win32text
