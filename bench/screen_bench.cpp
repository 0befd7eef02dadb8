// One read of a screen point, as a colour wait samples it: on the simulated desktop, and on the
// X display named by DISPLAY when there is one (Xvfb in CI; XGetImage of one pixel, a round
// trip to the server). The Windows figure comes from tests/wine/screen_read_probe.cpp.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/sim/sim_screen.h"
#include "platform/x11/x11_screen.h"
#include "screen_sample.h"

namespace {

void report(benchmark::State& state, const bench_screen::Figures& f) {
    state.counters["sample_mean_us"] = f.meanUs;
    state.counters["sample_p50_us"] = f.p50Us;
    state.counters["sample_p99_us"] = f.p99Us;
    state.counters["sample_max_us"] = f.maxUs;
    state.counters["failures"] = f.failures;
}

void benchSimScreenSample(benchmark::State& state) {
    platform::sim::SimScreen screen;
    for (int i = 0; i < 8; ++i) {
        screen.paint({i * 100, i * 50, 300, 200}, {static_cast<std::uint8_t>(i * 30), 0, 0});
    }
    for (auto _ : state) report(state, bench_screen::measure(screen, 10000, 1920, 1080));
}
BENCHMARK(benchSimScreenSample)->Iterations(1)->Unit(benchmark::kMillisecond);

void benchX11ScreenSample(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X display (DISPLAY)");
        return;
    }
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    platform::x11::X11Screen screen(display);
    for (auto _ : state) report(state, bench_screen::measure(screen, 5000, width, height));
}
BENCHMARK(benchX11ScreenSample)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
