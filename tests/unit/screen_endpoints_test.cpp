// GET /api/pixel: the colour at a point of the virtual screen, for the editor's own tab.
#include <gtest/gtest.h>

#include <string>

#include "editor_request.h"
#include "platform/sim/sim_screen.h"
#include "running_agent.h"

namespace {

struct Answer {
    int status = 0;
    std::string body;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& a, std::ostream* out) { *out << a.status << " " << a.body; }

Answer askPixel(testing_support::RunningAgent& run, const std::string& query,
                const std::string& token = testing_support::RunningAgent::kToken) {
    auto request = testing_support::editorRequest("GET", "/api/pixel", "", token);
    request.rawQuery = query;
    request.target += "?" + query;
    http::Response response;
    (*run.api)(request, response);
    return {response.status, response.body};
}

TEST(PixelEndpoint, ReadsThePointInsideTheVirtualScreenAndRefusesTheRest) {
    testing_support::RunningAgent run;
    run.fake.input->setVirtualScreen({-1280, -200, 3200, 1280});
    run.fake.screen->paint({-1280, -200, 1, 1}, {0x12, 0xab, 0xef});
    run.fake.screen->paint({1919, 1079, 1, 1}, {255, 0, 0});
    struct Case {
        std::string query;
        Answer answer;
    };
    const Answer offScreen{400, "화면 좌표 범위 오류\n"};
    const Answer badPoint{400, "x와 y는 정수로 입력하세요\n"};
    const Case cases[] = {
        {"x=-1280&y=-200", {200, "{\"color\":\"#12abef\"}\n"}},
        {"y=1079&x=1919", {200, "{\"color\":\"#ff0000\"}\n"}},
        {"x=0&y=0", {200, "{\"color\":\"#000000\"}\n"}},
        {"x=-1281&y=0", offScreen},
        {"x=0&y=-201", offScreen},
        {"x=1920&y=1080", offScreen},
        {"x=0&y=1080", offScreen},
        {"x=2147483647&y=0", offScreen},
        {"x=1&y=", badPoint},
        {"x=1", badPoint},
        {"x=1&y=2&x=3", badPoint},
        {"x=1.5&y=2", badPoint},
        {"x=+1&y=2", badPoint},
        {"x=99999999999&y=2", badPoint},
        {"", badPoint},
    };
    for (const auto& c : cases) EXPECT_EQ(askPixel(run, c.query), c.answer) << c.query;

    // A screen that cannot be read says why.
    run.fake.screen->refuseReads("BitBlt: Access is denied.");
    EXPECT_EQ(askPixel(run, "x=0&y=0"),
              (Answer{500, "화면 색상을 읽을 수 없습니다: BitBlt: Access is denied.\n"}));
    // Without the token the screen is not read at all.
    const auto reads = run.fake.screen->reads();
    EXPECT_EQ(askPixel(run, "x=0&y=0", std::string(64, 'b')), (Answer{403, "Forbidden\n"}));
    EXPECT_EQ(run.fake.screen->reads(), reads);
}

}  // namespace
