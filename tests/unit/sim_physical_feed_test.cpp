// The Linux agent's end-to-end tests play the user through a file of physical input lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hooks.h"
#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_input.h"
#include "platform/windows.h"

namespace {

using platform::sim::parsePhysicalLine;
using platform::sim::PhysicalLine;

TEST(SimPhysicalFeed, LinesParseIntoTheHookMessagesTheyName) {
    struct Case {
        const char* line;
        std::optional<PhysicalLine> want;
    };
    const Case cases[] = {
        {"key down 65", PhysicalLine{true, 0x0100, 65}},
        {"key sysup 18", PhysicalLine{true, platform::kWmSysKeyUp, 18}},
        {"mouse move -5 70000", PhysicalLine{false, platform::kWmMouseMove, 0, -5, 70000}},
        {"mouse rightdown 1 2", PhysicalLine{false, platform::kWmRButtonDown, 0, 1, 2}},
        {"mouse wheel 3 4 -120", PhysicalLine{false, platform::kWmMouseWheel, 0, 3, 4, -120}},
        {"key down 0", std::nullopt},  // no such key code
        {"key down 255", std::nullopt},
        {"key press 65", std::nullopt},           // not a message we know
        {"mouse wheel 3 4", std::nullopt},        // a wheel needs its amount
        {"mouse wheel 3 4 40000", std::nullopt},  // more than a signed 16-bit amount
        {"mouse move 1 2 3", std::nullopt},       // trailing words
        {"mouse move 1", std::nullopt},
        {"", std::nullopt},
        {"pen down 1 2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePhysicalLine(c.line), c.want) << c.line;
}

class Collect final : public platform::HookHandler {
public:
    void onKeyboard(const platform::KeyboardHookRecord& r) noexcept override {
        std::lock_guard guard(lock);
        keys.push_back(r);
    }
    void onMouse(const platform::MouseHookRecord& r) noexcept override {
        std::lock_guard guard(lock);
        mice.push_back(r);
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return keys.size() + mice.size();
    }
    std::mutex lock;
    std::vector<platform::KeyboardHookRecord> keys;
    std::vector<platform::MouseHookRecord> mice;
};

// Lines appended after the feed started arrive, in order, even when a line is written in two
// parts; a bad line is skipped without stopping the feed.
TEST(SimPhysicalFeed, AppendedLinesReachTheHooksAsPhysicalInput) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qv-physical-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    platform::sim::SimInput input;
    Collect collect;
    {
        platform::sim::SimHooks hooks(input);
        hooks.feedFrom(path.string());
        ASSERT_TRUE(hooks.installKeyboardHook(collect));
        ASSERT_TRUE(hooks.installMouseHook(collect));
        {
            std::ofstream out(path, std::ios::app);
            out << "mouse leftdown 10 20\nnonsense\nkey do" << std::flush;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (collect.count() < 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        {
            std::ofstream out(path, std::ios::app);
            out << "wn 66\n";
        }
        while (collect.count() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::filesystem::remove(path);

    ASSERT_EQ(collect.mice.size(), 1u);
    EXPECT_EQ(collect.mice[0].message, platform::kWmLButtonDown);
    EXPECT_EQ(collect.mice[0].flags, 0u) << "physical input is not flagged injected";
    EXPECT_EQ((platform::sim::Point{collect.mice[0].x, collect.mice[0].y}),
              (platform::sim::Point{10, 20}));
    EXPECT_EQ(input.cursor(), (platform::sim::Point{10, 20}));
    ASSERT_EQ(collect.keys.size(), 1u);
    EXPECT_EQ(collect.keys[0].vkCode, 66u);
    EXPECT_EQ(collect.keys[0].flags, 0u);
}

}  // namespace
