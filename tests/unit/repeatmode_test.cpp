#include "repeatmode/repeat.h"

#include <gtest/gtest.h>

namespace {

TEST(Repeatmode, ValidateAcceptsOneToTenThousand) {
    struct Case {
        std::int64_t repeat;
        bool ok;
    };
    const Case cases[] = {{1, true},      {10000, true}, {0, false},
                          {10001, false}, {-1, false},   {INT64_MIN, false}};
    for (const auto& c : cases) {
        const auto valid = repeatmode::validate(c.repeat);
        EXPECT_EQ(valid.ok(), c.ok) << c.repeat;
        if (!c.ok) EXPECT_EQ(valid.error().text(), "반복 횟수는 1~10000 사이여야 합니다");
    }
}

TEST(Repeatmode, ShouldRunWhileContinuousOrBelowTheCount) {
    struct Case {
        bool continuous;
        std::int64_t pass;
        std::int64_t repeat;
        bool runs;
    };
    const Case cases[] = {
        {false, 0, 1, true}, {false, 1, 1, false},     {false, 9, 10, true}, {false, 10, 10, false},
        {true, 1, 1, true},  {true, 1000000, 1, true}, {false, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repeatmode::shouldRun(c.continuous, c.pass, c.repeat), c.runs)
            << c.continuous << " " << c.pass << " " << c.repeat;
    }
}

}  // namespace
