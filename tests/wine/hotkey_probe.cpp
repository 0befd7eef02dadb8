// Tells whether another program holds a global hotkey: exit 0 when F7 (or the key named by the
// first argument, as a virtual-key number) could be registered, 1 when it is taken, 2 on any
// other failure.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const UINT key = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : VK_F7;
    if (RegisterHotKey(nullptr, 1, MOD_NOREPEAT, key)) {
        UnregisterHotKey(nullptr, 1);
        return 0;
    }
    return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? 1 : 2;
}
