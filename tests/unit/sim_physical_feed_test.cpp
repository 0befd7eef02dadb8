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

TEST(SimPhysicalFeed, LinesParseIntoTheInputTheyName) {
    struct Case {
        const char* line;
        std::optional<PhysicalLine> want;
    };
    const Case cases[] = {
        {"key down 65", PhysicalLine{platform::keyAction(65, false)}},
        // Alt combinations are keys like any other.
        {"key sysup 18", PhysicalLine{platform::keyAction(18, true)}},
        {"mouse move -5 70000", PhysicalLine{platform::moveAction(-5, 70000), -5, 70000}},
        {"mouse rightdown 1 2",
         PhysicalLine{platform::buttonAction(platform::Button::Right, false), 1, 2}},
        {"mouse wheel 3 4 -120", PhysicalLine{platform::wheelAction(-120), 3, 4}},
        // Codes a keyboard sends that no macro stores: the recorder counts them.
        {"key down 0", PhysicalLine{platform::keyAction(0, false)}},
        {"key up 255", PhysicalLine{platform::keyAction(255, true)}},
        {"key down 256", std::nullopt},  // no such key code
        {"key down -1", std::nullopt},
        {"mouse x2down 5 6",
         PhysicalLine{platform::buttonAction(platform::Button::X2, false), 5, 6}},
        {"mouse x1up 5 6", PhysicalLine{platform::buttonAction(platform::Button::X1, true), 5, 6}},
        {"mouse hwheel 3 4 120", PhysicalLine{platform::wheelAction(120, true), 3, 4}},
        {"desktop secure", PhysicalLine{{}, 0, 0, PhysicalLine::What::SecureDesktop}},
        {"desktop normal", PhysicalLine{{}, 0, 0, PhysicalLine::What::NormalDesktop}},
        {"foreground elevated", PhysicalLine{{}, 0, 0, PhysicalLine::What::ElevatedForeground}},
        {"foreground normal", PhysicalLine{{}, 0, 0, PhysicalLine::What::NormalForeground}},
        {"desktop locked", std::nullopt},
        {"desktop secure now", std::nullopt},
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
    void onInput(const platform::Seen& seen) noexcept override {
        std::lock_guard guard(lock);
        (platform::isKeyboardAction(seen.action) ? keys : mice).push_back(seen);
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return keys.size() + mice.size();
    }
    std::mutex lock;
    std::vector<platform::Seen> keys;
    std::vector<platform::Seen> mice;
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
    EXPECT_EQ(collect.mice[0].action, platform::buttonAction(platform::Button::Left, false));
    EXPECT_FALSE(collect.mice[0].injected) << "physical input is not flagged injected";
    EXPECT_EQ((platform::sim::Point{collect.mice[0].x, collect.mice[0].y}),
              (platform::sim::Point{10, 20}));
    EXPECT_EQ(input.cursor(), (platform::sim::Point{10, 20}));
    ASSERT_EQ(collect.keys.size(), 1u);
    EXPECT_EQ(collect.keys[0].action, platform::keyAction(66, false));
    EXPECT_FALSE(collect.keys[0].injected);
}

}  // namespace
