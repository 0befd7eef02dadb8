#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "base/utf.h"
#include "platform/platform.h"
#include "platform/win32/win32_accounts.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_timers.h"
#include "platform/win32/win32_windows.h"

namespace platform {

namespace {

// Quotes one argument so that CommandLineToArgvW (and the C runtime) read it back unchanged.
void appendArgument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += argument[i];
    }
    line += L'"';
}

// Nothing when a word holds a NUL character: the command line would end there.
std::optional<std::wstring> commandLine(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    std::wstring line;
    const auto first = win32text::wideString(program);
    if (!first) return std::nullopt;
    appendArgument(line, *first);
    for (const auto& a : arguments) {
        const auto word = win32text::wideString(a);
        if (!word) return std::nullopt;
        appendArgument(line, *word);
    }
    return line;
}

// A program is named by its full path and handed to CreateProcessW as the application name
// too: given only a command line, CreateProcessW searches the executable's own folder and the
// current folder before the system's, and as the application name a relative path is completed
// from the current folder. Both are where a planted program would wait.
bool fullPath(const std::wstring& path) {
    const bool drive =
        path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

// Before any static object of ours is made, and so before anything of ours loads a library: the
// libraries this process loads by name (and those they load in turn) come from the system folder
// only, never from the executable's folder or the current folder, where a download can sit beside
// the installer. The call is looked up because Windows 7 has it only with KB2533623; kernel32 is
// loaded in every process, so the look-up itself loads nothing.
__attribute__((constructor(101))) void restrictLibrarySearch() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    if (const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll"); kernel32 != nullptr) {
        const auto set = reinterpret_cast<SetDirectories>(
            reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
        if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
}

void closeKernelHandle(HANDLE handle) { CloseHandle(handle); }
void closeAlgorithm(BCRYPT_ALG_HANDLE handle) { BCryptCloseAlgorithmProvider(handle, 0); }
void closeHash(BCRYPT_HASH_HANDLE handle) { BCryptDestroyHash(handle); }

using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;
using AlgorithmHandle = base::UniqueHandle<BCRYPT_ALG_HANDLE, closeAlgorithm>;
using HashHandle = base::UniqueHandle<BCRYPT_HASH_HANDLE, closeHash>;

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

    base::Result<Sha256Digest> sha256(std::string_view data) override {
        AlgorithmHandle algorithm;
        if (const NTSTATUS status =
                BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
            !BCRYPT_SUCCESS(status)) {
            return base::Error("BCryptOpenAlgorithmProvider: status " + std::to_string(status));
        }
        HashHandle hash;
        if (const NTSTATUS status =
                BCryptCreateHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0);
            !BCRYPT_SUCCESS(status)) {
            return base::Error("BCryptCreateHash: status " + std::to_string(status));
        }
        Sha256Digest digest{};
        if (const NTSTATUS status =
                BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                               static_cast<ULONG>(data.size()), 0);
            !BCRYPT_SUCCESS(status)) {
            return base::Error("BCryptHashData: status " + std::to_string(status));
        }
        if (const NTSTATUS status =
                BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
            !BCRYPT_SUCCESS(status)) {
            return base::Error("BCryptFinishHash: status " + std::to_string(status));
        }
        return digest;
    }

    base::Result<std::string> ownExePath() override {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD n =
                GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0)
                return base::Error("GetModuleFileNameW: " + win32text::errorText(GetLastError()));
            if (n < buffer.size()) return win32text::narrow(buffer.data(), n);
            buffer.resize(buffer.size() * 2);
        }
    }

    std::optional<std::string> environment(std::string_view name) override {
        const auto wideText = win32text::wideString(name);
        if (!wideText) return std::nullopt;
        const std::wstring& wideName = *wideText;
        const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (needed == 0) return std::nullopt;
        std::vector<wchar_t> buffer(needed);
        const DWORD n = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), needed);
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return win32text::narrow(buffer.data(), n);
    }

    // Per-monitor (v2) awareness: with a 100 % and a 150 % monitor side by side, plain
    // system awareness would scale one of them, and the overlay, the hook coordinates and
    // SetCursorPos would disagree there. The call is looked up at run time: systems before
    // Windows 10 1703 lack it and get the system-wide awareness instead. The application
    // manifest declares the same awareness before the first instruction runs; this call is the
    // fallback for a copy of the program that runs without it.
    void setProcessDpiAware() override {
        using SetContext = BOOL(WINAPI*)(HANDLE);
        if (const HMODULE user32 = GetModuleHandleW(L"user32.dll"); user32 != nullptr) {
            const auto set = reinterpret_cast<SetContext>(
                reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
            // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
            if (set != nullptr) {
                if (set(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-4)))) return;
                // The application manifest has set the awareness already; it cannot change.
                if (GetLastError() == ERROR_ACCESS_DENIED) return;
            }
        }
        SetProcessDPIAware();
    }

    // The name is in the session's own namespace, apart from other accounts' objects: no folder
    // is needed.
    base::Result<bool> claimSingleInstance(std::string_view name, const std::string&) override {
        // The handle is never closed: the name is ours for as long as the process lives.
        const base::WideText mutexName = win32text::wide(name);
        CreateMutexW(nullptr, FALSE, win32text::ptr(mutexName));
        return GetLastError() != ERROR_ALREADY_EXISTS;
    }

    base::Result<std::string> systemFolder() override {
        wchar_t buffer[MAX_PATH + 1];
        const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
        if (n == 0 || n > MAX_PATH) {
            return base::Error("GetSystemDirectoryW: " + win32text::errorText(GetLastError()));
        }
        return win32text::narrow(buffer, n);
    }

    base::Status startProcess(const std::string& program, const std::vector<std::string>& arguments,
                              bool hidden, const std::string& workingFolder) override {
        auto command = commandLine(program, arguments);
        const auto application = win32text::wideString(program);
        const auto folder = win32text::wideString(workingFolder);
        if (!command || !application || !folder) {
            return base::Error("start " + program + ": invalid argument");
        }
        if (!fullPath(*application)) return base::Error("start " + program + ": not a full path");
        std::wstring& line = *command;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (hidden) {
            // A GUI program (the agent) shows no window of its own either.
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
        }
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(application->c_str(), line.data(), nullptr, nullptr, FALSE,
                            hidden ? CREATE_NO_WINDOW : 0, nullptr,
                            folder->empty() ? nullptr : folder->c_str(), &startup, &info)) {
            return base::Error("start " + program + ": " + win32text::errorText(GetLastError()));
        }
        // Nobody waits for this one: its handles go at once.
        const KernelHandle thread(info.hThread);
        const KernelHandle process(info.hProcess);
        return {};
    }

    base::Result<ProcessOutput> runProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds timeout) override {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        KernelHandle readEnd, writeEnd;
        if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) {
            return base::Error("CreatePipe: " + win32text::errorText(GetLastError()));
        }
        SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        auto command = commandLine(program, arguments);
        const auto application = win32text::wideString(program);
        if (!command || !application) return base::Error("start " + program + ": invalid argument");
        if (!fullPath(*application)) return base::Error("start " + program + ": not a full path");
        std::wstring& line = *command;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd.get();
        startup.hStdError = writeEnd.get();
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(application->c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
            return base::Error("start " + program + ": " + win32text::errorText(GetLastError()));
        }
        const KernelHandle process(info.hProcess);
        const KernelHandle thread(info.hThread);
        writeEnd.reset(nullptr);

        // Helper processes may keep a copy of the pipe open, so waiting for its end could last
        // forever: wait for the process and take whatever output is there.
        ProcessOutput result;
        const auto drain = [&] {
            DWORD available = 0;
            while (PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) &&
                   available > 0) {
                char buffer[4096];
                DWORD n = 0;
                if (!ReadFile(readEnd.get(), buffer, std::min<DWORD>(available, sizeof buffer), &n,
                              nullptr) ||
                    n == 0) {
                    break;
                }
                result.output.append(buffer, n);
            }
        };
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            drain();
            const DWORD wait = WaitForSingleObject(process.get(), 20);
            if (wait != WAIT_TIMEOUT) break;
            if (std::chrono::steady_clock::now() > deadline) {
                TerminateProcess(process.get(), 1);
                return base::Error(program + ": timed out");
            }
        }
        drain();
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        result.exitCode = static_cast<int>(code);
        return result;
    }

    void messageBox(std::string_view caption, std::string_view text) override {
        const base::WideText message = win32text::wide(text);
        const base::WideText title = win32text::wide(caption);
        MessageBoxW(nullptr, win32text::ptr(message), win32text::ptr(title), MB_ICONERROR);
    }
};

class Win32MessageQueue final : public MessageQueue {
public:
    std::uint32_t currentThreadId() override { return GetCurrentThreadId(); }

    void createQueue() override {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }

    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override {
        return PostThreadMessageW(threadId, message, wParam, lParam) != FALSE;
    }

    // Only the UI thread reads and dispatches, so one record serves the whole loop; dispatching
    // the very record GetMessageW filled keeps its time and cursor point for the window
    // procedures.
    bool getMessage(Message& out) override {
        const BOOL result = GetMessageW(&current_, nullptr, 0, 0);
        if (result == 0 || result == -1) return false;
        out = Message{reinterpret_cast<std::uintptr_t>(current_.hwnd), current_.message,
                      current_.wParam, current_.lParam};
        return true;
    }

    void dispatchMessage(const Message& message) override {
        const bool sameRecord = reinterpret_cast<std::uintptr_t>(current_.hwnd) == message.window &&
                                current_.message == message.message &&
                                current_.wParam == message.wParam &&
                                current_.lParam == message.lParam;
        MSG other{};
        if (!sameRecord) {
            other.hwnd = reinterpret_cast<HWND>(message.window);
            other.message = message.message;
            other.wParam = message.wParam;
            other.lParam = message.lParam;
        }
        MSG& record = sameRecord ? current_ : other;
        TranslateMessage(&record);
        DispatchMessageW(&record);
    }

private:
    MSG current_{};
};

}  // namespace

Platform makeNativePlatform() {
    Platform p;
    p.system = std::make_unique<Win32System>();
    p.messages = std::make_unique<Win32MessageQueue>();
    p.registry = win32::makeRegistry();
    p.input = win32::makeInput();
    p.screen = win32::makeScreen();
    p.hooks = win32::makeHooks();
    p.timers = win32::makeTimers();
    p.hotkeys = win32::makeHotkeys();
    p.windows = win32::makeWindows();
    p.dialogs = win32::makeDialogs();
    p.accounts = win32::makeAccounts();
    return p;
}

Desktop chooseDesktop() { return {makeNativePlatform(), "Windows", "the Windows desktop"}; }

}  // namespace platform
