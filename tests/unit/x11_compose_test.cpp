// The pure parts of the X11 desktop's windows and boxes: the packed coordinates of the mouse
// messages, the layered windows' colour key and alpha as pixels and as a SHAPE region, and the
// message boxes' buttons and answers. None of it touches an X server.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/x11_compose.h"

namespace {

using platform::Rect;
using platform::Rgb;
namespace x11 = platform::x11;

TEST(X11Compose, PointsPackAsMakeLParamAndReadBackSigned) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t packed;
    };
    const Case cases[] = {
        {0, 0, 0x00000000},         {10, 20, 0x0014000A}, {1279, 799, 0x031F04FF},
        {-1, 5, 0x0005FFFF},        {3, -2, 0xFFFE0003},  {-32768, 32767, 0x7FFF8000},
        {65536 + 7, 0, 0x00000007},  // only the low 16 bits travel
    };
    for (const auto& c : cases) {
        const auto lParam = x11::pointLParam(c.x, c.y);
        EXPECT_EQ(static_cast<std::uint32_t>(lParam), c.packed) << c.x << "," << c.y;
        // What the window procedure reads back: GET_X_LPARAM / GET_Y_LPARAM.
        const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
        const auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
        EXPECT_EQ(x, static_cast<std::int16_t>(c.x));
        EXPECT_EQ(y, static_cast<std::int16_t>(c.y));
    }
}

TEST(X11Compose, CompositorSelectionNamesTheScreen) {
    EXPECT_EQ(x11::compositorSelection(0), "_NET_WM_CM_S0");
    EXPECT_EQ(x11::compositorSelection(12), "_NET_WM_CM_S12");
}

TEST(X11Compose, ColourKeyAndAlphaBecomePremultipliedPixels) {
    const Rgb key{255, 0, 255};
    struct Case {
        std::uint32_t in;
        bool useKey;
        std::uint8_t alpha;
        std::uint32_t out;
    };
    const Case cases[] = {
        {0x00FF00FF, true, 255, 0x00000000},   // the key is see-through
        {0xFFFF00FF, true, 255, 0x00000000},   // whatever the unused byte holds
        {0x00FF00FE, true, 255, 0xFFFF00FE},   // one off the key is opaque
        {0x00FF00FF, false, 255, 0xFFFF00FF},  // no key: the key colour is a colour
        {0x000A0E13, false, 71, 0x47030405},   // the veil: 10,14,19 at 71, premultiplied
        {0x00FFFFFF, false, 0, 0x00000000},    // alpha 0: nothing shows
        {0x00FFFFFF, false, 128, 0x80808080},
        {0x00FF00FF, true, 71, 0x00000000},  // key and alpha together
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> pixels{c.in};
        x11::toPremultiplied(pixels, c.useKey, key, c.alpha);
        EXPECT_EQ(pixels[0], c.out) << std::hex << c.in << " alpha " << int{c.alpha};
    }
}

TEST(X11Compose, BlendOverWhatLayBeneath) {
    // The veil (10, 14, 19) at alpha 71 over light grey and black, and the two ends of alpha.
    std::vector<std::uint32_t> painted{0x000A0E13, 0x000A0E13, 0x00123456, 0x00123456};
    const std::vector<std::uint32_t> below{0x00C8C8C8, 0x00000000, 0x00ABCDEF, 0x00ABCDEF};
    std::vector<std::uint32_t> veil(painted.begin(), painted.begin() + 2);
    x11::blendOver(veil, std::vector<std::uint32_t>(below.begin(), below.begin() + 2), 71);
    EXPECT_EQ(veil[0], 0xFF939495u);  // 200 * 184/255 + c * 71/255
    EXPECT_EQ(veil[1], 0xFF030405u);
    std::vector<std::uint32_t> opaque{painted[2]};
    x11::blendOver(opaque, std::vector<std::uint32_t>{below[2]}, 255);
    EXPECT_EQ(opaque[0], 0xFF123456u);
    std::vector<std::uint32_t> clear{painted[3]};
    x11::blendOver(clear, std::vector<std::uint32_t>{below[3]}, 0);
    EXPECT_EQ(clear[0], 0xFFABCDEFu);
}

TEST(X11Compose, OpaqueRunsMergeRowsOfTheSameColumns) {
    const Rgb key{255, 0, 255};
    constexpr std::uint32_t kK = 0x00FF00FF;
    constexpr std::uint32_t kA = 0x00112233;
    // 5 wide, stride 6 (the last word of each row is padding and must be ignored).
    const std::vector<std::uint32_t> pixels{
        kK, kA, kA, kK, kK, kA,  //
        kK, kA, kA, kK, kA, kA,  //
        kK, kA, kA, kK, kA, kK,  //
        kK, kK, kK, kK, kK, kA,  //
        kA, kA, kA, kA, kA, kK,  //
    };
    const auto runs = x11::opaqueRuns(pixels, 5, 5, 6, key);
    const std::vector<Rect> expected{
        {1, 0, 3, 3},  // the column pair, three rows high
        {4, 1, 5, 3},  // the single column, from row 1
        {0, 4, 5, 5},  // the full last row
    };
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(x11::opaqueRuns(std::vector<std::uint32_t>(12, kK), 4, 3, 4, key).empty());
    EXPECT_EQ(x11::opaqueRuns(std::vector<std::uint32_t>(12, kA), 4, 3, 4, key),
              (std::vector<Rect>{{0, 0, 4, 3}}));
}

TEST(X11Compose, BoxButtonsAndDismissalFollowTheStyle) {
    using platform::kIdCancel;
    using platform::kIdNo;
    using platform::kIdOk;
    using platform::kIdYes;
    struct Case {
        std::uint32_t style;
        std::vector<x11::BoxButton> buttons;
        int dismissed;
    };
    const Case cases[] = {
        {platform::kMbOk, {{"확인", kIdOk}}, kIdOk},
        {platform::kMbOk | platform::kMbIconError, {{"확인", kIdOk}}, kIdOk},
        {platform::kMbOkCancel, {{"확인", kIdOk}, {"취소", kIdCancel}}, kIdCancel},
        {platform::kMbYesNo | platform::kMbIconQuestion, {{"예", kIdYes}, {"아니요", kIdNo}}, 0},
        {0x3, {{"예", kIdYes}, {"아니요", kIdNo}, {"취소", kIdCancel}}, kIdCancel},
        {0x6, {}, 0},  // CANCELTRYCONTINUE: not a box these show
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::boxButtons(c.style), c.buttons) << std::hex << c.style;
        EXPECT_EQ(x11::dismissAnswer(c.style), c.dismissed) << std::hex << c.style;
    }
}

}  // namespace
