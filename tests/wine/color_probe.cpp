// A topmost window that shows one colour over a rectangle of the screen, for the colour-wait
// scenarios under Wine (tests/x11/x11_color_wait.sh): it reads the file named by the first
// argument every few milliseconds and repaints when the "#rrggbb" there changes; "quit" there
// ends it with exit code 0. Arguments: FILE X Y WIDTH HEIGHT. Once the window shows its first
// colour, writes "ready" to FILE.ready (a Wine program's standard output may go to a console of
// its own rather than to the file the scenario gave it). Exit code 1 when the window cannot be
// made, 2 on a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const wchar_t* colorPath = nullptr;
COLORREF shown = RGB(0, 0, 0);
constexpr UINT_PTR kReadTimer = 1;

// The file's first word, or empty when it cannot be read (it is being replaced).
std::string readWord() {
    std::string word;
    if (FILE* f = _wfopen(colorPath, L"rb")) {
        char buffer[32] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        word.assign(buffer, n);
    }
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' ')) {
        word.pop_back();
    }
    return word;
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: {
            const std::string word = readWord();
            if (word == "quit") {
                DestroyWindow(window);
            } else if (word.size() == 7 && word[0] == '#') {
                const unsigned long value = std::strtoul(word.c_str() + 1, nullptr, 16);
                const COLORREF wanted =
                    RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
                if (wanted != shown) {
                    shown = wanted;
                    InvalidateRect(window, nullptr, FALSE);
                    UpdateWindow(window);
                }
            }
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HBRUSH brush = CreateSolidBrush(shown);
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    colorPath = argv[1];
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]), width = _wtoi(argv[4]),
              height = _wtoi(argv[5]);
    SetProcessDPIAware();
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvColorProbe";
    if (!RegisterClassW(&wc)) return 1;
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                        L"Quor Vantile colour probe", WS_POPUP | WS_VISIBLE, x, y, width, height,
                        nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    UpdateWindow(window);
    SetTimer(window, kReadTimer, 5, nullptr);
    const std::wstring readyPath = std::wstring(colorPath) + L".ready";
    if (FILE* f = _wfopen(readyPath.c_str(), L"wb")) {
        std::fputs("ready\n", f);
        std::fclose(f);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
