// A small window that logs every key message it gets, one line each, to the file named by the
// first argument: "down" or "up", the message's virtual key, its scan code and its extended bit
// (bits 16-23 and 24 of lParam), e.g. "down vk=27 scan=4D ext=1". Each line is flushed as it is
// written. Exit code 0 when every write worked, 1 when not, 2 on a bad command line.
#include <windows.h>

#include <cstdio>

namespace {

FILE* logFile = nullptr;
bool written = true;

void logKey(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    const auto bits = static_cast<unsigned long>(lParam);
    const int n =
        std::fprintf(logFile, "%s vk=%02X scan=%02lX ext=%lu\n", up ? "up" : "down",
                     static_cast<unsigned>(wParam), (bits >> 16) & 0xFF, (bits >> 24) & 1);
    written = n > 0 && std::fflush(logFile) == 0 && written;
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            logKey(message, wParam, lParam);
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    logFile = _wfopen(argv[1], L"w");
    if (logFile == nullptr) return 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvKeyProbe";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&wc)) return 1;
    // At a fixed place, so that a scenario knows where to click into it.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Quor Vantile key probe",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100,
                                  420, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    SetForegroundWindow(window);
    // The first line says the window is up: the scenario waits for it before it clicks.
    written = std::fprintf(logFile, "ready\n") > 0 && std::fflush(logFile) == 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    written = std::fclose(logFile) == 0 && written;
    return written ? 0 : 1;
}
