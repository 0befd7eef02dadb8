// A small window with a multi-line edit box that takes Tab as a character (no dialog
// navigation). The box's text is written as UTF-8 to the file named by the first argument
// whenever it changes and when the window is closed; exit code 0 when the last write worked,
// 1 when not, 2 on a bad command line.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HWND edit = nullptr;
const wchar_t* outputPath = nullptr;
bool written = false;

void saveText() {
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    // The edit control keeps line breaks as CR LF; the file holds them as typed (LF).
    std::wstring plain;
    for (const wchar_t c : text) {
        if (c != L'\r') plain += c;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, plain.data(), static_cast<int>(plain.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, plain.data(), static_cast<int>(plain.size()), utf8.data(),
                        bytes, nullptr, nullptr);
    written = false;
    if (FILE* f = _wfopen(outputPath, L"wb")) {
        written = std::fwrite(utf8.data(), 1, utf8.size(), f) == utf8.size();
        written = std::fclose(f) == 0 && written;
    }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            edit = CreateWindowExW(
                WS_EX_CLIENTEDGE, L"EDIT", L"",
                WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | ES_AUTOVSCROLL,
                0, 0, 400, 200, window, nullptr, nullptr, nullptr);
            return 0;
        case WM_SETFOCUS: SetFocus(edit); return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) saveText();
            return 0;
        case WM_CLOSE:
            saveText();
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    outputPath = argv[1];
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTypingProbe";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&wc)) return 1;
    // At a fixed place, so that a scenario knows where to click into it.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Quor Vantile typing probe",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100,
                                  420, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    SetForegroundWindow(window);
    // The empty file says the window is up: the scenario waits for it before it clicks.
    saveText();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab goes into the edit box as a character: no IsDialogMessage, so no focus moves.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return written ? 0 : 1;
}
