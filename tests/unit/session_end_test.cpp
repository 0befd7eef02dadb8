// The end of the user's session on the simulated desktop: the hidden top-level window the agent
// keeps hears WM_QUERYENDSESSION and WM_ENDSESSION on the UI thread, and the agent stops and saves
// a recording or an overlay edit and releases a playback before it answers.
#include <gtest/gtest.h>

#include <memory>

#include "app/session_end.h"
#include "running_agent.h"
#include "storage/storage.h"

namespace {

using namespace std::chrono_literals;
using timeline::Event;

Event keyEvent(const char* type, std::int64_t key, std::int64_t delayMs = 0) {
    Event e;
    e.type = type;
    e.key = key;
    e.delayMs = delayMs;
    return e;
}

std::intptr_t lparam(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                      (static_cast<std::uint32_t>(x) & 0xFFFF));
}

class SessionEndTest : public ::testing::Test {
protected:
    SessionEndTest() {
        now = input::RecordClock::time_point{} + 1h;
        run.agent->setRecordingClock([this] { return now.load(); });
    }

    platform::WindowHandle window() const { return run.parts->sessionEnd().window(); }
    // A message to a window, delivered on the UI thread as Windows would; the procedure's answer.
    std::intptr_t deliver(platform::WindowHandle to, std::uint32_t message,
                          std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        auto answer = std::make_shared<std::intptr_t>(-1);
        auto* windows = run.fake.windows;
        const auto done = run.agent->uiTasks().ask(
            [=] {
                *answer = windows->send(to, message, wParam, lParam);
                return base::Status();
            },
            10s);
        EXPECT_TRUE(done.has_value()) << "the UI thread did not take message " << message;
        return *answer;
    }
    base::Result<timeline::Timeline> saved() {
        return storage::load(run.agent->paths().workspaceFile);
    }

    std::atomic<input::RecordClock::time_point> now;
    testing_support::RunningAgent run;
};

TEST_F(SessionEndTest, TheAgentKeepsAHiddenTopLevelWindowOfItsOwnClass) {
    ASSERT_NE(window(), 0u);
    const auto made = run.fake.windows->window(window());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className, app::kSessionEndClassName);
    EXPECT_EQ(made->title, app::kSessionEndTitle);
    EXPECT_FALSE(made->visible);
    EXPECT_EQ(made->style & platform::kWsVisible, 0u);
    EXPECT_EQ(made->extendedStyle, platform::kWsExToolWindow);
    // Other messages go to the default procedure, which the simulated desktop answers with 0.
    EXPECT_EQ(deliver(window(), platform::kWmPaint), 0);
    EXPECT_EQ(run.lastError(), "");
}

// Each way the session's end reaches a recording: the question, and the end itself, stop and
// save it with what it holds released; an end that was called off leaves it running.
TEST_F(SessionEndTest, ARecordingStopsAndIsSavedBalancedUnlessTheEndIsCalledOff) {
    struct Case {
        const char* name;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t answer;
        bool stops;
    };
    const Case cases[] = {
        {"WM_QUERYENDSESSION", platform::kWmQueryEndSession, 0, 1, true},
        {"WM_ENDSESSION, ending", platform::kWmEndSession, 1, 0, true},
        {"WM_ENDSESSION, called off", platform::kWmEndSession, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run.setEvents({});
        ASSERT_EQ(run.call("/api/record").status, 200);
        now = now.load() + 50ms;
        run.fake.hooks->physicalKey(0x11, false);  // Ctrl, still held
        now = now.load() + 30ms;
        run.fake.hooks->physicalKey(0x41, false);
        run.fake.hooks->physicalKey(0x41, true);

        EXPECT_EQ(deliver(window(), c.message, c.wParam), c.answer);
        if (!c.stops) {
            EXPECT_EQ(run.mode(), agent::Mode::Recording);
            ASSERT_EQ(run.call("/api/stop").status, 200);
            run.settle();
            continue;
        }
        // Stopped and saved before the answer: the process may be ended right after it.
        EXPECT_EQ(run.mode(), agent::Mode::Idle);
        const timeline::Timeline expected{keyEvent("key_down", 0x11, 50),
                                          keyEvent("key_down", 0x41, 30), keyEvent("key_up", 0x41),
                                          keyEvent("key_up", 0x11)};
        const auto file = saved();
        ASSERT_TRUE(file.ok()) << file.error().text();
        EXPECT_EQ(*file, expected);
        EXPECT_EQ(run.events(), expected);
        // The hooks, the indicator and F8 follow through the UI thread's queue.
        run.settle();
        EXPECT_FALSE(run.ui->stopHotkeyArmed());
        EXPECT_EQ(run.agent->windowHandles().indicatorWindow.load(), 0u);
    }
}

TEST_F(SessionEndTest, AnOverlayEditClosesAndIsSaved) {
    run.setEvents({});
    ASSERT_EQ(run.call("/api/overlay").status, 200);
    const auto scrim = run.ui->windows().scrimWindow();
    ASSERT_NE(scrim, 0u);
    // One click position placed on the veil.
    deliver(scrim, platform::kWmLButtonDown, 0, lparam(100, 150));
    deliver(scrim, platform::kWmLButtonUp, 0, lparam(100, 150));
    const auto placed = run.events();
    ASSERT_EQ(placed.size(), 1u);

    EXPECT_EQ(deliver(window(), platform::kWmQueryEndSession), 1);
    EXPECT_EQ(run.mode(), agent::Mode::Idle);
    const auto file = saved();
    ASSERT_TRUE(file.ok()) << file.error().text();
    EXPECT_EQ(*file, placed);
    run.settle();
    EXPECT_FALSE(run.ui->windows().overlayOpen());
}

// A playback holding a key in a long pause: by the time the question is answered the key is up
// and the agent is free, without waiting for the pause.
TEST_F(SessionEndTest, APlaybackIsReleasedBeforeTheAnswer) {
    for (const auto message : {platform::kWmQueryEndSession, platform::kWmEndSession}) {
        SCOPED_TRACE(message);
        run.setEvents({keyEvent("key_down", 0x10), keyEvent("key_down", 0x42),
                       keyEvent("key_up", 0x42, 600000)});
        const auto played =
            run.call("/api/play", R"({"repeat":1,"speed":1,"countdown":0,"continuous":false})");
        ASSERT_EQ(played.status, 200) << played.body;
        ASSERT_TRUE(
            testing_support::eventually([&] { return run.fake.input->pressedKeys().size() == 2; }));

        deliver(window(), message, 1);
        EXPECT_TRUE(run.fake.input->pressedKeys().empty());
        EXPECT_TRUE(run.isFree());
        EXPECT_EQ(run.mode(), agent::Mode::Idle);
        run.settle();
    }
}

}  // namespace
