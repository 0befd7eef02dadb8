#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "agent/agent.h"
#include "api/endpoints.h"
#include "api/routes.h"
#include "base/json.h"
#include "platform/screen.h"

namespace api {

namespace {

constexpr std::string_view kBadPoint = "x와 y는 정수로 입력하세요";
constexpr std::string_view kOffScreen = "화면 좌표 범위 오류";
constexpr std::string_view kScreenUnreadable = "화면 색상을 읽을 수 없습니다";

// The value of `name` in a query of name=value pairs joined by "&", as an integer of 32 bits;
// nothing when it is missing, appears twice or is anything but a plain decimal integer.
std::optional<std::int32_t> queryInteger(std::string_view query, std::string_view name) {
    std::optional<std::int32_t> found;
    bool seen = false;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) != name) continue;
        if (seen || equals == std::string_view::npos) return std::nullopt;
        seen = true;
        const std::string_view digits = pair.substr(equals + 1);
        std::int32_t value = 0;
        const auto [next, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || next != digits.data() + digits.size() || digits.empty()) {
            return std::nullopt;
        }
        found = value;
    }
    return found;
}

}  // namespace

Handler pixelHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        const auto x = queryInteger(request.rawQuery, "x");
        const auto y = queryInteger(request.rawQuery, "y");
        if (!x || !y) {
            httpError(response, 400, kBadPoint);
            return;
        }
        auto& platform = agent.platform();
        if (!platform::onScreen(platform.input->virtualScreen(), *x, *y)) {
            httpError(response, 400, kOffScreen);
            return;
        }
        if (!platform.screen) {
            httpError(response, 500, kScreenUnreadable);
            return;
        }
        const auto color = platform.screen->pixel(*x, *y);
        if (!color) {
            httpError(response, 500, base::wrap(kScreenUnreadable, color.error()).text());
            return;
        }
        json::Writer w;
        w.beginObject();
        w.key("color").string(platform::colorText(*color));
        w.endObject();
        serveJSON(response, w.take());
    };
}

}  // namespace api
