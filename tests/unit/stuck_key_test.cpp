// Never a stuck key: random macros of presses, releases, clicks, chords and text, played through
// the API on the simulated desktop and stopped at random moments, in all the ways a user stops
// them (the stop endpoint, F8, the last editor tab closing), sometimes from inside the input
// stream and sometimes from another thread racing it. After every run the desktop holds no key
// and no button down and the agent is free again.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "running_agent.h"

namespace {

using namespace std::chrono_literals;
using timeline::Event;

#ifdef _WIN32
// Under Wine every run's task thread costs tens of milliseconds to start and end; the Windows
// build plays a tenth of the runs, the Linux build all of them.
constexpr int kRuns = 1000;
#else
constexpr int kRuns = 10000;
#endif
constexpr std::uint64_t kSeed = 0x5eed'2024'0609ULL;
const std::string kTab = "tab-0000000001";

enum class StopKind { Endpoint, F8, LastTabClosing };
enum class StopTiming {
    InsideTheInput,     // from the playback's own input, when the k-th record goes out
    FromAnotherThread,  // a request task told when the k-th record went out
    RacingTheStart,     // a request task started together with the play request
};

// Sees every record our playback injects, as another program's low-level hook would.
class InputWatch final : public platform::HookHandler {
public:
    std::atomic<long> seen{0};
    std::atomic<long> target{-1};
    std::function<void()> reached;

    void onInput(const platform::Seen&) noexcept override { count(); }

private:
    void count() {
        if (++seen == target.load() && reached) reached();
    }
};

// One request task that fires stops when told to.
class Stopper {
public:
    explicit Stopper(std::function<void()> fire) : fire_(std::move(fire)) {
        thread_ = std::thread([this] {
            std::unique_lock guard(lock_);
            for (;;) {
                wake_.wait(guard, [&] { return pending_ > 0 || ending_; });
                if (ending_) return;
                --pending_;
                firing_ = true;
                guard.unlock();
                fire_();
                guard.lock();
                firing_ = false;
                wake_.notify_all();
            }
        });
    }
    ~Stopper() {
        {
            std::lock_guard guard(lock_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void request() {
        std::lock_guard guard(lock_);
        ++pending_;
        wake_.notify_all();
    }
    // Waits until every requested stop has been fired.
    bool idle() {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, 10s, [&] { return pending_ == 0 && !firing_; });
    }

private:
    std::function<void()> fire_;
    std::mutex lock_;
    std::condition_variable wake_;
    int pending_ = 0;
    bool firing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

// A random macro and how many records one pass sends at least.
struct Macro {
    timeline::Timeline events;
    long recordsPerPass = 0;
};

Macro randomMacro(std::mt19937_64& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const std::int64_t kKeys[] = {16, 17, 18, 65, 66, 9};
    static const char* kButtons[] = {"left", "right", "middle"};
    static const char* kTexts[] = {"a", "한\t", "x\ny", "😀"};
    static const long kTextRecords[] = {2, 4, 6, 4};
    Macro m;
    const int length = 1 + pick(10);
    for (int i = 0; i < length; ++i) {
        Event e;
        e.delayMs = pick(40) == 0 ? 1 : 0;
        e.x = pick(1920);
        e.y = pick(1080);
        switch (pick(8)) {
            case 0:
            case 1:
                e.type = "key_down";
                e.key = kKeys[pick(6)];
                m.recordsPerPass += 1;
                break;
            case 2:
                e.type = "key_up";
                e.key = kKeys[pick(6)];
                m.recordsPerPass += 1;
                break;
            case 3:
                e.type = "mouse_down";
                e.button = kButtons[pick(3)];
                m.recordsPerPass += 1;
                break;
            case 4:
                e.type = "mouse_up";
                e.button = kButtons[pick(3)];
                m.recordsPerPass += 1;
                break;
            case 5:
                e.type = "click";
                e.button = kButtons[pick(3)];
                m.recordsPerPass += 2;
                break;
            case 6: {
                e.type = "hotkey";
                const int n = 1 + pick(3);
                for (int k = 0; k < n; ++k) e.keys.push_back(kKeys[k + pick(3)]);
                std::sort(e.keys.begin(), e.keys.end());
                e.keys.erase(std::unique(e.keys.begin(), e.keys.end()), e.keys.end());
                m.recordsPerPass += 2 * static_cast<long>(e.keys.size());
                break;
            }
            default: {
                const int t = pick(4);
                e.type = "text";
                e.text = kTexts[t];
                m.recordsPerPass += kTextRecords[t];
                break;
            }
        }
        m.events.push_back(std::move(e));
    }
    return m;
}

std::string playBody(std::int64_t repeat, double speed, bool continuous) {
    char body[128];
    std::snprintf(body, sizeof body, R"({"repeat":%lld,"speed":%g,"countdown":0,"continuous":%s})",
                  static_cast<long long>(repeat), speed, continuous ? "true" : "false");
    return body;
}

TEST(NeverAStuckKey, RandomMacrosStoppedAtRandomMomentsLeaveNothingHeldAndTheAgentFree) {
    testing_support::RunningAgent run;
    auto& tracker = run.agent->tabs();
    auto* input = run.fake.input;
    InputWatch watch;
    ASSERT_TRUE(run.fake.hooks->installKeyboardHook(watch).ok());
    ASSERT_TRUE(run.fake.hooks->installMouseHook(watch).ok());

    StopKind kind = StopKind::Endpoint;
    const auto stop = [&] {
        switch (kind) {
            case StopKind::Endpoint: (void)run.call("/api/stop"); break;
            case StopKind::F8: run.pressHotkey(input::kHotkeyStop); break;
            case StopKind::LastTabClosing:
                (void)run.call("/api/session/close", R"({"id":")" + kTab + R"("})");
                break;
        }
    };
    Stopper stopper(stop);

    std::mt19937_64 random(kSeed);
    int stoppedMidRun = 0;
    int failedActions = 0;
    int continuousRuns = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Macro macro = randomMacro(random);
        const bool continuous = random() % 7 == 0;
        const std::int64_t repeat = 1 + static_cast<std::int64_t>(random() % 3);
        static const double kSpeeds[] = {0.5, 1, 2, 10};
        const double speed = kSpeeds[random() % 4];
        kind = static_cast<StopKind>(random() % 3);
        const auto timing = static_cast<StopTiming>(random() % 3);
        // A continuous run pauses 30 ms between passes: most stops land in its first pass, a few
        // in the gap or the second, which keeps the whole test short.
        const long passes = continuous ? 1 : repeat;
        const long target = 1 + static_cast<long>(random() % (macro.recordsPerPass * passes + 2));
        // Now and then the system refuses our presses of one key: that run ends on a failure.
        const bool refuse = random() % 20 == 0;
        if (refuse) {
            input->refuseSendInput(
                [](const platform::Action& r) { return r == platform::keyAction(17, false); });
        }
        continuousRuns += continuous ? 1 : 0;

        ASSERT_TRUE(tracker.open(kTab, tracker.now()).ok());
        run.setEvents(macro.events);
        watch.seen = 0;
        watch.target = timing == StopTiming::RacingTheStart ? -1 : target;
        if (timing == StopTiming::InsideTheInput) {
            watch.reached = stop;
        } else {
            watch.reached = [&] { stopper.request(); };
        }
        if (timing == StopTiming::RacingTheStart) stopper.request();

        const auto started = run.call("/api/play", playBody(repeat, speed, continuous));
        ASSERT_EQ(started.status, 200) << "run " << i << ": " << started.body;
        // A stop that landed before the start does not stop the run that followed it, and a
        // continuous run only ends when stopped: one more stop for those (the tab may have
        // closed already, so through the endpoint).
        if (timing == StopTiming::RacingTheStart && continuous) {
            ASSERT_TRUE(stopper.idle());
            (void)run.call("/api/stop");
        }

        ASSERT_TRUE(run.playbacksEnded(static_cast<std::size_t>(i) + 1))
            << "run " << i << " never ended: continuous " << continuous << ", timing "
            << static_cast<int>(timing) << ", stop " << static_cast<int>(kind) << ", sent "
            << watch.seen.load() << " of a target " << target << ", mode "
            << agent::modeName(run.mode()) << ", error " << run.lastError();
        // A stop fired late lands here, not in the next run.
        ASSERT_TRUE(stopper.idle());
        run.settle();
        watch.reached = nullptr;
        ASSERT_EQ(input->pressedKeys(), std::set<std::uint16_t>{}) << "run " << i;
        ASSERT_EQ(input->pressedButtons(), std::set<std::string>{}) << "run " << i;
        ASSERT_EQ(run.mode(), agent::Mode::Idle) << "run " << i;
        ASSERT_FALSE(run.ui->stopHotkeyArmed()) << "run " << i;
        ASSERT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u) << "run " << i;

        const auto error = run.lastError();
        failedActions += error.empty() ? 0 : 1;
        if (!error.empty()) ASSERT_EQ(error, "SendInput keyboard: Access is denied.") << i;
        stoppedMidRun += watch.seen.load() < macro.recordsPerPass * passes ? 1 : 0;
        if (refuse) input->refuseSendInput(nullptr);
    }
    std::printf(
        "never a stuck key: %d runs (seed %llx), %d continuous, %d stopped before their "
        "last pass was sent, %d ended by a refused key\n",
        kRuns, static_cast<unsigned long long>(kSeed), continuousRuns, stoppedMidRun,
        failedActions);
    EXPECT_GT(stoppedMidRun, kRuns / 4);
    EXPECT_GT(failedActions, 0);
}

}  // namespace
