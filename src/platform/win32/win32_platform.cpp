#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "base/utf.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n != 0 && buffer != nullptr) {
        text = base::utf16ToUtf8(std::u16string_view(reinterpret_cast<char16_t*>(buffer), n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
            text.pop_back();
        }
    }
    if (buffer != nullptr) LocalFree(buffer);
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

std::wstring toWide(std::string_view text) {
    const auto u16 = base::utf8ToUtf16(text);
    return std::wstring(u16.begin(), u16.end());
}

std::string fromWide(const wchar_t* text, std::size_t length) {
    return base::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

class Win32System final : public System {
public:
    base::Status randomBytes(std::span<std::uint8_t> out) override {
        const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                                BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            return base::Error("BCryptGenRandom: status " + std::to_string(status));
        }
        return {};
    }

    Sha256Digest sha256(std::string_view data) override {
        Sha256Digest digest{};
        BCRYPT_ALG_HANDLE algorithm = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM,
                                                        nullptr, 0))) {
            return digest;
        }
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                           static_cast<ULONG>(data.size()), 0);
            BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
            BCryptDestroyHash(hash);
        }
        BCryptCloseAlgorithmProvider(algorithm, 0);
        return digest;
    }

    base::Result<std::string> ownExePath() override {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buffer.data(),
                                               static_cast<DWORD>(buffer.size()));
            if (n == 0) return base::Error("GetModuleFileNameW: " + systemMessage(GetLastError()));
            if (n < buffer.size()) return fromWide(buffer.data(), n);
            buffer.resize(buffer.size() * 2);
        }
    }

    std::optional<std::string> environment(std::string_view name) override {
        const std::wstring wideName = toWide(name);
        const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (needed == 0) return std::nullopt;
        std::vector<wchar_t> buffer(needed);
        const DWORD n = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), needed);
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return fromWide(buffer.data(), n);
    }
};

class Win32MessageQueue final : public MessageQueue {
public:
    std::uint32_t currentThreadId() override { return GetCurrentThreadId(); }

    void createQueue() override {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }

    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override {
        return PostThreadMessageW(threadId, message, wParam, lParam) != FALSE;
    }

    bool getMessage(Message& out) override {
        MSG msg;
        const BOOL result = GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1) return false;
        out = Message{reinterpret_cast<std::uintptr_t>(msg.hwnd), msg.message, msg.wParam,
                      msg.lParam};
        return true;
    }

    void dispatchMessage(const Message& message) override {
        MSG msg{};
        msg.hwnd = reinterpret_cast<HWND>(message.window);
        msg.message = message.message;
        msg.wParam = message.wParam;
        msg.lParam = message.lParam;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
};

}  // namespace

Platform makeNativePlatform() {
    Platform p;
    p.system = std::make_unique<Win32System>();
    p.messages = std::make_unique<Win32MessageQueue>();
    return p;
}

}  // namespace platform
