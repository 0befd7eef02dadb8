// Replay timing on the real Windows timers (under Wine in CI): the figures of the Linux
// benchmark's ReplayTiming, printed as one line of key=value pairs. Exit code 0 once measured.
#include <cstdio>

#include "../../bench/replay_timing.h"
#include "platform/platform.h"

int main() {
    auto platform = platform::makeNativePlatform();
    const auto f = bench_timing::measure(*platform.timers, 1000, 7);
    std::printf(
        "pause_err_p50_ms=%.3f pause_err_p99_ms=%.3f pause_err_max_ms=%.3f raw_sleep_p50_ms=%.3f "
        "raw_sleep_p99_ms=%.3f drift_ms=%.3f naive_drift_ms=%.3f\n",
        f.p50Ms, f.p99Ms, f.maxMs, f.rawP50Ms, f.rawP99Ms, f.driftMs, f.naiveDriftMs);
    return 0;
}
