#include "platform/x11/x11_compose.h"

#include <map>
#include <utility>

namespace platform::x11 {

std::intptr_t pointLParam(std::int32_t x, std::int32_t y) {
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint16_t>(x));
    const auto high = static_cast<std::uint32_t>(static_cast<std::uint16_t>(y));
    return static_cast<std::intptr_t>(low | (high << 16));
}

std::string compositorSelection(int screen) { return "_NET_WM_CM_S" + std::to_string(screen); }

std::uint32_t pixelOf(Rgb colour) {
    return 0xFF000000u | (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) |
           std::uint32_t{colour.b};
}

namespace {

constexpr std::uint32_t kMbTypeMask = 0xF;
constexpr std::uint32_t kMbYesNoCancel = 0x3;
// The labels of the buttons of a Korean system's message boxes.
constexpr std::string_view kOk = "확인";
constexpr std::string_view kCancel = "취소";
constexpr std::string_view kYes = "예";
constexpr std::string_view kNo = "아니요";

constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

// c * a / 255, rounded, for bytes.
std::uint32_t scale(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void toPremultiplied(std::span<std::uint32_t> pixels, bool useKey, Rgb key, std::uint8_t alpha) {
    const std::uint32_t keyRgb = pixelOf(key) & kRgbMask;
    const std::uint32_t a = alpha;
    for (auto& p : pixels) {
        const std::uint32_t rgb = p & kRgbMask;
        if (useKey && rgb == keyRgb) {
            p = 0;
            continue;
        }
        if (a == 255) {
            p = 0xFF000000u | rgb;
            continue;
        }
        const std::uint32_t r = scale((rgb >> 16) & 0xFF, a);
        const std::uint32_t g = scale((rgb >> 8) & 0xFF, a);
        const std::uint32_t b = scale(rgb & 0xFF, a);
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

void blendOver(std::span<std::uint32_t> painted, std::span<const std::uint32_t> below,
               std::uint8_t alpha) {
    const std::uint32_t a = alpha;
    const std::uint32_t rest = 255 - a;
    const std::size_t n = painted.size() < below.size() ? painted.size() : below.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t top = painted[i];
        const std::uint32_t under = below[i];
        std::uint32_t out = 0xFF000000u;
        for (const int shift : {16, 8, 0}) {
            const std::uint32_t c =
                scale((top >> shift) & 0xFF, a) + scale((under >> shift) & 0xFF, rest);
            out |= (c > 255 ? 255 : c) << shift;
        }
        painted[i] = out;
    }
}

std::vector<Rect> opaqueRuns(std::span<const std::uint32_t> pixels, std::int32_t width,
                             std::int32_t height, std::int32_t stride, Rgb key) {
    const std::uint32_t keyRgb = pixelOf(key) & kRgbMask;
    std::vector<Rect> out;
    // The runs of the row above, by their columns, with the index of the rectangle they extend.
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> open;
    for (std::int32_t y = 0; y < height; ++y) {
        std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> next;
        const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::int32_t x = 0;
        while (x < width) {
            while (x < width && (pixels[row + static_cast<std::size_t>(x)] & kRgbMask) == keyRgb) {
                ++x;
            }
            if (x >= width) break;
            const std::int32_t start = x;
            while (x < width && (pixels[row + static_cast<std::size_t>(x)] & kRgbMask) != keyRgb) {
                ++x;
            }
            const auto columns = std::make_pair(start, x);
            if (const auto above = open.find(columns); above != open.end()) {
                out[above->second].bottom = y + 1;
                next.emplace(columns, above->second);
            } else {
                out.push_back(Rect{start, y, x, y + 1});
                next.emplace(columns, out.size() - 1);
            }
        }
        open = std::move(next);
    }
    return out;
}

std::vector<BoxButton> boxButtons(std::uint32_t style) {
    switch (style & kMbTypeMask) {
        case kMbOk: return {{kOk, kIdOk}};
        case kMbOkCancel: return {{kOk, kIdOk}, {kCancel, kIdCancel}};
        case kMbYesNoCancel: return {{kYes, kIdYes}, {kNo, kIdNo}, {kCancel, kIdCancel}};
        case kMbYesNo: return {{kYes, kIdYes}, {kNo, kIdNo}};
        default: return {};
    }
}

int dismissAnswer(std::uint32_t style) {
    switch (style & kMbTypeMask) {
        case kMbOk: return kIdOk;
        case kMbOkCancel:
        case kMbYesNoCancel: return kIdCancel;
        default: return 0;
    }
}

}  // namespace platform::x11
