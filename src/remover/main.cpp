// Entry point of QuorvantileRemove: no arguments are read; the whole run is remover::run.
#include <windows.h>

#include "platform/platform.h"
#include "remover/remover.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::Platform platform = platform::makeNativePlatform();
    remover::run(platform);
    return 0;
}
