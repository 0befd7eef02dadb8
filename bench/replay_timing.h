#pragma once

// How closely a replay keeps to its pauses: a macro of `count` moves with pauses of 1 to 20 ms
// played by the engine on a timer backend, against the requested pauses; the same machine's raw
// sleep_for error, measured alongside; and the drift at the end of the run, next to that of
// sleeping each pause in turn. Shared by the Linux benchmark and the Windows probe.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "input/player.h"
#include "platform/input.h"
#include "platform/timers.h"

namespace bench_timing {

using Clock = std::chrono::steady_clock;

// An input that sends nothing and notes when each call began and ended.
class TimedInput final : public platform::Input {
public:
    std::vector<Clock::time_point> began;
    std::vector<Clock::time_point> ended;

    base::Status send(const platform::Action&) override { return note(); }
    platform::ScreenRect virtualScreen() override { return {}; }

private:
    base::Status note() {
        began.push_back(Clock::now());
        // A little work, as a real SendInput does: the sending time the plan must keep.
        volatile std::uint64_t spin = 0;
        for (int i = 0; i < 2000; ++i) spin = spin + static_cast<std::uint64_t>(i);
        ended.push_back(Clock::now());
        return {};
    }
};

struct Figures {
    double p50Ms = 0;  // pause error of the engine: actual minus requested
    double p99Ms = 0;
    double maxMs = 0;
    double rawP50Ms = 0;  // sleep_for(requested) error, same machine, same run
    double rawP99Ms = 0;
    double driftMs = 0;       // engine: actual end minus planned end
    double naiveDriftMs = 0;  // sleeping each pause in turn
};

inline double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline Figures measure(platform::Timers& timers, int count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    timeline::Timeline events;
    for (int i = 0; i < count; ++i) {
        timeline::Event e;
        e.type = "move";
        e.x = i % 1000;
        e.delayMs = 1 + static_cast<std::int64_t>(random() % 20);
        events.push_back(e);
    }
    Figures f;

    // The engine.
    {
        TimedInput input;
        auto timer = timers.makePauseTimer();
        input::Pacer pacer(*timer);
        const auto start = Clock::now();
        (void)input::playRun(input, *timer, {1, 0, false, 1.0}, events, pacer);
        std::vector<double> errors;
        auto previousEnd = start;
        Clock::duration sending{};
        std::int64_t paused = 0;
        for (int i = 0; i < count; ++i) {
            errors.push_back(ms(input.began[i] - previousEnd) -
                             static_cast<double>(events[i].delayMs));
            sending += input.ended[i] - input.began[i];
            paused += events[i].delayMs;
            previousEnd = input.ended[i];
        }
        f.p50Ms = percentile(errors, 0.5);
        f.p99Ms = percentile(errors, 0.99);
        f.maxMs = percentile(errors, 1.0);
        const auto planned = start + std::chrono::milliseconds(paused) + sending;
        f.driftMs = ms(input.ended.back() - planned);
    }
    // The raw floor, and the common practice of sleeping each pause in turn.
    {
        TimedInput input;
        std::vector<double> errors;
        const auto start = Clock::now();
        Clock::duration sending{};
        std::int64_t paused = 0;
        for (const auto& e : events) {
            const auto before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(e.delayMs));
            errors.push_back(ms(Clock::now() - before) - static_cast<double>(e.delayMs));
            (void)input.send(platform::moveAction(0, 0));
            sending += input.ended.back() - input.began.back();
            paused += e.delayMs;
        }
        f.rawP50Ms = percentile(errors, 0.5);
        f.rawP99Ms = percentile(errors, 0.99);
        f.naiveDriftMs =
            ms(input.ended.back() - (start + std::chrono::milliseconds(paused) + sending));
    }
    return f;
}

}  // namespace bench_timing
