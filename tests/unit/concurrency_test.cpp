// Races the agent has to survive, run with many threads so that ThreadSanitizer (the tsan
// preset) sees every lock at work: tabs opening and closing while the expiry task drops silent
// ones, and the editor's reads and refused writes while a recording appends to the working
// macro. (Saves of a named macro racing its reads are in profiles_test; stops racing the end of
// a playback in stuck_key_test.)
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/session_endpoints.h"
#include "base/json.h"
#include "platform/hooks.h"
#include "platform/windows.h"
#include "running_agent.h"
#include "sessions/tracker.h"
#include "storage/storage.h"

namespace {

using namespace std::chrono_literals;
using sessions::Tracker;

// A reusable barrier on a mutex and a condition variable. std::barrier waits on an atomic, and
// the MinGW runtime's atomic wait never wakes under Wine, so the Windows run would hang.
class Barrier {
public:
    explicit Barrier(int parties) : parties_(parties) {}
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        const long long phase = phase_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++phase_;
            lock.unlock();
            woken_.notify_all();
            return;
        }
        woken_.wait(lock, [&] { return phase_ != phase; });
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    const int parties_;
    int arrived_ = 0;
    long long phase_ = 0;
};

std::string tabId(int thread, int n) {
    return "tab-" + std::to_string(thread) + "-" + std::to_string(n) + "-0000000000";
}

// Each round fills the table, then the tabs close while the expiry task drops the silent half.
// However the last close and the expiry interleave, the table empties once per round and
// exactly one of them says so; a tab that pings in time is never dropped.
TEST(ConcurrentSessions, TheLastCloseAndAnExpiryReportTheEmptyTableExactlyOnce) {
    constexpr int kThreads = 4;
    constexpr int kTabsPerThread = 6;
    constexpr int kRounds = 150;
    const auto start = sessions::TimePoint{} + 1h;
    // Silent tabs were last seen at `start`; live ones just before the expiry looks.
    const auto expiryNow = start + sessions::kMaxAge + 1s;
    const auto liveTime = expiryNow - 1s;

    Tracker tracker;
    std::atomic<int> emptiedReports{0};
    std::atomic<int> liveDropped{0};
    std::atomic<int> openFailures{0};
    Barrier sync(kThreads + 1);

    std::vector<std::thread> tabs;
    for (int t = 0; t < kThreads; ++t) {
        tabs.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (int n = 0; n < kTabsPerThread; ++n) {
                    const bool live = n % 2 == 0;
                    if (!tracker.open(tabId(t, n), live ? liveTime : start)) ++openFailures;
                }
                sync.arriveAndWait();  // the table is full
                for (int n = 0; n < kTabsPerThread; ++n) {
                    const std::string id = tabId(t, n);
                    if (n % 2 == 0 && !tracker.ping(id, liveTime)) ++liveDropped;
                    if (tracker.close(id)) ++emptiedReports;
                }
                sync.arriveAndWait();  // every tab has closed
                sync.arriveAndWait();  // the empty table has been looked at
            }
        });
    }
    std::thread expiry([&] {
        for (int round = 0; round < kRounds; ++round) {
            sync.arriveAndWait();
            for (int tick = 0; tick < 3; ++tick) {
                if (tracker.expire(expiryNow, sessions::kMaxAge)) ++emptiedReports;
            }
            sync.arriveAndWait();
            // Between rounds the table is empty: an expiry on it reports nothing.
            EXPECT_FALSE(tracker.expire(expiryNow, sessions::kMaxAge));
            EXPECT_EQ(tracker.count(), 0u);
            sync.arriveAndWait();
        }
    });
    for (auto& t : tabs) t.join();
    expiry.join();

    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(liveDropped, 0);
    EXPECT_EQ(emptiedReports, kRounds);
    EXPECT_EQ(tracker.count(), 0u);
}

// Tabs open, ping and close through the API from several request tasks at once while the
// expiry task ticks: once everything has settled, F7 is registered exactly when a tab is
// still open, and a recording runs on only while one is.
TEST(ConcurrentSessions, F7FollowsTheTablesFinalStateWhateverTheInterleaving) {
    testing_support::RunningAgent run;
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::mt19937 random(0x5e55);
    for (int round = 0; round < kRounds; ++round) {
        // Odd rounds leave one tab open at the end.
        const bool leaveOneOpen = round % 2 == 1;
        ASSERT_EQ(run.call("/api/session/open", R"({"id":"tab-recorder-000"})").status, 200);
        ASSERT_EQ(run.call("/api/record").status, 200);

        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        const unsigned seed = random();
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 own(seed + static_cast<unsigned>(t));
                for (int n = 0; n < 8; ++n) {
                    const std::string body = R"({"id":")" + tabId(t, n) + "\"}";
                    const bool ok = run.call("/api/session/open", body).status == 200 &&
                                    run.call("/api/session/ping", body).status == 200;
                    if (!ok) ++failures;
                    if (own() % 3 == 0) std::this_thread::yield();
                    if (run.call("/api/session/close", body).status != 200) ++failures;
                }
            });
        }
        threads.emplace_back([&] {
            for (int tick = 0; tick < 20; ++tick) {
                api::expireSessions(*run.agent, run.agent->tabs());
                std::this_thread::yield();
            }
        });
        for (auto& t : threads) t.join();
        EXPECT_EQ(failures, 0) << "round " << round;
        if (!leaveOneOpen) {
            ASSERT_EQ(run.call("/api/session/close", R"({"id":"tab-recorder-000"})").status, 200);
        }
        run.settle();

        const bool open = run.agent->tabs().count() > 0;
        EXPECT_EQ(open, leaveOneOpen) << "round " << round;
        EXPECT_EQ(run.ui->startHotkeyArmed(), open) << "round " << round;
        EXPECT_EQ(run.mode(), open ? agent::Mode::Recording : agent::Mode::Idle)
            << "round " << round;
        if (open) {
            ASSERT_EQ(run.call("/api/stop").status, 200);
            ASSERT_EQ(run.call("/api/session/close", R"({"id":"tab-recorder-000"})").status, 200);
            run.settle();
            EXPECT_FALSE(run.ui->startHotkeyArmed());
        }
        ASSERT_TRUE(run.isFree());
    }
}

timeline::Timeline eventsOf(const std::string& replyBody) {
    auto value = json::parseWhole(replyBody);
    EXPECT_TRUE(value.ok()) << replyBody;
    timeline::Timeline events;
    if (value && value->is_object() && value->contains("events")) {
        EXPECT_TRUE(timeline::readTimeline((*value)["events"], events).ok()) << replyBody;
    }
    return events;
}

bool isPrefix(const timeline::Timeline& part, const timeline::Timeline& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The editor keeps polling while the user records: status, the working macro and the saved
// macros are read, and changes of the working macro are refused, from several request tasks
// while the hooks append. Every read is whole and consistent (the macro only grows, so each
// copy begins with the copy read before it, and the last begins the final recording), nothing
// is lost, and the stop saves it all.
TEST(ConcurrentRecording, ReadsAndRefusedWritesRacingTheHooksSeeAConsistentMacro) {
    testing_support::RunningAgent run;
    std::atomic<input::RecordClock::time_point> now{input::RecordClock::time_point{} + 1h};
    run.agent->setRecordingClock([&now] { return now.load(); });
    ASSERT_EQ(run.call("/api/record").status, 200);

    constexpr int kInputs = 1500;
    std::atomic<bool> recording{true};
    // Each reader's latest copy; every copy must begin with the one read before it.
    std::vector<timeline::Timeline> latest(3);
    std::atomic<int> reads{0};
    std::atomic<int> shrunk{0};
    std::atomic<int> badStatus{0};
    std::atomic<int> writesNotRefused{0};
    std::atomic<int> badLists{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            while (recording) {
                const auto status = run.call("/api/status", "", "GET");
                if (status.status != 200 ||
                    status.body.find("\"mode\":\"recording\"") == std::string::npos) {
                    ++badStatus;
                }
                timeline::Timeline copy = eventsOf(run.call("/api/events", "", "GET").body);
                if (!isPrefix(latest[r], copy)) ++shrunk;
                latest[r] = std::move(copy);
                ++reads;
                const auto write =
                    run.call("/api/events", R"({"events":[{"type":"wait","ms":1}]})");
                if (write.status != 409) ++writesNotRefused;
                if (run.call("/api/profiles", "", "GET").status != 200) ++badLists;
            }
        });
    }

    auto* hooks = run.fake.hooks;
    for (int i = 0; i < kInputs; ++i) {
        now = now.load() + 60ms;  // far enough apart that no move is thinned out
        if (i % 3 == 2) {
            hooks->physicalKey(0x41 + (i % 26), false);
            hooks->physicalKey(0x41 + (i % 26), true);
        } else {
            hooks->physicalMove(i, -i);
        }
    }
    // The readers keep going until they have read a few times.
    ASSERT_TRUE(testing_support::eventually([&] { return reads.load() >= 6; }));
    recording = false;
    for (auto& r : readers) r.join();

    ASSERT_EQ(run.call("/api/stop").status, 200);
    run.settle();
    const timeline::Timeline final = run.events();
    // Every third input is a key pressed and released, the others are moves.
    constexpr int kKeyPresses = kInputs / 3;
    EXPECT_EQ(final.size(), static_cast<std::size_t>(2 * kKeyPresses + (kInputs - kKeyPresses)));
    EXPECT_EQ(badStatus, 0);
    EXPECT_EQ(writesNotRefused, 0);
    EXPECT_EQ(badLists, 0);
    EXPECT_EQ(shrunk, 0);
    for (const auto& copy : latest) {
        EXPECT_TRUE(isPrefix(copy, final)) << copy.size() << " actions read";
    }
    auto saved = storage::load(run.agent->paths().workspaceFile);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    EXPECT_EQ(*saved, final);
}

}  // namespace
