#include "sessions/tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using sessions::Tracker;

const sessions::TimePoint kT0{};

TEST(SessionID, Rule) {
    struct Case {
        std::string id;
        bool valid;
    };
    const Case cases[] = {
        {std::string(11, 'a'), false},
        {std::string(12, 'a'), true},
        {std::string(100, 'Z'), true},
        {std::string(101, 'Z'), false},
        {std::string(12, '-'), false},
        {std::string(12, '_'), true},
        {std::string(11, '-') + "0", true},
        {"tab-2024_AbCdEf", true},
        {"tab.123456789", false},
        {"tab-123456789 ", false},
        {"tab-12345678é", false},
        {"tab-12345678\xff", false},
        {std::string("tab-1234567\0", 12), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Tracker::validId(c.id), c.valid) << c.id;
}

TEST(Tracker, OpenRefusesABadIdAndChangesNothing) {
    Tracker tracker;
    const auto status = tracker.open("short", kT0);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(), "invalid session id");
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(Tracker, PingKnowsOnlyOpenSessions) {
    Tracker tracker;
    EXPECT_FALSE(tracker.ping("tab-000000000001", kT0));
    EXPECT_EQ(tracker.count(), 0u);
    ASSERT_TRUE(tracker.open("tab-000000000001", kT0).ok());
    EXPECT_TRUE(tracker.ping("tab-000000000001", kT0 + 5s));
    EXPECT_FALSE(tracker.ping("tab-000000000002", kT0 + 5s));
}

TEST(Tracker, CloseReportsOnlyTheLastSessionGoing) {
    Tracker tracker;
    ASSERT_TRUE(tracker.open("tab-000000000001", kT0).ok());
    ASSERT_TRUE(tracker.open("tab-000000000002", kT0).ok());
    ASSERT_TRUE(tracker.open("tab-000000000002", kT0 + 1s).ok());  // a refresh, not a third
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_FALSE(tracker.close("tab-000000000001"));
    EXPECT_FALSE(tracker.close("tab-000000000001"));  // not open any more
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_TRUE(tracker.close("tab-000000000002"));
    EXPECT_FALSE(tracker.close("tab-000000000002"));
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(Tracker, ExpireDropsOnlySessionsOlderThanTheMaximum) {
    struct Case {
        const char* name;
        sessions::Clock::duration age;
        bool dropped;
    };
    const Case cases[] = {
        {"fresh", 0s, false},
        {"exactly the maximum", 120s, false},
        {"a tick beyond", 120s + sessions::Clock::duration(1), true},
        {"long gone", 1h, true},
    };
    for (const auto& c : cases) {
        Tracker tracker;
        ASSERT_TRUE(tracker.open("tab-000000000001", kT0).ok());
        EXPECT_EQ(tracker.expire(kT0 + c.age, sessions::kMaxAge), c.dropped) << c.name;
        EXPECT_EQ(tracker.count(), c.dropped ? 0u : 1u) << c.name;
    }
}

TEST(Tracker, ExpireReportsOnlyWhenItEmptiedTheTable) {
    Tracker tracker;
    EXPECT_FALSE(tracker.expire(kT0 + 1h, sessions::kMaxAge));  // nothing to drop, nothing to stop

    ASSERT_TRUE(tracker.open("tab-000000000001", kT0).ok());
    ASSERT_TRUE(tracker.open("tab-000000000002", kT0).ok());
    ASSERT_TRUE(tracker.ping("tab-000000000002", kT0 + 100s));
    EXPECT_FALSE(tracker.expire(kT0 + 200s, sessions::kMaxAge));  // the pinged one stays
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_TRUE(tracker.expire(kT0 + 221s, sessions::kMaxAge));
    EXPECT_FALSE(tracker.expire(kT0 + 231s, sessions::kMaxAge));
}

}  // namespace
