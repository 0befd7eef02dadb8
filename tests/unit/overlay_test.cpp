// The click-position overlay and the run-status indicator: hit testing and edits on plain
// values, what each paint draws, and the windows the UI thread makes, answers and takes down,
// over the simulated window table (built on both platforms).
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "editor_request.h"
#include "agent_probe.h"
#include "api/routes.h"
#include "base/utf.h"
#include "app/ui_thread.h"
#include "data_files_support.h"
#include "fake_platform.h"
#include "platform/hotkeys.h"
#include "overlay/markers.h"
#include "overlay/native_text.h"
#include "overlay/overlay_keys.h"
#include "overlay/overlay_windows.h"
#include "overlay/painting.h"
#include "storage/storage.h"

namespace {

using platform::Rect;
using platform::sim::DrawCall;
using Kind = platform::sim::DrawCall::Kind;

timeline::Event click(std::int64_t x, std::int64_t y) {
    timeline::Event e;
    e.type = "click";
    e.x = x;
    e.y = y;
    e.button = "left";
    return e;
}

std::vector<DrawCall> only(const std::vector<DrawCall>& calls, Kind kind) {
    std::vector<DrawCall> out;
    for (const auto& c : calls) {
        if (c.kind == kind) out.push_back(c);
    }
    return out;
}

std::intptr_t lparam(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                      (static_cast<std::uint32_t>(x) & 0xFFFF));
}

// ---- hit testing and edits -------------------------------------------------------------------

TEST(OverlayMarkers, HitTestTakesTheNearestClickStrictlyInside45Pixels) {
    timeline::Event move = click(0, 0);
    move.type = "move";
    timeline::Event colorWait = click(35, 0);
    colorWait.type = "wait_color";
    struct Case {
        const char* name;
        timeline::Timeline events;
        std::int64_t x, y;
        std::int64_t expected;
    } cases[] = {
        {"44 px away is hit", {click(0, 0)}, 44, 0, 0},
        {"exactly 45 px away is not", {click(0, 0)}, 45, 0, -1},
        {"exactly 45 px on a diagonal is not", {click(0, 0)}, 27, 36, -1},
        {"nearest wins", {click(0, 0), click(30, 0)}, 20, 0, 1},
        {"equal distance: the earlier", {click(-10, 0), click(10, 0)}, 0, 0, 0},
        {"other types are not markers", {move, click(40, 0)}, 0, 0, 1},
        {"a colour wait's point is a marker", {click(-40, 0), colorWait}, 10, 0, 1},
        {"negative coordinates", {click(-1500, -300)}, -1490, -290, 0},
        {"empty timeline", {}, 0, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overlay::eventIndexNear(c.events, c.x, c.y), c.expected) << c.name;
    }
}

TEST(OverlayMarkers, LparamPointReadsTwoSigned16BitHalves) {
    struct Case {
        std::uint64_t lParam;
        overlay::Point expected;
    } cases[] = {
        {0x0005000A, {10, 5}},
        {0x0000FFFF, {-1, 0}},
        {0x80007FFF, {32767, -32768}},
        {0xFFFFFFFF00020001ull, {1, 2}},  // bits above the low 32 carry nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overlay::lparamPoint(static_cast<std::intptr_t>(c.lParam)), c.expected)
            << std::hex << c.lParam;
    }
}

TEST(OverlayMarkers, APressAddsUpToTheTimelineLimitAndNoFurther) {
    overlay::DragState drag{.originX = -100, .originY = 50};
    timeline::Timeline events(timeline::kMaxActions - 1, timeline::Event{"wait", 0, 0});
    EXPECT_TRUE(overlay::pressLeft(drag, events, {10, 20}));
    ASSERT_EQ(events.size(), timeline::kMaxActions);
    timeline::Event added = click(-90, 70);
    added.delayMs = 200;
    EXPECT_EQ(events.back(), added);
    EXPECT_EQ(drag.dragIndex, static_cast<std::int64_t>(timeline::kMaxActions) - 1);

    drag.endDrag();
    EXPECT_FALSE(overlay::pressLeft(drag, events, {500, 500}));
    EXPECT_EQ(events.size(), timeline::kMaxActions);
    EXPECT_EQ(drag.dragIndex, -1);
    EXPECT_FALSE(drag.dragging);
}

TEST(OverlayMarkers, ADeleteDuringADragKeepsTheDragOnItsOwnMarker) {
    overlay::DragState drag;
    timeline::Timeline events{click(0, 0), click(200, 0), click(400, 0)};
    ASSERT_TRUE(overlay::pressLeft(drag, events, {400, 0}));
    ASSERT_EQ(drag.dragIndex, 2);
    EXPECT_TRUE(overlay::pressRight(drag, events, {0, 0}));
    EXPECT_EQ(drag.dragIndex, 1);
    EXPECT_TRUE(overlay::moveDrag(drag, events, {410, 5}, true));
    EXPECT_EQ(events, (timeline::Timeline{click(200, 0), click(410, 5)}));
    // Its own marker deleted: the drag ends instead of moving a neighbour.
    EXPECT_TRUE(overlay::pressRight(drag, events, {410, 5}));
    EXPECT_FALSE(drag.dragging);
    EXPECT_FALSE(overlay::moveDrag(drag, events, {0, 0}, true));
    EXPECT_EQ(events, (timeline::Timeline{click(200, 0)}));
}

// ---- the overlay's keys while another window is in front ------------------------------------

platform::Seen keySeen(std::uint32_t key, bool release) {
    platform::Seen seen;
    seen.action = platform::keyAction(key, release);
    return seen;
}

// What the filter takes and hands on, over a stream of keys: the three presses and the releases
// of the presses it took, while open and with no Ctrl, Alt or Windows key down.
TEST(OverlayKeyFilter, TakesTheThreeKeysOnlyWhileOpenAndBare) {
    constexpr std::uint32_t kEnter = platform::kVkReturn, kEscape = platform::kVkEscape,
                            kF8 = platform::kVkF8, kA = 'A', kLAlt = 0xA4, kRCtrl = 0xA3,
                            kLWin = 0x5B, kShift = 0xA0;
    struct Key {
        std::uint32_t key;
        bool release;
        bool taken;
    };
    struct Case {
        const char* name;
        bool open;
        std::vector<Key> keys;
        std::vector<std::uint32_t> forwarded;
    } cases[] = {
        {"Enter, Escape and F8 with their releases",
         true,
         {{kEnter, false, true},
          {kEnter, true, true},
          {kEscape, false, true},
          {kEscape, true, true},
          {kF8, false, true},
          {kF8, true, true}},
         {kEnter, kEscape, kF8}},
        {"other keys pass",
         true,
         {{kA, false, false}, {kA, true, false}, {0x20, false, false}},
         {}},
        {"a held key's repeats are each taken",
         true,
         {{kEnter, false, true}, {kEnter, false, true}, {kEnter, true, true}},
         {kEnter, kEnter}},
        {"closed, nothing is taken",
         false,
         {{kEnter, false, false}, {kEnter, true, false}, {kF8, false, false}},
         {}},
        {"the release of a press made before the overlay opened passes",
         true,
         {{kEscape, true, false}},
         {}},
        {"Alt+Esc, Ctrl+Enter and Win+F8 are the system's",
         true,
         {{kLAlt, false, false},
          {kEscape, false, false},
          {kEscape, true, false},
          {kLAlt, true, false},
          {kRCtrl, false, false},
          {kEnter, false, false},
          {kRCtrl, true, false},
          {kEnter, true, false},
          {kLWin, false, false},
          {kF8, false, false},
          {kLWin, true, false},
          {kF8, true, false},
          {kEnter, false, true}},
         {kEnter}},
        {"Shift+Enter is still Enter",
         true,
         {{kShift, false, false}, {kEnter, false, true}},
         {kEnter}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> forwarded;
        overlay::OverlayKeys filter([&](std::uint32_t key) { forwarded.push_back(key); });
        filter.setOpen(c.open);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const auto& k = c.keys[i];
            EXPECT_EQ(filter.takesKey(keySeen(k.key, k.release)), k.taken) << c.name << " #" << i;
        }
        EXPECT_EQ(forwarded, c.forwarded) << c.name;
    }
}

TEST(OverlayKeyFilter, TextAndMouseInputPassAndClosingStopsTakingAtOnce) {
    std::vector<std::uint32_t> forwarded;
    overlay::OverlayKeys filter([&](std::uint32_t key) { forwarded.push_back(key); });
    filter.setOpen(true);
    platform::Seen text;
    text.action = platform::textAction(u'\r', false);
    EXPECT_FALSE(filter.takesKey(text));
    platform::Seen click;
    click.action = platform::buttonAction(platform::Button::Left, false);
    EXPECT_FALSE(filter.takesKey(click));
    EXPECT_TRUE(filter.takesKey(keySeen(platform::kVkReturn, false)));
    filter.setOpen(false);
    EXPECT_FALSE(filter.takesKey(keySeen(platform::kVkReturn, false)));
    // The release of the press it took while open is still its own.
    EXPECT_TRUE(filter.takesKey(keySeen(platform::kVkReturn, true)));
    EXPECT_FALSE(filter.takesKey(keySeen(platform::kVkReturn, true)));
    EXPECT_EQ(forwarded, std::vector<std::uint32_t>{platform::kVkReturn});
}

// ---- painting ----------------------------------------------------------------------------------

class NoMessages final : public platform::WindowHandler {
public:
    std::intptr_t onWindowMessage(platform::WindowHandle, std::uint32_t, std::uintptr_t,
                                  std::intptr_t) override {
        return 0;
    }
};

// The simulated desktop's rule for a process started with STARTF_USESHOWWINDOW: its first show,
// whatever it asks for, carries out the start-up command instead, once; SW_SHOWDEFAULT asks for
// the start-up command and is SW_SHOWNORMAL without one.
TEST(SimWindowsStartupShow, TheFirstShowOfAStartedProcessTakesTheStartUpCommandOnce) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> startupShow;
        bool createVisible;  // the first show is CreateWindowExW's own (WS_VISIBLE)
        std::int32_t command;
        bool firstVisible;
        bool firstActivated;
    };
    const Case cases[] = {
        {"hidden start, SW_SHOW", platform::kSwHide, false, platform::kSwShow, false, false},
        {"hidden start, SW_SHOWNOACTIVATE", platform::kSwHide, false, platform::kSwShowNoActivate,
         false, false},
        {"hidden start, SW_SHOWDEFAULT", platform::kSwHide, false, platform::kSwShowDefault, false,
         false},
        {"hidden start, created visible", platform::kSwHide, true, platform::kSwShowNoActivate,
         false, false},
        {"plain start, SW_SHOWDEFAULT", std::nullopt, false, platform::kSwShowDefault, true, true},
        {"plain start, SW_SHOWNOACTIVATE", std::nullopt, false, platform::kSwShowNoActivate, true,
         false},
        {"started normal, SW_SHOWNOACTIVATE", platform::kSwShowNormal, false,
         platform::kSwShowNoActivate, true, true},
    };
    for (const auto& c : cases) {
        platform::sim::SimWindows windows;
        windows.startupShow = c.startupShow;
        NoMessages handler;
        ASSERT_TRUE(windows.registerClass("C", handler).ok());
        const std::uint32_t style =
            platform::kWsPopup | (c.createVisible ? platform::kWsVisible : 0);
        const auto first = windows.createWindow(0, "C", "first", style, 0, 0, 10, 10);
        if (!c.createVisible) windows.show(first, c.command);
        EXPECT_EQ(windows.window(first)->visible, c.firstVisible) << c.name;
        EXPECT_EQ(windows.window(first)->activated, c.firstActivated) << c.name;
        // Once used, the start-up command is gone: the next show does what it says.
        const auto second =
            windows.createWindow(0, "C", "second", platform::kWsPopup, 0, 0, 10, 10);
        windows.show(second, platform::kSwShow);
        EXPECT_TRUE(windows.window(second)->visible) << c.name;
        EXPECT_EQ(windows.foreground(), second) << c.name;
        // And a hide hides.
        windows.show(second, platform::kSwHide);
        EXPECT_FALSE(windows.window(second)->visible) << c.name;
        EXPECT_EQ(windows.foreground(), 0u) << c.name;
    }
}

// The draw calls of one paint on a window of the given client size.
std::vector<DrawCall> paintOn(std::int32_t width, std::int32_t height,
                              const std::function<void(platform::Canvas&)>& paint,
                              bool failFonts = false) {
    NoMessages handler;
    platform::sim::SimWindows windows;
    windows.failFonts = failFonts;
    EXPECT_TRUE(windows.registerClass("c", handler).ok());
    const auto window = windows.createWindow(0, "c", "t", 0, 0, 0, width, height);
    {
        auto canvas = windows.beginPaint(window);
        paint(*canvas);
    }
    return windows.window(window)->lastPaint;
}

std::vector<DrawCall> paintMarkers(const timeline::Timeline& events,
                                   const overlay::DragState& drag = {}, std::int32_t width = 1920) {
    return paintOn(width, 1080, [&](platform::Canvas& canvas) {
        overlay::paintMarkerLayer(canvas, events, drag, "ko");
    });
}

TEST(OverlayPainting, MarkerNumbersShrinkWithTheirDigits) {
    timeline::Timeline events;
    for (int i = 0; i < 100; ++i) events.push_back(click(100 + i, 300));
    const auto calls = paintMarkers(events);
    std::vector<DrawCall> numberFonts;
    for (const auto& c : only(calls, Kind::PushFont)) {
        if (c.face == "Segoe UI") numberFonts.push_back(c);
    }
    ASSERT_EQ(numberFonts.size(), 100u);
    EXPECT_EQ(numberFonts[8].height, 23);   // marker 9
    EXPECT_EQ(numberFonts[9].height, 20);   // marker 10
    EXPECT_EQ(numberFonts[99].height, 17);  // marker 100
    for (const auto& f : numberFonts) EXPECT_EQ(f.weight, 700);
    const auto numbers = only(calls, Kind::DrawTextCentred);
    EXPECT_EQ(numbers[99].text, u"100");
    EXPECT_EQ(numbers[99].rect, (Rect{199 - 23, 300 - 15, 199 + 23, 300 + 15}));
}

TEST(OverlayPainting, TheGuideFollowsTheWidthRules) {
    struct Case {
        std::int32_t width;
        std::optional<std::int32_t> panelRight;
    } cases[] = {{274, std::nullopt}, {275, 261}, {762, 748}, {3840, 748}};
    for (const auto& c : cases) {
        const auto calls = paintMarkers({}, {}, c.width);
        const auto frames = only(calls, Kind::Frame);
        if (!c.panelRight) {
            EXPECT_TRUE(frames.empty()) << c.width;
            EXPECT_TRUE(only(calls, Kind::TextOut).empty()) << c.width;
            // Only the see-through background.
            ASSERT_EQ(only(calls, Kind::Fill).size(), 1u) << c.width;
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << c.width;
        EXPECT_EQ(frames[0].rect, (Rect{14, 14, *c.panelRight, 101})) << c.width;
        EXPECT_EQ(frames[0].colour, overlay::colours::kGuideBorder);
    }
    // The full panel: 734 pixels wide, 87 high, behind an accent bar, three lines of text.
    const auto calls = paintMarkers({}, {}, 762);
    const auto fills = only(calls, Kind::Fill);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].rect, (Rect{0, 0, 762, 1080}));
    EXPECT_EQ(fills[0].colour, overlay::colours::kTransparencyKey);
    EXPECT_EQ(fills[1].rect, (Rect{14, 14, 748, 101}));
    EXPECT_EQ(fills[1].colour, overlay::colours::kGuidePanel);
    EXPECT_EQ(fills[2].rect, (Rect{14, 14, 19, 101}));
    EXPECT_EQ(fills[2].colour, overlay::colours::kGuideAccent);
}

TEST(OverlayPainting, GuideTextsComeInTheLanguageWithTheirFontsAndColours) {
    const auto calls = paintOn(1920, 1080, [](platform::Canvas& canvas) {
        overlay::drawOverlayGuide(canvas, 1920, "en");
    });
    const auto texts = only(calls, Kind::TextOut);
    const auto fonts = only(calls, Kind::PushFont);
    const auto colours = only(calls, Kind::TextColour);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(fonts.size(), 3u);
    ASSERT_EQ(colours.size(), 3u);
    const struct {
        const char* key;
        std::int32_t y, height, weight;
        platform::Rgb colour;
    } lines[] = {
        {"overlayTitle", 23, 22, 700, overlay::colours::kGuideTitle},
        {"overlayInstruction", 52, 16, 500, overlay::colours::kGuideInstruction},
        {"overlayKeys", 77, 15, 650, overlay::colours::kGuideKeys},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, base::utf8ToUtf16(overlay::nativeTextIn("en", lines[i].key)));
        EXPECT_EQ(texts[i].x, 30);
        EXPECT_EQ(texts[i].y, lines[i].y);
        EXPECT_EQ(fonts[i].face, "Malgun Gothic");
        EXPECT_EQ(fonts[i].height, lines[i].height);
        EXPECT_EQ(fonts[i].weight, lines[i].weight);
        EXPECT_EQ(colours[i].colour, lines[i].colour);
    }
    EXPECT_EQ(only(calls, Kind::PopFont).size(), 3u);
}

TEST(OverlayPainting, AFontThatCannotBeMadeStillDrawsTheTextAndSelectsNothing) {
    const auto calls = paintOn(
        1920, 1080,
        [](platform::Canvas& canvas) {
            overlay::drawGuideText(canvas, 5, 6, "안녕", 22, 700, platform::Rgb{1, 2, 3});
            overlay::drawMarkerNumber(canvas, 50, 50, "7");
        },
        true);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::TextColour);
    EXPECT_EQ(calls[1].kind, Kind::TextOut);
    EXPECT_EQ(calls[1].text, u"안녕");
    EXPECT_EQ(calls[3].kind, Kind::DrawTextCentred);
    EXPECT_TRUE(only(calls, Kind::PopFont).empty());
}

TEST(OverlayPainting, AtMost500MarkersAndTheDraggedOneGrowsWithAHalo) {
    timeline::Timeline events;
    timeline::Event wait{"wait"};
    events.push_back(wait);
    for (int i = 0; i < 501; ++i) events.push_back(click(1000 + i, 500));
    overlay::DragState drag{.originX = 100, .originY = -50, .dragIndex = 2, .dragging = true};
    const auto calls = paintMarkers(events, drag);
    const auto numbers = only(calls, Kind::DrawTextCentred);
    ASSERT_EQ(numbers.size(), 500u);
    EXPECT_EQ(numbers.back().text, u"500");

    // Marker 1 (index 1) is plain, marker 2 (index 2) is the dragged one.
    const auto ellipses = only(calls, Kind::Ellipse);
    const auto box = [](std::int32_t cx, std::int32_t cy, std::int32_t r) {
        return Rect{cx - r, cy - r, cx + r, cy + r};
    };
    namespace c = overlay::colours;
    const std::int32_t cx1 = 1000 - 100, cy = 500 + 50, cx2 = 1001 - 100;
    const std::vector<std::pair<Rect, platform::Rgb>> expected = {
        {box(cx1 + 1, cy + 3, 24), c::kMarkerShadow}, {box(cx1, cy, 23), c::kMarkerOutline},
        {box(cx1, cy, 22), c::kMarkerRing},           {box(cx1, cy, 20), c::kMarkerDisc},
        {box(cx2 + 1, cy + 3, 26), c::kMarkerShadow}, {box(cx2, cy, 27), c::kMarkerHalo},
        {box(cx2, cy, 25), c::kMarkerOutline},        {box(cx2, cy, 24), c::kMarkerRing},
        {box(cx2, cy, 22), c::kMarkerDisc},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ellipses[i].rect, expected[i].first) << i;
        EXPECT_EQ(ellipses[i].colour, expected[i].second) << i;
    }
    EXPECT_EQ(ellipses.size(), 500u * 4 + 1);
}

// The point a colour wait looks at is drawn as a marker, numbered with the clicks in list order.
TEST(OverlayPainting, AColourWaitsPointIsNumberedWithTheClicks) {
    timeline::Event colorWait = click(300, 200);
    colorWait.type = "wait_color";
    timeline::Event move = click(0, 0);
    move.type = "move";
    const auto calls = paintMarkers({click(10, 10), move, colorWait, click(20, 20)}, {});
    std::vector<std::u16string> numbers;
    for (const auto& call : only(calls, Kind::DrawTextCentred)) numbers.push_back(call.text);
    EXPECT_EQ(numbers, (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(only(calls, Kind::Ellipse).size(), 3u * 4);
}

TEST(OverlayPainting, TheIndicatorSaysWhatRunsAndOtherwiseOnlyShowsItsPanel) {
    const auto idle = paintOn(290, 72, [](platform::Canvas& canvas) {
        overlay::paintIndicator(canvas, overlay::RunLabel::None, "ko");
    });
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[0].rect, (Rect{0, 0, 290, 72}));
    EXPECT_EQ(idle[0].colour, overlay::colours::kIndicatorBackground);
    EXPECT_EQ(idle[1].rect, (Rect{0, 0, 4, 72}));
    EXPECT_EQ(idle[1].colour, overlay::colours::kIndicatorBar);

    const struct {
        overlay::RunLabel label;
        const char* key;
        platform::Rgb dot;
    } cases[] = {
        {overlay::RunLabel::Recording, "recording", overlay::colours::kIndicatorRecording},
        {overlay::RunLabel::Playing, "running", overlay::colours::kIndicatorPlaying},
    };
    for (const auto& c : cases) {
        const auto calls = paintOn(290, 72, [&](platform::Canvas& canvas) {
            overlay::paintIndicator(canvas, c.label, "ja");
        });
        const auto dots = only(calls, Kind::Ellipse);
        ASSERT_EQ(dots.size(), 1u) << c.key;
        EXPECT_EQ(dots[0].rect, (Rect{18, 22, 28, 32}));
        EXPECT_EQ(dots[0].colour, c.dot);
        const auto texts = only(calls, Kind::TextOut);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, base::utf8ToUtf16(overlay::nativeTextIn("ja", c.key)));
        EXPECT_EQ(std::pair(texts[0].x, texts[0].y), std::pair(38, 13));
        EXPECT_EQ(texts[1].text, base::utf8ToUtf16(overlay::nativeTextIn("ja", "stopHint")));
        EXPECT_EQ(std::pair(texts[1].x, texts[1].y), std::pair(18, 44));
        const auto fonts = only(calls, Kind::PushFont);
        EXPECT_EQ(std::pair(fonts[0].height, fonts[0].weight), std::pair(19, 700));
        EXPECT_EQ(std::pair(fonts[1].height, fonts[1].weight), std::pair(14, 500));
    }
}

// ---- the windows on the UI thread ---------------------------------------------------------------

constexpr std::int32_t kLeft = -1280, kTop = -200;  // a monitor left of and above the primary

class OverlayWindowsTest : public ::testing::Test {
protected:
    OverlayWindowsTest() {
        fake.input->setVirtualScreen({kLeft, kTop, 3200, 1280});
        agent.emplace(fake.platform);
        agent->uiTasks().attach(fake.uiThread);
        agent->setExePath(data / "QuorvantileAgent.exe");
        ui.emplace(*agent, fake.platform);
    }

    void handle(std::uint32_t message, std::uintptr_t wParam = 0) {
        ASSERT_TRUE(ui->handleMessage({0, message, wParam, 0}));
    }
    // A start of `mode` as the endpoints make it, the UI thread (this test) running its task as
    // soon as it is posted.
    base::Status start(agent::Mode mode) {
        fake.onPost([this](const platform::Message& posted) {
            if (posted.message == agent::kMsgRunTask) handle(posted.message, posted.wParam);
        });
        const agent::StartOperation operation{mode, "no answer", "not started", false};
        auto answer = agent->startAndAnswer(
            operation, [](agent::Run::Claim&, agent::WorkingMacro&) { return base::Status(); });
        fake.onPost(nullptr);
        return answer;
    }
    base::Status open() { return start(agent::Mode::Overlay); }
    const overlay::OverlayWindows& overlay() const { return ui->windows(); }
    platform::WindowHandle scrim() const { return overlay().scrimWindow(); }
    platform::WindowHandle marker() const { return overlay().markerWindow(); }
    // A mouse message on the scrim at a client point.
    void mouse(std::uint32_t message, std::int32_t x, std::int32_t y, bool leftDown = false) {
        fake.windows->send(scrim(), message, leftDown ? platform::kMkLButton : 0, lparam(x, y));
    }
    int saves() { return data_testing::takeSaves(agent->paths().workspaceFile); }
    // The messages posted, the starts' tasks left out.
    std::vector<std::uint32_t> posted() const {
        auto out = fake.postedMessages();
        std::erase(out, agent::kMsgRunTask);
        return out;
    }

    data_testing::TempFolder data;
    testing_support::FakePlatform fake;
    std::optional<agent::Agent> agent;
    std::optional<app::UiThread> ui;
};

TEST_F(OverlayWindowsTest, OpeningMakesAVeilAndAClickThroughMarkerLayerOverEveryMonitor) {
    ui->registerWindowClass();
    ASSERT_TRUE(open().ok());
    EXPECT_TRUE(ui->stopHotkeyArmed());

    const auto veil = fake.windows->window(scrim());
    ASSERT_TRUE(veil);
    EXPECT_EQ(veil->className, "QuorvantileOverlayClassV3");
    EXPECT_EQ(veil->title, "Quor Vantile 실제 Windows 좌표 배치");
    EXPECT_EQ(veil->extendedStyle, 524424u);
    EXPECT_EQ(veil->style, 2147483648u);
    EXPECT_EQ(veil->screen, (Rect{kLeft, kTop, kLeft + 3200, kTop + 1280}));
    ASSERT_TRUE(veil->layered);
    EXPECT_EQ(veil->layered->alpha, 71);
    EXPECT_EQ(veil->layered->flags, platform::kLwaAlpha);
    EXPECT_TRUE(veil->activated);
    EXPECT_EQ(fake.windows->foreground(), scrim());

    const auto layer = fake.windows->window(marker());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->title, "Quor Vantile 좌표 표시");
    EXPECT_EQ(layer->extendedStyle, 134742184u);
    EXPECT_EQ(layer->screen, veil->screen);
    ASSERT_TRUE(layer->layered);
    EXPECT_EQ(layer->layered->colourKey, (platform::Rgb{255, 0, 255}));
    EXPECT_EQ(layer->layered->flags, platform::kLwaColorKey);
    EXPECT_TRUE(layer->visible);
    EXPECT_FALSE(layer->activated);
    EXPECT_GE(layer->raises, 1);
    EXPECT_EQ(agent->windowHandles().markerWindow.load(), marker());
    // Every click falls through the marker layer to the veil.
    EXPECT_EQ(fake.windows->send(marker(), platform::kWmNcHitTest), platform::kHtTransparent);

    // A second open message leaves the open overlay as it is and answers success.
    const auto before = fake.windows->liveWindows().size();
    EXPECT_TRUE(open().ok());
    EXPECT_EQ(fake.windows->liveWindows().size(), before);
    EXPECT_EQ(overlay().scrimWindow(), veil->handle);
}

// The installer starts the agent with SW_HIDE. The agent spends that command at start on a
// window nobody sees, so the veil of its first overlay shows and takes the clicks instead of
// being an invisible layer they fall through.
TEST_F(OverlayWindowsTest, AfterAHiddenStartTheFirstOverlayIsVisible) {
    fake.windows->startupShow = platform::kSwHide;
    ui->registerWindowClass();
    // The window that took the start-up command is gone again and was never visible.
    const auto spent = fake.windows->window(0x10010);
    ASSERT_TRUE(spent);
    EXPECT_EQ(spent->title, "Quor Vantile");
    EXPECT_TRUE(spent->destroyed);
    EXPECT_FALSE(spent->activated);
    EXPECT_TRUE(fake.windows->liveWindows().empty());

    ASSERT_TRUE(open().ok());
    const auto veil = fake.windows->window(scrim());
    ASSERT_TRUE(veil);
    EXPECT_TRUE(veil->visible);
    EXPECT_TRUE(veil->activated);
    EXPECT_EQ(fake.windows->foreground(), scrim());
    const auto layer = fake.windows->window(marker());
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->visible);
}

// Two positions placed, the first dragged, the second deleted, Enter: exactly the dragged click
// remains, in screen coordinates, and is saved.
TEST_F(OverlayWindowsTest, PlaceDragDeleteAndEnterLeaveTheEditedMacroSaved) {
    ui->registerWindowClass();
    ASSERT_TRUE(open().ok());
    mouse(platform::kWmLButtonDown, 100, 150);
    EXPECT_EQ(fake.windows->capture(), scrim());
    mouse(platform::kWmLButtonUp, 100, 150);
    EXPECT_EQ(fake.windows->capture(), 0u);
    mouse(platform::kWmLButtonDown, 900, 600);
    mouse(platform::kWmLButtonUp, 900, 600);
    ASSERT_EQ(agent::AgentProbe(*agent).events().size(), 2u);

    // Drag marker 1 by (+120, +80); moves without the button held do nothing.
    mouse(platform::kWmLButtonDown, 110, 160);
    EXPECT_EQ(overlay().drag().dragIndex, 0);
    mouse(platform::kWmMouseMove, 170, 190, true);
    mouse(platform::kWmMouseMove, 220, 230, true);
    mouse(platform::kWmMouseMove, 400, 400, false);
    mouse(platform::kWmLButtonUp, 220, 230);
    mouse(platform::kWmRButtonDown, 905, 598);
    EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u);
    // The marker layer repaints from a copy, at client positions.
    const auto numbers = only(fake.windows->paint(marker()), Kind::DrawTextCentred);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].rect, (Rect{220 - 23, 230 - 15, 220 + 23, 230 + 15}));

    fake.windows->send(scrim(), platform::kWmKeyDown, 'A');  // other keys do not close
    EXPECT_NE(scrim(), 0u);
    fake.windows->send(scrim(), platform::kWmKeyDown, platform::kVkReturn);
    EXPECT_EQ(scrim(), 0u);
    EXPECT_EQ(marker(), 0u);
    EXPECT_TRUE(fake.windows->liveWindows().empty());
    EXPECT_EQ(agent->windowHandles().markerWindow.load(), 0u);
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_FALSE(ui->stopHotkeyArmed());

    timeline::Event dragged = click(kLeft + 220, kTop + 230);
    dragged.delayMs = 200;
    EXPECT_EQ(agent::AgentProbe(*agent).events(), timeline::Timeline{dragged});
    const auto saved = storage::decode(data_testing::readText(agent->paths().workspaceFile));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(*saved, timeline::Timeline{dragged});
}

TEST_F(OverlayWindowsTest, APressBetweenTwoEquallyNearMarkersDragsTheEarlier) {
    agent::AgentProbe(*agent).setEvents(
        {click(kLeft + 480, kTop + 300), click(kLeft + 520, kTop + 300)});
    ui->registerWindowClass();
    ASSERT_TRUE(open().ok());
    mouse(platform::kWmLButtonDown, 500, 300);
    mouse(platform::kWmMouseMove, 500, 700, true);
    EXPECT_EQ(agent::AgentProbe(*agent).events()[0], click(kLeft + 500, kTop + 700));
    EXPECT_EQ(agent::AgentProbe(*agent).events()[1], click(kLeft + 520, kTop + 300));
}

TEST_F(OverlayWindowsTest, AtTheTimelineLimitAPressOnEmptySpaceAddsNothingAndDragsNothing) {
    agent::AgentProbe(*agent).setEvents(
        timeline::Timeline(timeline::kMaxActions, timeline::Event{"wait"}));
    ui->registerWindowClass();
    ASSERT_TRUE(open().ok());
    mouse(platform::kWmLButtonDown, 10, 10);
    EXPECT_EQ(agent::AgentProbe(*agent).events().size(), timeline::kMaxActions);
    EXPECT_EQ(fake.windows->capture(), 0u);
    EXPECT_FALSE(overlay().drag().dragging);
}

TEST_F(OverlayWindowsTest, EscapeAndF8CloseKeepingTheChanges) {
    ui->registerWindowClass();
    for (const bool byF8 : {false, true}) {
        agent::AgentProbe(*agent).setEvents({});
        ASSERT_TRUE(open().ok());
        mouse(platform::kWmLButtonDown, 40, 40);
        mouse(platform::kWmLButtonUp, 40, 40);
        fake.queue->clearPosted();
        if (byF8) {
            // The global hotkey stops everything; the stop message then closes the windows.
            handle(platform::kWmHotkey, 1);
            EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgStopInput}));
            EXPECT_EQ(agent->mode(), agent::Mode::Idle);
            handle(agent::kMsgStopInput, fake.queue->posted().back().second.wParam);
        } else {
            fake.windows->send(scrim(), platform::kWmKeyDown, platform::kVkEscape);
        }
        EXPECT_FALSE(overlay().overlayOpen()) << byF8;
        EXPECT_TRUE(fake.windows->liveWindows().empty()) << byF8;
        EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u) << byF8;
        EXPECT_GE(saves(), 1) << byF8;
        EXPECT_FALSE(ui->stopHotkeyArmed()) << byF8;
    }
}

// The browser keeps the foreground when its page opens the overlay: Enter, Escape and F8 reach
// the overlay through the hook thread's key filter all the same and go no further, every other
// key goes on to the window in front, and once the overlay is closed nothing is held back.
TEST_F(OverlayWindowsTest, TheOverlayGetsItsKeysWhileAnotherWindowIsInFront) {
    ui->registerWindowClass();
    const auto press = [&](std::uint32_t key, bool release) {
        fake.hooks->physicalKey(key, release);
    };
    const auto passed = [&] {
        std::vector<platform::Action> out;
        for (const auto& seen : fake.hooks->passedOn()) out.push_back(seen.action);
        return out;
    };
    // Handles what was posted, and what that posts in turn, as the UI thread's loop would.
    const auto runLoop = [&] {
        for (auto all = fake.queue->posted(); !all.empty(); all = fake.queue->posted()) {
            fake.queue->clearPosted();
            for (const auto& [thread, message] : all) handle(message.message, message.wParam);
        }
    };
    const std::uint32_t keys[] = {platform::kVkReturn, platform::kVkEscape, platform::kVkF8};
    for (const std::uint32_t key : keys) {
        agent::AgentProbe(*agent).setEvents({});
        ASSERT_TRUE(open().ok()) << key;
        EXPECT_EQ(fake.hooks->keyFilters(), 1u) << key;
        mouse(platform::kWmLButtonDown, 40, 40);
        mouse(platform::kWmLButtonUp, 40, 40);
        fake.windows->setForegroundElevated(false);
        ASSERT_NE(fake.windows->foreground(), scrim()) << key;
        fake.queue->clearPosted();
        const auto before = passed();

        press('A', false);
        press('A', true);
        press(key, false);
        EXPECT_EQ(fake.postedMessages(), std::vector<std::uint32_t>{agent::kMsgOverlayKey}) << key;
        runLoop();
        EXPECT_FALSE(overlay().overlayOpen()) << key;
        EXPECT_EQ(agent->mode(), agent::Mode::Idle) << key;
        EXPECT_EQ(agent::AgentProbe(*agent).events().size(), 1u) << key;
        EXPECT_GE(saves(), 1) << key;
        EXPECT_FALSE(ui->stopHotkeyArmed()) << key;
        EXPECT_EQ(fake.hooks->keyFilters(), 0u) << key;

        // Closed: the key's own release and a second press go on to the window in front.
        press(key, true);
        press(key, false);
        press(key, true);
        EXPECT_TRUE(fake.postedMessages().empty()) << key;
        auto expected = before;
        for (const auto& action : {platform::keyAction('A', false), platform::keyAction('A', true),
                                   platform::keyAction(key, true), platform::keyAction(key, false),
                                   platform::keyAction(key, true)}) {
            expected.push_back(action);
        }
        EXPECT_EQ(passed(), expected) << key;
    }
}

// A desktop that cannot hold keys back (X11) refuses the filter: the overlay opens all the same,
// passes every key on, and still closes on its veil's own Enter.
TEST_F(OverlayWindowsTest, WithoutAKeyFilterTheOverlayKeepsItsVeilsKeys) {
    ui->registerWindowClass();
    fake.hooks->refuseKeyFilter("keys cannot be held back on this desktop");
    ASSERT_TRUE(open().ok());
    EXPECT_EQ(fake.hooks->keyFilters(), 0u);
    EXPECT_EQ(agent::AgentProbe(*agent).lastError(), "");
    fake.queue->clearPosted();
    fake.hooks->physicalKey(platform::kVkReturn, false);
    EXPECT_TRUE(fake.postedMessages().empty());
    ASSERT_EQ(fake.hooks->passedOn().size(), 1u);
    EXPECT_EQ(fake.hooks->passedOn()[0].action, platform::keyAction(platform::kVkReturn, false));
    EXPECT_TRUE(overlay().overlayOpen());
    fake.windows->send(scrim(), platform::kWmKeyDown, platform::kVkReturn);
    EXPECT_FALSE(overlay().overlayOpen());
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
}

TEST_F(OverlayWindowsTest, WindowFailuresAnswerWithTheirTextsAndLeaveNothingOpen) {
    using platform::sim::SimWindows;
    const auto titled = [](std::string_view title) {
        return [title](std::string_view t) { return t == title; };
    };
    const std::string scrimText =
        "Windows 반투명 화면 생성 실패: 실행 도구를 업데이트했는지 확인해 주세요";
    const std::string markerText = "클릭 아이콘 표시창을 열지 못했습니다";
    struct Case {
        const char* name;
        std::function<void(SimWindows&)> arrange;
        std::string text;
        int saves;  // a failed marker layer closes through destroyOverlay, which saves
    } cases[] = {
        {"veil not created", [&](SimWindows& w) { w.failCreate = titled(overlay::kScrimTitle); },
         scrimText, 0},
        {"veil alpha refused", [&](SimWindows& w) { w.failLayered = titled(overlay::kScrimTitle); },
         scrimText, 0},
        {"veil alpha reads back 70",
         [](SimWindows& w) {
             w.readBack = platform::LayeredAttributes{{}, 70, platform::kLwaAlpha};
         },
         scrimText, 0},
        {"veil alpha without the alpha flag",
         [](SimWindows& w) {
             w.readBack = platform::LayeredAttributes{{}, 71, platform::kLwaColorKey};
         },
         scrimText, 0},
        {"veil attributes cannot be read",
         [](SimWindows& w) { w.readBack = std::optional<platform::LayeredAttributes>{}; },
         scrimText, 0},
        {"marker layer not created",
         [&](SimWindows& w) { w.failCreate = titled(overlay::kMarkerTitle); }, markerText, 1},
        {"marker layer colour key refused",
         [&](SimWindows& w) { w.failLayered = titled(overlay::kMarkerTitle); }, markerText, 1},
    };
    ui->registerWindowClass();
    for (const auto& c : cases) {
        fake.windows->failCreate = nullptr;
        fake.windows->failLayered = nullptr;
        fake.windows->readBack.reset();
        c.arrange(*fake.windows);
        agent::AgentProbe(*agent).setLastError("");
        const auto answer = open();
        ASSERT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.error().text(), c.text) << c.name;
        EXPECT_EQ(agent::AgentProbe(*agent).lastError(), c.text) << c.name;
        EXPECT_EQ(agent->mode(), agent::Mode::Idle) << c.name;
        EXPECT_FALSE(ui->stopHotkeyArmed()) << c.name;
        EXPECT_TRUE(fake.windows->liveWindows().empty()) << c.name;
        EXPECT_EQ(agent->windowHandles().markerWindow.load(), 0u) << c.name;
        EXPECT_EQ(saves(), c.saves) << c.name;
    }
}

TEST_F(OverlayWindowsTest, F8HeldElsewhereOrNoWindowClassRefuseTheOverlay) {
    ui->registerWindowClass();
    fake.hotkeys->holdInOtherProcess(0, platform::kVkF8);
    auto answer = open();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text(), "F8 단축키 등록 실패: Hot key is already registered.");
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgStopInput}));
    EXPECT_TRUE(fake.windows->liveWindows().empty());

    // Registration refused at start: recorded, and no window can be made afterwards.
    testing_support::FakePlatform other;
    other.windows->failRegister = true;
    agent::Agent second(other.platform);
    app::UiThread secondUi(second, other.platform);
    secondUi.registerWindowClass();
    EXPECT_EQ(agent::AgentProbe(second).lastError(),
              "오버레이 클래스 등록 실패: the simulated desktop refused the class");
}

TEST_F(OverlayWindowsTest, ShutdownClosesAnOpenOverlayAndSaves) {
    ui->registerWindowClass();
    ASSERT_TRUE(open().ok());
    mouse(platform::kWmLButtonDown, 40, 40);
    ui->shutdown();
    EXPECT_TRUE(fake.windows->liveWindows().empty());
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(fake.hotkeys->registrations().empty());
}

// ---- the run-status indicator -------------------------------------------------------------------

TEST_F(OverlayWindowsTest, TheIndicatorShowsWithoutFocusAndGoesWhenTheRunEnds) {
    ui->registerWindowClass();
    const auto answer = start(agent::Mode::Playing);
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(agent->mode(), agent::Mode::Playing);
    EXPECT_TRUE(ui->stopHotkeyArmed());

    const auto indicator = overlay().indicatorWindow();
    const auto w = fake.windows->window(indicator);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->title, "Quor Vantile · 실행 상태");
    EXPECT_EQ(w->extendedStyle, 134742184u);
    EXPECT_EQ(w->style, 2415919104u);
    EXPECT_EQ(w->screen, (Rect{kLeft + 18, kTop + 18, kLeft + 18 + 290, kTop + 18 + 72}));
    ASSERT_TRUE(w->layered);
    EXPECT_EQ(w->layered->alpha, 255);
    EXPECT_FALSE(w->activated);
    EXPECT_EQ(agent->windowHandles().indicatorWindow.load(), indicator);
    EXPECT_EQ(fake.windows->send(indicator, platform::kWmNcHitTest), platform::kHtTransparent);
    const auto texts = only(fake.windows->paint(indicator), Kind::TextOut);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"매크로 실행 중");

    // A refresh repaints; the end of this playback takes the panel and F8 away.
    handle(agent::kMsgRefreshIndicator);
    EXPECT_EQ(fake.windows->invalidated().back(), indicator);
    agent::AgentProbe(*agent).setMode(agent::Mode::Idle);
    handle(agent::kMsgRefreshIndicator, agent::AgentProbe(*agent).currentRun());
    EXPECT_FALSE(overlay().indicatorShown());
    EXPECT_TRUE(fake.windows->window(indicator)->destroyed);
    EXPECT_EQ(agent->windowHandles().indicatorWindow.load(), 0u);
    EXPECT_FALSE(ui->stopHotkeyArmed());

    // The stop message takes it down too.
    ASSERT_TRUE(ui->windows().indicatorWindow() == 0);
    ASSERT_TRUE(start(agent::Mode::Recording).ok());
    ASSERT_TRUE(overlay().indicatorShown());
    handle(agent::kMsgStopInput, agent::AgentProbe(*agent).currentRun());
    EXPECT_FALSE(overlay().indicatorShown());
    EXPECT_TRUE(fake.windows->liveWindows().empty());
}

TEST_F(OverlayWindowsTest, AnIndicatorThatCannotBeMadeStopsTheRun) {
    ui->registerWindowClass();
    fake.windows->failCreate = [](std::string_view t) { return t == overlay::kIndicatorTitle; };
    const auto answer = start(agent::Mode::Playing);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text(), "매크로 실행 상태 표시창을 만들지 못했습니다");
    EXPECT_EQ(agent::AgentProbe(*agent).lastError(), "매크로 실행 상태 표시창을 만들지 못했습니다");
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    EXPECT_EQ(posted(), (std::vector<std::uint32_t>{agent::kMsgStopInput}));
}

// ---- /api/overlay -------------------------------------------------------------------------------

TEST_F(OverlayWindowsTest, TheEndpointOpensTheOverlayOnceAndRefusesWhileBusy) {
    ui->registerWindowClass();
    agent->setApiToken(std::string(64, 'a'));
    const api::Api api = api::makeAPI(*agent);
    // The UI thread answers as soon as the request posts to it.
    fake.onPost([&](const platform::Message& posted) {
        if (posted.message == agent::kMsgRunTask) handle(posted.message, posted.wParam);
    });
    const auto call = [&](const char* method) {
        const http::Request request =
            testing_support::editorRequest(method, "/api/overlay", "", agent->apiToken());
        http::Response response;
        api(request, response);
        return std::pair(response.status, response.body);
    };
    agent::AgentProbe(*agent).setLastError("an old failure");
    EXPECT_EQ(call("GET"), std::pair(403, std::string("Forbidden\n")));
    EXPECT_EQ(call("POST"), std::pair(200, std::string("{\"ok\":true}\n")));
    EXPECT_EQ(agent->mode(), agent::Mode::Overlay);
    EXPECT_EQ(agent::AgentProbe(*agent).lastError(), "");
    EXPECT_TRUE(overlay().overlayOpen());
    EXPECT_EQ(call("POST"), std::pair(409, std::string("다른 작업이 진행 중입니다\n")));

    fake.windows->send(scrim(), platform::kWmClose);
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
    fake.windows->failCreate = [](std::string_view) { return true; };
    EXPECT_EQ(
        call("POST"),
        std::pair(409, std::string("Windows 반투명 화면 생성 실패: 실행 도구를 업데이트했는지 "
                                   "확인해 주세요\n")));
    EXPECT_EQ(agent->mode(), agent::Mode::Idle);
}

}  // namespace
