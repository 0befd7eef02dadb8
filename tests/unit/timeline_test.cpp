#include "timeline/timeline.h"

#include <gtest/gtest.h>

namespace {

using timeline::Event;
using timeline::Timeline;

Event click(std::int64_t x = 10, std::int64_t y = 20) {
    Event e;
    e.type = "click";
    e.x = x;
    e.y = y;
    e.button = "left";
    return e;
}

Event typed(std::string type) {
    Event e;
    e.type = std::move(type);
    return e;
}

Event waitColor(std::string color = "#ff0000", std::int64_t ms = 1000) {
    Event e;
    e.type = "wait_color";
    e.x = 40;
    e.y = 50;
    e.color = std::move(color);
    e.ms = ms;
    return e;
}

std::string validationText(const Timeline& events) {
    auto status = timeline::validate(events);
    return status.ok() ? "" : status.error().text();
}

TEST(TimelineValidate, LengthLimit) {
    Timeline events(20000, click());
    EXPECT_EQ(validationText(events), "");
    events.push_back(click());
    EXPECT_EQ(validationText(events), "최대 20,000개의 동작만 지원합니다");
    EXPECT_EQ(validationText({}), "");
}

TEST(TimelineValidate, FirstFailingActionDecides) {
    Timeline events(5, click());
    events[2].delayMs = -1;
    events[4].type = "jump";
    EXPECT_EQ(validationText(events), "3: 잘못된 대기 시간");
}

TEST(TimelineValidate, SingleActionRules) {
    struct Case {
        const char* name;
        Event event;
        std::string message;  // "" passes; otherwise the text after "1: "
    };
    auto with = [](Event e, auto change) {
        change(e);
        return e;
    };
    const Case cases[] = {
        {"type letter case", typed("Click"), "지원하지 않는 동작 \"Click\""},
        {"type with quote", typed("a\"b\n"), "지원하지 않는 동작 \"a\\\"b\\n\""},
        {"delay max", with(click(), [](Event& e) { e.delayMs = 600000; }), ""},
        {"delay over", with(click(), [](Event& e) { e.delayMs = 600001; }), "잘못된 대기 시간"},
        {"wait ms 0", with(typed("wait"), [](Event& e) { e.ms = 0; }), ""},
        {"wait ms over", with(typed("wait"), [](Event& e) { e.ms = 600001; }), "잘못된 대기 시간"},
        {"click negative ms", with(click(), [](Event& e) { e.ms = -5; }), ""},
        {"key 254", with(typed("key_down"), [](Event& e) { e.key = 254; }), ""},
        {"key 255", with(typed("key_up"), [](Event& e) { e.key = 255; }), "키 코드 범위 오류"},
        {"key missing", typed("key_down"), "키 코드 범위 오류"},
        {"click no button", with(click(), [](Event& e) { e.button = ""; }), "클릭 버튼 오류"},
        {"button capital", with(click(), [](Event& e) { e.button = "Left"; }), "클릭 버튼 오류"},
        {"mouse_up middle", with(typed("mouse_up"), [](Event& e) { e.button = "middle"; }), ""},
        {"text tab lf", with(typed("text"), [](Event& e) { e.text = "a\tb\nc"; }), ""},
        {"text cr", with(typed("text"), [](Event& e) { e.text = "a\rb"; }),
         "지원하지 않는 제어 문자"},
        {"text C1", with(typed("text"), [](Event& e) { e.text = "a\xC2\x85"; }),
         "지원하지 않는 제어 문자"},
        {"text format char above latin1",
         with(typed("text"), [](Event& e) { e.text = "a\xE2\x80\x8B"; }), ""},
        {"text empty", typed("text"), "입력할 글자는 1~200자여야 합니다"},
        {"text bad utf8", with(typed("text"), [](Event& e) { e.text = "\xff"; }),
         "입력할 글자는 1~200자여야 합니다"},
        {"text 200 hangul",
         with(typed("text"),
              [](Event& e) {
                  for (int i = 0; i < 200; ++i) e.text += "가";
              }),
         ""},
        {"text 201", with(typed("text"), [](Event& e) { e.text = std::string(201, 'a'); }),
         "입력할 글자는 1~200자여야 합니다"},
        {"hotkey dup",
         with(typed("hotkey"),
              [](Event& e) {
                  e.keys = {17, 17};
              }),
         "잘못된 키 조합"},
        {"hotkey ok",
         with(typed("hotkey"),
              [](Event& e) {
                  e.keys = {17, 65};
              }),
         ""},
        {"hotkey five",
         with(typed("hotkey"),
              [](Event& e) {
                  e.keys = {1, 2, 3, 4, 5};
              }),
         "키 조합은 1~4개로 입력하세요"},
        {"hotkey empty", typed("hotkey"), "키 조합은 1~4개로 입력하세요"},
        {"hotkey zero", with(typed("hotkey"), [](Event& e) { e.keys = {0}; }), "잘못된 키 조합"},
        {"delta on key",
         with(typed("key_down"),
              [](Event& e) {
                  e.key = 65;
                  e.delta = 12001;
              }),
         "스크롤 값 오류"},
        {"delta max", with(typed("scroll"), [](Event& e) { e.delta = -12000; }), ""},
        {"x min on move", with(typed("move"), [](Event& e) { e.x = -100000; }), ""},
        {"y over on scroll", with(typed("scroll"), [](Event& e) { e.y = 100001; }),
         "화면 좌표 범위 오류"},
        {"x far on key_up",
         with(typed("key_up"),
              [](Event& e) {
                  e.key = 65;
                  e.x = 5000000;
              }),
         ""},
        {"colour wait", waitColor(), ""},
        {"colour wait upper-case hex gone",
         with(waitColor("#A0b0C0"), [](Event& e) { e.until = "gone"; }), ""},
        {"colour wait shown, bounds",
         with(waitColor("#000000", 600000),
              [](Event& e) {
                  e.until = "shown";
                  e.tolerance = 255;
                  e.x = -100000;
              }),
         ""},
        {"colour wait no colour", waitColor(""), "색상은 #rrggbb 형식이어야 합니다"},
        {"colour wait short colour", waitColor("#fff"), "색상은 #rrggbb 형식이어야 합니다"},
        {"colour wait not hex", waitColor("#ff00zz"), "색상은 #rrggbb 형식이어야 합니다"},
        {"colour wait no hash", waitColor("0ff0000"), "색상은 #rrggbb 형식이어야 합니다"},
        {"colour wait tolerance over", with(waitColor(), [](Event& e) { e.tolerance = 256; }),
         "색상 허용 오차는 0~255여야 합니다"},
        {"colour wait tolerance negative", with(waitColor(), [](Event& e) { e.tolerance = -1; }),
         "색상 허용 오차는 0~255여야 합니다"},
        {"colour wait until capital", with(waitColor(), [](Event& e) { e.until = "Gone"; }),
         "색상 대기 조건 오류"},
        {"colour wait no time-out", waitColor("#ff0000", 0),
         "색상 대기 제한 시간은 1~600000ms여야 합니다"},
        {"colour wait time-out over", waitColor("#ff0000", 600001),
         "색상 대기 제한 시간은 1~600000ms여야 합니다"},
        {"colour wait point off range", with(waitColor(), [](Event& e) { e.y = 100001; }),
         "화면 좌표 범위 오류"},
        {"colour wait delay over", with(waitColor(), [](Event& e) { e.delayMs = 600001; }),
         "잘못된 대기 시간"},
        {"colour keys on a click are not examined",
         with(click(),
              [](Event& e) {
                  e.color = "nope";
                  e.tolerance = 999;
              }),
         ""},
    };
    for (const auto& c : cases) {
        const std::string expected = c.message.empty() ? "" : "1: " + c.message;
        EXPECT_EQ(validationText({c.event}), expected) << c.name;
    }
}

TEST(TimelineJson, OmitsEmptyFieldsAndReadsBack) {
    json::Writer w;
    Event hot = typed("hotkey");
    hot.keys = {17, 65};
    hot.delayMs = 5;
    timeline::writeTimeline(w, {click(0, 0), hot});
    EXPECT_EQ(w.text(), R"([{"type":"click","button":"left","delay_ms":0},)"
                        R"({"type":"hotkey","delay_ms":5,"keys":[17,65]}])");

    auto value = json::parseFirst(w.text());
    ASSERT_TRUE(value.ok());
    Timeline back;
    ASSERT_TRUE(timeline::readTimeline(*value, back).ok());
    EXPECT_EQ(back, (Timeline{click(0, 0), hot}));
}

TEST(TimelineJson, ColourKeysOnlyOnTheColourWait) {
    Event shown = waitColor("#12ab34", 2500);
    Event gone = waitColor("#000000", 1);
    gone.tolerance = 8;
    gone.until = "gone";
    gone.delayMs = 3;
    json::Writer w;
    timeline::writeTimeline(w, {shown, gone});
    EXPECT_EQ(w.text(),
              R"([{"type":"wait_color","x":40,"y":50,"delay_ms":0,"ms":2500,"color":"#12ab34"},)"
              R"({"type":"wait_color","x":40,"y":50,"delay_ms":3,"ms":1,"color":"#000000",)"
              R"("tolerance":8,"until":"gone"}])");
    auto value = json::parseFirst(w.text());
    ASSERT_TRUE(value.ok());
    Timeline back;
    ASSERT_TRUE(timeline::readTimeline(*value, back).ok());
    EXPECT_EQ(back, (Timeline{shown, gone}));

    // On any other action the colour keys are not read, so the macro is written as one without
    // them.
    // Whatever they hold: a number where the colour wait has text is no error there.
    const std::string clickText =
        R"([{"type":"click","x":1,"button":"left","delay_ms":0,"color":5,)"
        R"("tolerance":"x","until":["gone"]}])";
    auto clickValue = json::parseFirst(clickText);
    ASSERT_TRUE(clickValue.ok());
    ASSERT_TRUE(timeline::readTimeline(*clickValue, back).ok());
    json::Writer again;
    timeline::writeTimeline(again, back);
    EXPECT_EQ(again.text(), R"([{"type":"click","x":1,"button":"left","delay_ms":0}])");
}

TEST(TimelineJson, DecoderRefusesNumbersThatAreNotInt64) {
    for (const char* text :
         {R"([{"type":"move","x":1.0}])", R"([{"type":"move","x":1e3}])",
          R"([{"type":"move","x":"1"}])", R"([{"type":"move","delay_ms":99999999999999999999}])"}) {
        auto value = json::parseFirst(text);
        ASSERT_TRUE(value.ok()) << text;
        Timeline events;
        EXPECT_FALSE(timeline::readTimeline(*value, events).ok()) << text;
    }
}

}  // namespace
