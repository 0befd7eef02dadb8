// The hook procedure's own time: how long the system's input waits for our low-level hook on
// each event. 100,000 records pass through the procedure while 64 clients read the status and
// the working macro without pause and a 2 MB workspace is saved over and over. Two shapes side
// by side: the procedure that appends under the state lock on the calling thread ("locked"),
// and the one that only stamps and enqueues for a consumer elsewhere ("queued").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "agent/agent.h"
#include "api/routes.h"
#include "agent_load.h"
#include "input/hook_thread.h"
#include "input/recorder.h"
#include "platform/platform.h"
#include "replay_timing.h"
#include "storage/storage.h"

namespace {

constexpr std::size_t kEvents = 100000;
// The events arrive at most one every 10 us: 100,000 a second, a dozen times what the fastest
// mouse sends, so that the consumer has to keep up with more than any real input. In the
// raised-priority row that spinning producer holds one of the machine's cores, so the readers
// get less done there: compare the rows' reads_answered.
constexpr std::chrono::microseconds kEventSpacing{10};
// The procedure's goal for its worst case.
constexpr double kGoalMicros = 50;
constexpr int kClients = 64;

// The procedure as it was: translate the record, take the lock of the macro, append. This is the
// body every hook call ran before the hooks moved to a thread of their own.
class LockedProcedure final : public platform::HookHandler {
public:
    explicit LockedProcedure(agent::Agent& agent) : agent_(agent) {}
    void onInput(const platform::Seen& seen) noexcept override {
        if (auto action = input::recordedAction(seen)) append(*action);
    }

private:
    void append(const timeline::Event& action) noexcept {
        agent::AgentProbe(agent_).appendRecorded(action, input::RecordClock::now());
    }
    agent::Agent& agent_;
};

// A workspace of about 2 MB: a full macro of typed texts.
timeline::Timeline twoMegabyteWorkspace() {
    timeline::Timeline events(timeline::kMaxActions);
    for (auto& e : events) {
        e.type = "text";
        e.text = std::string(25, 'q');
        e.delayMs = 12345;
    }
    return events;
}

// range(0): 0 = the locked procedure, 1 = the queued one, 2 = the queued one on a thread of
// raised priority (SCHED_FIFO here, as the hook thread raises its own on Windows), so that 64
// busy readers on two cores do not keep it off the processor. All in one run, under the same
// load.
void benchHookProcedureUnderLoad(benchmark::State& state) {
    const bool queued = state.range(0) != 0;
    const bool raised = state.range(0) == 2;
    auto platform = platform::makeNativePlatform();
    agent::Agent agent(platform);
    agent.setApiToken(std::string(64, 'a'));
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("qv-hookbench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
    std::filesystem::create_directories(dir);
    agent.setExePath((dir / "QuorvantileAgent.exe").string());
    const auto api = api::makeAPI(agent);

    std::atomic<bool> done{false};
    std::atomic<std::int64_t> answered{0};
    std::atomic<std::int64_t> saves{0};
    std::vector<std::thread> load;
    for (int i = 0; i < kClients; ++i) {
        const char* path = i % 2 == 0 ? "/api/status" : "/api/events";
        load.emplace_back(bench_load::readWithoutPause, std::cref(api), path, std::cref(done),
                          std::ref(answered));
    }
    const auto big = twoMegabyteWorkspace();
    const auto bigFile = (dir / "big-workspace.json").string();
    std::size_t bigBytes = 0;
    if (auto encoded = storage::encode(big)) bigBytes = encoded->size();
    load.emplace_back([&] {
        while (!done) {
            // The 2 MB save, and the agent's own save of what is being recorded.
            if (storage::save(bigFile, big)) ++saves;
            agent.persistActive();
        }
    });

    std::vector<double> micros;
    micros.reserve(kEvents);
    std::int64_t answeredDuring = 0;
    std::int64_t savesDuring = 0;
    for (auto _ : state) {
        micros.clear();
        const auto answeredBefore = answered.load();
        const auto savesBefore = saves.load();
        LockedProcedure locked(agent);
        input::StampingProcedure stamping(agent.hookQueue(),
                                          [] { return input::RecordClock::now(); });
        platform::HookHandler& procedure =
            queued ? static_cast<platform::HookHandler&>(stamping) : locked;
        // The queued shape's consumer: the recording's drain task, as the agent runs it.
        std::atomic<bool> draining{queued};
        std::thread drainer([&] {
            while (draining) {
                agent.drainRecordedInput();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        platform::Seen key{platform::keyAction(65, false)};
        platform::Seen mouse{platform::moveAction(100, 100), 100, 100};
        if (raised) {
            sched_param priority{};
            priority.sched_priority = 1;
            if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) != 0) {
                state.SkipWithError("SCHED_FIFO refused");
                break;
            }
        }
        auto next = bench_timing::Clock::now();
        for (std::size_t i = 0; i < kEvents; ++i) {
            // A recording of a full macro at a time, then the next one.
            if (i % timeline::kMaxActions == 0) bench_load::beginRecording(agent);
            // A device sends at its own pace: a thread that was kept off the processor finds the
            // next event due, not a backlog of them. (The pause is spun: a sleep of 10 us on a
            // loaded machine lasts milliseconds, and the run would take many minutes.)
            next = std::max(next + kEventSpacing, bench_timing::Clock::now());
            while (bench_timing::Clock::now() < next) {
            }
            const auto before = bench_timing::Clock::now();
            if (i % 4 == 3) {
                mouse.x = static_cast<std::int32_t>(i % 1000);
                mouse.action.x = mouse.x;
                procedure.onInput(mouse);
            } else {
                key.action.release = i % 2 != 0;
                procedure.onInput(key);
            }
            micros.push_back(bench_timing::ms(bench_timing::Clock::now() - before) * 1000);
        }
        answeredDuring += answered.load() - answeredBefore;
        savesDuring += saves.load() - savesBefore;
        if (raised) {
            sched_param normal{};
            (void)pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        }
        draining = false;
        drainer.join();
        agent.drainRecordedInput();
    }
    done = true;
    for (auto& t : load) t.join();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    state.counters["proc_p50_us"] = bench_timing::percentile(micros, 0.5);
    state.counters["proc_p99_us"] = bench_timing::percentile(micros, 0.99);
    state.counters["proc_p999_us"] = bench_timing::percentile(micros, 0.999);
    state.counters["proc_max_us"] = bench_timing::percentile(micros, 1.0);
    state.counters["over_goal"] = static_cast<double>(
        std::count_if(micros.begin(), micros.end(), [](double us) { return us > kGoalMicros; }));
    // The load must have run: reads answered and 2 MB saves finished during the events.
    state.counters["reads_answered"] = static_cast<double>(answeredDuring);
    state.counters["saves_2mb"] = static_cast<double>(savesDuring);
    state.counters["save_bytes"] = static_cast<double>(bigBytes);
    state.counters["queue_high_water"] = static_cast<double>(agent.hookQueue().highWater());
    state.counters["queue_dropped"] = static_cast<double>(agent.hookQueue().dropped());
}
BENCHMARK(benchHookProcedureUnderLoad)
    ->Name("HookProcedureUnderLoad")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
