// The playback engine and the recorder: replay timing on the real clock, engine throughput
// without pauses, and the recorder's append under the state lock, alone and while 64 clients
// read the status and the working macro, directly and through the agent's own HTTP server.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "agent/agent.h"
#include "agent/recording.h"
#include "input/hook_thread.h"
#include "api/routes.h"
#include "agent_load.h"
#include "http/server.h"
#include "input/player.h"
#include "platform/platform.h"
#include "platform/sim/sim_input.h"
#include "replay_timing.h"

namespace {

void benchReplayTiming(benchmark::State& state) {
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
BENCHMARK(benchReplayTiming)->Name("ReplayTiming")->Iterations(1)->Unit(benchmark::kSecond);

void benchEngineThroughput(benchmark::State& state) {
    timeline::Timeline events;
    for (int i = 0; i < 1000; ++i) {
        timeline::Event e;
        switch (i % 4) {
            case 0:
                e.type = "key_down";
                e.key = 65;
                break;
            case 1:
                e.type = "key_up";
                e.key = 65;
                break;
            case 2:
                e.type = "move";
                e.x = i;
                e.y = 5;
                break;
            default:
                e.type = "mouse_down";
                e.button = "left";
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
BENCHMARK(benchEngineThroughput)->Name("EngineThroughput")->Unit(benchmark::kMicrosecond);

// One client of the agent's own HTTP server: a kept-alive connection that asks for `path` again
// as soon as the answer is in, until `done`.
void hammerOverHttp(unsigned short port, const char* path, const std::atomic<bool>& done,
                    std::atomic<std::int64_t>& answered) {
    namespace beast = boost::beast;
    namespace bhttp = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    boost::system::error_code ec;
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return;
    bhttp::request<bhttp::empty_body> request{bhttp::verb::get, path, 11};
    request.set(bhttp::field::host, "127.0.0.1:8765");
    request.keep_alive(true);
    beast::flat_buffer buffer;
    while (!done) {
        bhttp::write(stream, request, ec);
        if (ec) return;
        bhttp::response_parser<bhttp::string_body> reply;
        reply.body_limit(std::uint64_t{64} << 20);
        bhttp::read(stream, buffer, reply, ec);
        if (ec || reply.get().result_int() != 200) return;
        ++answered;
    }
}

// Appends of one recording under the state lock, measured one by one as the recording's drain
// task makes them from what the hook procedure queued: the first
// 20,000 actions appended, then 2,000 more arriving at the cap. `clients` meanwhile ask for
// /api/status and /api/events without pause: either threads calling the API directly, all at
// once (the harshest case: 64 readers of the shared lock), or connections to the agent's own
// HTTP server, which is how they reach it (the server answers these reads on its one I/O
// thread, so at most one of them holds the lock at a time).
void benchRecorderAppend(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const bool overHttp = state.range(1) != 0;
    auto platform = platform::makeNativePlatform();
    agent::Agent agent(platform);
    agent.setApiToken(std::string(64, 'a'));
    input::StampingProcedure procedure(agent.hookQueue(), [] { return input::RecordClock::now(); });
    const auto api = api::makeAPI(agent);
    std::optional<http::Server> server;
    std::thread serving;
    if (overHttp) {
        http::ServerOptions options;
        options.port = 0;
        server.emplace(
            options, [&api](const http::Request& q, http::Response& r) { api(q, r); },
            [&api](const http::Request& q) { return api.mayBlock(q); });
        if (auto listening = server->listen(); !listening) {
            state.SkipWithError(listening.error().text().c_str());
            return;
        }
        serving = std::thread([&] { server->serve(); });
    }
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> answered{0};  // reads answered while the appends ran
    std::vector<std::thread> readers;
    for (int i = 0; i < clients; ++i) {
        const char* path = i % 2 == 0 ? "/api/status" : "/api/events";
        if (overHttp) {
            readers.emplace_back(hammerOverHttp, server->port(), path, std::cref(done),
                                 std::ref(answered));
            continue;
        }
        readers.emplace_back(bench_load::readWithoutPause, std::cref(api), path, std::cref(done),
                             std::ref(answered));
    }
    std::vector<double> growing, atCap;
    std::int64_t answeredBefore = 0;
    std::int64_t answeredDuring = 0;
    for (auto _ : state) {
        answeredBefore = answered.load();
        bench_load::beginRecording(agent);
        platform::Seen seen{platform::keyAction(65, false)};
        for (std::size_t i = 0; i < timeline::kMaxActions + 2000; ++i) {
            seen.action.release = i % 2 != 0;
            procedure.onInput(seen);
            const auto before = bench_timing::Clock::now();
            agent.drainRecordedInput();
            const double us = bench_timing::ms(bench_timing::Clock::now() - before) * 1000;
            (i < timeline::kMaxActions ? growing : atCap).push_back(us);
        }
        answeredDuring += answered.load() - answeredBefore;
    }
    done = true;
    for (auto& t : readers) t.join();
    if (server) {
        server->shutdown(std::chrono::milliseconds(1000));
        serving.join();
    }
    state.counters["append_p50_us"] = bench_timing::percentile(growing, 0.5);
    state.counters["append_p99_us"] = bench_timing::percentile(growing, 0.99);
    state.counters["append_max_us"] = bench_timing::percentile(growing, 1.0);
    state.counters["at_cap_p99_us"] = bench_timing::percentile(atCap, 0.99);
    state.counters["at_cap_max_us"] = bench_timing::percentile(atCap, 1.0);
    // Readers that got nothing answered would make the loaded figures those of an idle agent.
    state.counters["reads_answered"] = static_cast<double>(answeredDuring);
}
BENCHMARK(benchRecorderAppend)
    ->Name("RecorderAppend")
    ->Args({0, 0})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
