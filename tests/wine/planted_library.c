// A stand-in for a system library, planted beside a program by the Wine scenarios: it exports
// the real library's names (all bound to one function that fails), and when a process loads it
// it leaves a mark, a file named after itself with ".loaded" added, holding the loading
// program's path. A mark means the program took this file instead of the system's library.
#include <windows.h>

__declspec(dllexport) DWORD WINAPI plantedStub(void) { return ERROR_NOT_SUPPORTED; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t mark[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(instance, mark, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcatW(mark, L".loaded");
    wchar_t program[MAX_PATH];
    const DWORD programLength = GetModuleFileNameW(NULL, program, MAX_PATH);
    const HANDLE file = CreateFileW(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    char line[MAX_PATH * 3 + 2];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, program, (int)programLength, line,
                                    (int)sizeof line - 2, NULL, NULL);
    if (bytes < 0) bytes = 0;
    line[bytes++] = '\n';
    DWORD written = 0;
    WriteFile(file, line, (DWORD)bytes, &written, NULL);
    CloseHandle(file);
    return TRUE;
}
