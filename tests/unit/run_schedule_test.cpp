// Starts and stops of every kind, fired at once from several tasks, against the real agent parts:
// whatever order their posts reach the UI thread in, once everything has been handled the agent
// holds exactly what its mode needs. The test keeps every post to the UI thread back and chooses
// the order in which they arrive (each task's own posts stay in their order), which is the one
// freedom the schedulers of the threads have; it walks every such order of two operations and
// thousands of seeded random ones of three and four.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agent_probe.h"
#include "input/run_hotkeys.h"
#include "running_agent.h"

namespace {

using testing_support::eventually;
using testing_support::LoopWatch;
using testing_support::RunningAgent;

enum class Op { Record, Play, Overlay, Stop, F8, LastTabClosed, DesktopLocked };
constexpr Op kOps[] = {Op::Record, Op::Play,          Op::Overlay,      Op::Stop,
                       Op::F8,     Op::LastTabClosed, Op::DesktopLocked};

const char* nameOf(Op op) {
    switch (op) {
        case Op::Record: return "record";
        case Op::Play: return "play";
        case Op::Overlay: return "overlay";
        case Op::Stop: return "stop";
        case Op::F8: return "F8";
        case Op::LastTabClosed: return "last tab closed";
        case Op::DesktopLocked: return "desktop locked";
    }
    return "?";
}

// Which operation's task posted: an operation's index, or the playback task's.
constexpr int kPlaybackSource = 1000;
thread_local int tSource = kPlaybackSource;

// How a schedule chooses at each point: from a given list of choices (then 0), or at random.
class Chooser {
public:
    explicit Chooser(std::vector<std::size_t> path) : path_(std::move(path)) {}
    explicit Chooser(unsigned seed) : random_(seed), randomly_(true) {}
    std::size_t choose(std::size_t options) {
        std::size_t pick = 0;
        if (randomly_) {
            pick = std::uniform_int_distribution<std::size_t>(0, options - 1)(random_);
        } else if (taken_.size() < path_.size()) {
            pick = std::min(path_[taken_.size()], options - 1);
        }
        taken_.push_back(pick);
        options_.push_back(options);
        return pick;
    }
    // The next list of choices in the walk of every schedule; false after the last.
    bool advance(std::vector<std::size_t>& path) const {
        path = taken_;
        while (!path.empty()) {
            const std::size_t at = path.size() - 1;
            if (path[at] + 1 < options_[at]) {
                ++path[at];
                return true;
            }
            path.pop_back();
        }
        return false;
    }
    std::string trace() const {
        std::string out;
        for (const auto pick : taken_) out += std::to_string(pick) + " ";
        return out;
    }

private:
    std::vector<std::size_t> path_;
    std::vector<std::size_t> taken_;
    std::vector<std::size_t> options_;
    std::mt19937 random_;
    bool randomly_ = false;
};

// One schedule: a fresh agent, the operations started one after another without waiting for
// each other, and the posts they make delivered to the UI thread in the order the chooser picks.
class Schedule {
public:
    Schedule() {
        // A macro whose playback lasts until it is stopped: a run ends only by a stop here.
        run_.setEvents({timeline::Event{.type = "wait", .ms = 600000}});
        EXPECT_EQ(run_.call("/api/session/open", R"({"id":"tab-schedule-000"})").status, 200);
        run_.settle();
        run_.fake.queue->delayPosts(
            [this](std::uint32_t, const platform::Message& message) { return keepBack(message); });
    }
    ~Schedule() {
        run_.fake.queue->delayPosts(nullptr);
        for (auto& task : tasks_) {
            if (task.joinable()) task.join();
        }
    }
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Runs `ops` under `chooser`; an empty text when the agent settled holding what its mode
    // needs, else what it held.
    std::string run(const std::vector<Op>& ops, Chooser& chooser) {
        std::size_t started = 0;
        for (;;) {
            std::vector<int> sources = sourcesWithPosts();
            const bool canStart = started < ops.size();
            const std::size_t options = sources.size() + (canStart ? 1 : 0);
            if (options == 0) break;
            const std::size_t pick = chooser.choose(options);
            if (canStart && pick == 0) {
                start(ops[started], static_cast<int>(started));
                ++started;
            } else {
                deliverOldest(sources[pick - (canStart ? 1 : 0)]);
            }
            if (!quiet()) return "the agent's tasks did not come to rest";
        }
        return heldAgainstMode();
    }
    // Playbacks that started: a schedule whose plays were all refused explores less than it says.
    std::size_t playbacksStarted() const { return playbacksStarted_.load(); }

private:
    struct Post {
        int source;
        platform::Message message;
    };

    bool keepBack(const platform::Message& message) {
        // The UI thread's posts to itself go on at once: it finishes the message it handles,
        // and they are queued, before it looks at anything else.
        if (run_.fake.queue->currentThreadId() == run_.loop->thread()) return false;
        if (message.message == LoopWatch::kMarker || message.message == LoopWatch::kHold ||
            message.message == platform::kWmQuit) {
            return false;
        }
        {
            std::lock_guard guard(lock_);
            if (message.message == agent::kMsgRefreshIndicator && tSource == kPlaybackSource) {
                ++playbackEnds_;
            }
            pending_.push_back(Post{tSource, message});
        }
        return true;
    }

    std::vector<int> sourcesWithPosts() {
        std::lock_guard guard(lock_);
        std::vector<int> sources;
        for (const auto& post : pending_) {
            if (std::find(sources.begin(), sources.end(), post.source) == sources.end()) {
                sources.push_back(post.source);
            }
        }
        std::sort(sources.begin(), sources.end());
        return sources;
    }

    void deliverOldest(int source) {
        platform::Message message{};
        {
            std::lock_guard guard(lock_);
            const auto it = std::find_if(pending_.begin(), pending_.end(),
                                         [&](const Post& p) { return p.source == source; });
            ASSERT_NE(it, pending_.end());
            message = it->message;
            pending_.erase(it);
        }
        ASSERT_TRUE(run_.fake.queue->deliver(run_.loop->thread(), message));
        // Handled, with whatever it posted to the UI thread itself.
        ASSERT_TRUE(run_.loop->settle() && run_.loop->settle());
    }

    void start(Op op, int index) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        finished_[index] = finished;
        tasks_.emplace_back([this, op, index, finished] {
            tSource = index;
            perform(op);
            finished->store(true);
        });
    }

    void perform(Op op) {
        switch (op) {
            case Op::Record: (void)run_.call("/api/record"); break;
            case Op::Play:
                if (run_.call("/api/play", R"({"repeat":1,"speed":1})").status == 200)
                    ++playbacksStarted_;
                break;
            case Op::Overlay: (void)run_.call("/api/overlay"); break;
            case Op::Stop: (void)run_.call("/api/stop"); break;
            case Op::F8: run_.pressHotkey(input::kHotkeyStop); break;
            case Op::LastTabClosed:
                (void)run_.call("/api/session/close", R"({"id":"tab-schedule-000"})");
                (void)run_.call("/api/session/open", R"({"id":"tab-schedule-000"})");
                break;
            case Op::DesktopLocked:
                (void)run_.fake.queue->postThreadMessage(run_.loop->thread(),
                                                         agent::kMsgDesktopLocked, 0, 0);
                break;
        }
    }

    // Every task has either finished or waits for the answer to a post still kept back, and a
    // playback that was stopped has posted its end.
    bool quiet() {
        return eventually([&] {
            std::lock_guard guard(lock_);
            for (const auto& entry : finished_) {
                if (entry.second->load()) continue;
                const int index = entry.first;
                const bool waits =
                    std::any_of(pending_.begin(), pending_.end(), [&](const Post& p) {
                        return p.source == index && p.message.message == agent::kMsgRunTask;
                    });
                if (!waits) return false;
            }
            agent::AgentProbe probe(*run_.agent);
            const bool running =
                probe.playbackActive() && run_.agent->mode() == agent::Mode::Playing;
            return playbackEnds_ + (running ? 1 : 0) == playbacksStarted_.load();
        });
    }

    std::string heldAgainstMode() {
        const auto status = run_.call("/api/status", "", "GET");
        const auto diagnostics = run_.call("/api/diagnostics", "", "GET");
        const agent::Mode mode = run_.mode();
        const bool recording = mode == agent::Mode::Recording;
        const bool overlay = mode == agent::Mode::Overlay;
        const bool running = recording || mode == agent::Mode::Playing;
        const auto flag = [](bool on) { return on ? "true" : "false"; };
        const std::string wanted = std::string("\"held\":{\"hooks\":") + flag(recording) +
                                   ",\"indicator\":" + flag(running) +
                                   ",\"overlay\":" + flag(overlay) +
                                   ",\"stopHotkey\":" + flag(running || overlay) + "}";
        const std::string modeText =
            std::string("\"mode\":\"") + std::string(agent::modeName(mode)) + "\"";
        if (status.body.find(modeText) != std::string::npos &&
            diagnostics.body.find(wanted) != std::string::npos) {
            return {};
        }
        return "mode " + std::string(agent::modeName(mode)) + ", " + diagnostics.body;
    }

    RunningAgent run_;
    std::mutex lock_;
    std::deque<Post> pending_;
    std::size_t playbackEnds_ = 0;
    std::atomic<std::size_t> playbacksStarted_{0};
    std::map<int, std::shared_ptr<std::atomic<bool>>> finished_;
    std::vector<std::thread> tasks_;
};

std::string describe(const std::vector<Op>& ops, const Chooser& chooser) {
    std::string out;
    for (const auto op : ops) out += std::string(nameOf(op)) + ", ";
    return out + "choices " + chooser.trace();
}

// The number of random schedules: QV_RANDOM_SCHEDULES when set (a longer search by hand).
int randomSchedules() {
    if (const char* text = std::getenv("QV_RANDOM_SCHEDULES")) return std::atoi(text);
    return 1500;
}

TEST(RunSchedules, EveryOrderOfTwoOperationsSettlesHoldingWhatTheModeNeeds) {
    std::size_t schedules = 0;
    std::size_t wrongCount = 0;
    std::size_t playbacks = 0;
    std::vector<std::string> failures;
    for (const auto first : kOps) {
        for (const auto second : kOps) {
            const std::vector<Op> ops{first, second};
            std::vector<std::size_t> path;
            for (;;) {
                Chooser chooser(path);
                std::string wrong;
                {
                    Schedule schedule;
                    wrong = schedule.run(ops, chooser);
                    playbacks += schedule.playbacksStarted();
                }
                ++schedules;
                if (!wrong.empty()) ++wrongCount;
                if (!wrong.empty() && failures.size() < 5) {
                    failures.push_back(describe(ops, chooser) + ": " + wrong);
                }
                if (!chooser.advance(path)) break;
            }
        }
    }
    std::printf("explored %zu schedules of two operations (%zu playbacks started), %zu wrong\n",
                schedules, playbacks, wrongCount);
    EXPECT_GT(playbacks, 0u);
    EXPECT_EQ(wrongCount, 0u) << "e.g.\n" << (failures.empty() ? "" : failures.front());
}

TEST(RunSchedules, RandomOrdersOfThreeAndFourOperationsSettleHoldingWhatTheModeNeeds) {
    const int count = randomSchedules();
    std::size_t wrongCount = 0;
    std::vector<std::string> failures;
    for (int seed = 1; seed <= count; ++seed) {
        std::mt19937 pick(static_cast<unsigned>(seed));
        std::vector<Op> ops(3 + seed % 2);
        for (auto& op : ops) op = kOps[pick() % std::size(kOps)];
        Chooser chooser(static_cast<unsigned>(seed));
        std::string wrong;
        {
            Schedule schedule;
            wrong = schedule.run(ops, chooser);
        }
        if (!wrong.empty()) ++wrongCount;
        if (!wrong.empty() && failures.size() < 5) {
            failures.push_back("seed " + std::to_string(seed) + ": " + describe(ops, chooser) +
                               ": " + wrong);
        }
    }
    std::printf("explored %d random schedules of three and four operations, %zu wrong\n", count,
                wrongCount);
    EXPECT_EQ(wrongCount, 0u) << "e.g.\n" << (failures.empty() ? "" : failures.front());
}

}  // namespace
