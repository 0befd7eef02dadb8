// Tells whether another program holds a global hotkey: exit 0 when F7 (or the key named by the
// first argument, a virtual-key number 1..254) could be registered, 1 when it is taken, 2 on any
// other failure, an argument that is not such a number included.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc > 2) return 2;
    UINT key = VK_F7;
    if (argc == 2) {
        // A mistyped key must not probe key 0 and report it free.
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || value < 1 || value > 254) return 2;
        key = static_cast<UINT>(value);
    }
    if (RegisterHotKey(nullptr, 1, MOD_NOREPEAT, key)) {
        // The probe must not be the one holding the key afterwards.
        return UnregisterHotKey(nullptr, 1) ? 0 : 2;
    }
    return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? 1 : 2;
}
