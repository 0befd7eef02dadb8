// The playback engine and the recorder: replay timing on the real clock, engine throughput
// without pauses, and the recorder's append under the state lock, alone and while 64 clients
// read the status and the working macro.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "agent/agent.h"
#include "agent/recording.h"
#include "api/routes.h"
#include "input/player.h"
#include "platform/platform.h"
#include "platform/sim/sim_input.h"
#include "replay_timing.h"

namespace {

void ReplayTiming(benchmark::State& state) {
    platform::ConditionTimers timers;
    for (auto _ : state) {
        const auto f = bench_timing::measure(timers, 1000, 7);
        state.counters["pause_err_p50_ms"] = f.p50Ms;
        state.counters["pause_err_p99_ms"] = f.p99Ms;
        state.counters["pause_err_max_ms"] = f.maxMs;
        state.counters["raw_sleep_p50_ms"] = f.rawP50Ms;
        state.counters["raw_sleep_p99_ms"] = f.rawP99Ms;
        state.counters["drift_ms"] = f.driftMs;
        state.counters["naive_drift_ms"] = f.naiveDriftMs;
    }
}
BENCHMARK(ReplayTiming)->Iterations(1)->Unit(benchmark::kSecond);

void EngineThroughput(benchmark::State& state) {
    timeline::Timeline events;
    for (int i = 0; i < 1000; ++i) {
        timeline::Event e;
        switch (i % 4) {
            case 0:
                e.Type = "key_down";
                e.Key = 65;
                break;
            case 1:
                e.Type = "key_up";
                e.Key = 65;
                break;
            case 2:
                e.Type = "move";
                e.X = i;
                e.Y = 5;
                break;
            default:
                e.Type = "mouse_down";
                e.Button = "left";
                break;
        }
        events.push_back(e);
    }
    platform::ConditionTimers timers;
    for (auto _ : state) {
        state.PauseTiming();
        platform::sim::SimInput input;
        auto timer = timers.makePauseTimer();
        input::Pacer pacer(*timer);
        state.ResumeTiming();
        benchmark::DoNotOptimize(input::playRun(input, *timer, {1, 0, false, 1.0}, events, pacer));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(EngineThroughput)->Unit(benchmark::kMicrosecond);

// Appends of one recording, measured one by one through the hook's handler: the first
// `grow` actions appended, then `atCap` more arriving at the 20,000 cap. `clients` threads
// meanwhile ask for /api/status and /api/events without pause.
void RecorderAppend(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    auto platform = platform::makeNativePlatform();
    agent::Agent agent(platform);
    agent.state.apiToken = std::string(64, 'a');
    agent::RecordingHooks hooks(agent, *platform.hooks);
    const auto api = api::makeAPI(agent);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < clients; ++i) {
        readers.emplace_back([&, i] {
            http::Request request;
            request.method = "GET";
            request.path = i % 2 == 0 ? "/api/status" : "/api/events";
            request.host = "127.0.0.1:8765";
            request.headers.add("Host", request.host);
            while (!done) {
                http::Response response;
                api(request, response);
            }
        });
    }
    std::vector<double> growing, atCap;
    for (auto _ : state) {
        {
            std::lock_guard guard(agent.state.stateLock);
            agent.state.mode = agent::Mode::Recording;
            agent.state.events.clear();
            agent.state.events.reserve(timeline::kMaxActions);
            input::startRecordingClock(agent.state.recordingClock, input::RecordClock::now());
            ++agent.state.recordingSerial;
        }
        platform::KeyboardHookRecord record{0x0100, 65};
        for (std::size_t i = 0; i < timeline::kMaxActions + 2000; ++i) {
            record.message = i % 2 == 0 ? 0x0100 : 0x0101;
            const auto before = bench_timing::Clock::now();
            hooks.handler().onKeyboard(record);
            const double us = bench_timing::ms(bench_timing::Clock::now() - before) * 1000;
            (i < timeline::kMaxActions ? growing : atCap).push_back(us);
        }
    }
    done = true;
    for (auto& t : readers) t.join();
    state.counters["append_p50_us"] = bench_timing::percentile(growing, 0.5);
    state.counters["append_p99_us"] = bench_timing::percentile(growing, 0.99);
    state.counters["append_max_us"] = bench_timing::percentile(growing, 1.0);
    state.counters["at_cap_p99_us"] = bench_timing::percentile(atCap, 0.99);
    state.counters["at_cap_max_us"] = bench_timing::percentile(atCap, 1.0);
}
BENCHMARK(RecorderAppend)->Arg(0)->Arg(64)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
