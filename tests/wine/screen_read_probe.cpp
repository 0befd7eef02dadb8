// The cost of one read of a screen point on the real Windows screen (under Wine in CI), measured
// as the Linux benchmark's ScreenSample does: one line of key=value pairs, exit code 0 once
// measured, 1 when a read failed.
#include <windows.h>

#include <cstdio>

#include "../../bench/screen_sample.h"
#include "platform/platform.h"

int main() {
    auto platform = platform::makeNativePlatform();
    platform.system->setProcessDpiAware();
    const auto f = bench_screen::measure(*platform.screen, 2000, GetSystemMetrics(SM_CXSCREEN),
                                         GetSystemMetrics(SM_CYSCREEN));
    std::printf(
        "sample_mean_us=%.1f sample_p50_us=%.1f sample_p99_us=%.1f sample_max_us=%.1f "
        "failures=%d\n",
        f.meanUs, f.p50Us, f.p99Us, f.maxUs, f.failures);
    return f.failures == 0 ? 0 : 1;
}
