// The real window calls behind the overlay: class registration, layered attributes read back,
// and a paint delivered to the class's procedure with a working device context. Windows only
// (run under Wine in CI); the simulated table is covered by the overlay tests.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "agent/agent.h"
#include "app/session_end.h"
#include "fake_platform.h"
#include "platform/platform.h"

namespace {

class PaintingHandler final : public platform::WindowHandler {
public:
    explicit PaintingHandler(platform::Windows& windows) : windows_(windows) {}

    std::intptr_t onWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) override {
        if (message == platform::kWmPaint && window == painted) {
            auto canvas = windows_.beginPaint(window);
            if (canvas) {
                client = canvas->clientRect();
                canvas->fill(client, platform::Rgb{10, 14, 19});
                canvas->frame(platform::Rect{14, 14, 100, 50}, platform::Rgb{209, 220, 230});
                canvas->filledEllipse(platform::Rect{20, 20, 64, 64}, platform::Rgb{37, 99, 235});
                canvas->setTransparentBackground();
                fontMade = canvas->pushFont({"Malgun Gothic", 22, 700});
                canvas->setTextColour(platform::Rgb{255, 255, 255});
                canvas->textOut(30, 23, u"클릭 위치");
                canvas->drawTextCentred(platform::Rect{0, 0, 46, 30}, u"12");
                if (fontMade) canvas->popFont();
                ++paints;
            }
            return 0;
        }
        if (message == platform::kWmNcHitTest && window == painted) return platform::kHtTransparent;
        return windows_.defaultProcedure(window, message, wParam, lParam);
    }

    platform::WindowHandle painted = 0;
    platform::Rect client;
    bool fontMade = false;
    int paints = 0;

private:
    platform::Windows& windows_;
};

TEST(Win32Windows, LayeredWindowsReadBackTheirAttributesAndPaintThroughTheCanvas) {
    auto platform = platform::makeNativePlatform();
    platform::Windows& windows = *platform.windows;
    PaintingHandler handler(windows);
    ASSERT_TRUE(windows.registerClass("QuorvantileTestClassV1", handler).ok());
    // The same class twice is refused with the system's text.
    const auto again = windows.registerClass("QuorvantileTestClassV1", handler);
    ASSERT_FALSE(again.ok());
    EXPECT_FALSE(again.error().text().empty());

    constexpr std::uint32_t kVeil =
        platform::kWsExLayered | platform::kWsExToolWindow | platform::kWsExTopmost;
    const auto veil = windows.createWindow(kVeil, "QuorvantileTestClassV1", "veil",
                                           platform::kWsPopup, 10, 20, 200, 100);
    ASSERT_NE(veil, 0u);
    ASSERT_TRUE(windows.setLayeredAttributes(veil, platform::Rgb{}, 71, platform::kLwaAlpha));
    const auto alpha = windows.layeredAttributes(veil);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->alpha, 71);
    EXPECT_NE(alpha->flags & platform::kLwaAlpha, 0u);

    const auto layer = windows.createWindow(
        kVeil | platform::kWsExTransparent | platform::kWsExNoActivate, "QuorvantileTestClassV1",
        "layer", platform::kWsPopup, 10, 20, 200, 100);
    ASSERT_NE(layer, 0u);
    ASSERT_TRUE(
        windows.setLayeredAttributes(layer, platform::Rgb{255, 0, 255}, 0, platform::kLwaColorKey));
    const auto key = windows.layeredAttributes(layer);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->colourKey, (platform::Rgb{255, 0, 255}));
    EXPECT_NE(key->flags & platform::kLwaColorKey, 0u);

    // The paint arrives through this thread's queue, as in the agent's message loop.
    handler.painted = layer;
    windows.show(layer, platform::kSwShowNoActivate);
    windows.invalidate(layer);
    windows.update(layer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (handler.paints == 0 && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    EXPECT_GE(handler.paints, 1);
    EXPECT_EQ(handler.client, (platform::Rect{0, 0, 200, 100}));
    EXPECT_TRUE(handler.fontMade);
    windows.raiseTopmost(layer);

    windows.destroy(layer);
    windows.destroy(veil);
    // A class nobody registered makes no window.
    EXPECT_EQ(
        windows.createWindow(0, "NoSuchClassQuorvantile", "x", platform::kWsPopup, 0, 0, 10, 10),
        0u);
}

// Notes which windows sent it which message of our own.
class NotingHandler final : public platform::WindowHandler {
public:
    explicit NotingHandler(platform::Windows& windows) : windows_(windows) {}
    std::intptr_t onWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) override {
        if (message == WM_APP + 1) {
            seen.push_back(window);
            return 7;
        }
        return windows_.defaultProcedure(window, message, wParam, lParam);
    }
    std::vector<platform::WindowHandle> seen;

private:
    platform::Windows& windows_;
};

// Two classes, each with its own handler: every window's messages reach its class's handler only.
TEST(Win32Windows, EachClassHandsItsWindowsMessagesToItsOwnHandler) {
    auto platform = platform::makeNativePlatform();
    platform::Windows& windows = *platform.windows;
    NotingHandler first(windows);
    NotingHandler second(windows);
    ASSERT_TRUE(windows.registerClass("QuorvantileTestFirstV1", first).ok());
    ASSERT_TRUE(windows.registerClass("QuorvantileTestSecondV1", second).ok());
    const auto a =
        windows.createWindow(0, "QuorvantileTestFirstV1", "a", platform::kWsPopup, 0, 0, 10, 10);
    const auto b =
        windows.createWindow(0, "QuorvantileTestSecondV1", "b", platform::kWsPopup, 0, 0, 10, 10);
    const auto c =
        windows.createWindow(0, "QuorvantileTestFirstV1", "c", platform::kWsPopup, 0, 0, 10, 10);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    for (const auto window : {a, b, c, b}) {
        EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(window), WM_APP + 1, 0, 0), 7);
    }
    EXPECT_EQ(first.seen, (std::vector<platform::WindowHandle>{a, c}));
    EXPECT_EQ(second.seen, (std::vector<platform::WindowHandle>{b, b}));
    for (const auto window : {a, b, c}) windows.destroy(window);
}

// The session-end window on the real window calls: a hidden top-level window (not message-only,
// which would never hear of the end) of its own class, which lets the session end.
TEST(Win32Windows, TheSessionEndWindowIsAHiddenTopLevelWindowThatLetsTheSessionEnd) {
    auto native = platform::makeNativePlatform();
    testing_support::FakePlatform fake;
    agent::Agent agent(fake.platform);
    auto window = std::make_unique<app::SessionEndWindow>(agent, *native.windows);
    window->create();
    const auto hwnd = reinterpret_cast<HWND>(window->window());
    ASSERT_NE(hwnd, nullptr);
    wchar_t name[64] = {};
    ASSERT_GT(GetClassNameW(hwnd, name, 64), 0);
    EXPECT_STREQ(name, L"QuorvantileSessionEndClassV1");
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF), 0);
    EXPECT_EQ(agent.mode(), agent::Mode::Idle);
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace

#endif
