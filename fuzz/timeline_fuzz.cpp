// Timelines as they arrive (JSON read into Events) and as any code could build them (events made
// straight from the input's bytes): validate must agree with the rules written out again here,
// one by one, and a timeline that passes must write and read back unchanged.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/utf.h"
#include "fuzz_support.h"
#include "timeline/timeline.h"

using fuzzsupport::check;

namespace {

// The validation rules, in their order, from the rule book rather than from timeline.cpp.
std::string expectedMessage(const timeline::Timeline& events) {
    if (events.size() > 20000) return "최대 20,000개의 동작만 지원합니다";
    const auto in = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
        return v >= lo && v <= hi;
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const std::string n = std::to_string(i + 1) + ": ";
        const std::string& t = e.type;
        static const char* const kTypes[] = {"move",   "click",    "mouse_down", "mouse_up",
                                             "scroll", "key_down", "key_up",     "wait",
                                             "text",   "hotkey"};
        bool known = false;
        for (const char* k : kTypes) known = known || t == k;
        if (!known) return n + "지원하지 않는 동작 " + base::quote(t);
        if (!in(e.delayMs, 0, 600000)) return n + "잘못된 대기 시간";
        if (t == "wait" && !in(e.ms, 0, 600000)) return n + "잘못된 대기 시간";
        if ((t == "key_down" || t == "key_up") && !in(e.key, 1, 254))
            return n + "키 코드 범위 오류";
        if ((t == "mouse_down" || t == "mouse_up" || t == "click") && e.button != "left" &&
            e.button != "right" && e.button != "middle") {
            return n + "클릭 버튼 오류";
        }
        if (t == "text") {
            if (!base::validUtf8(e.text)) return n + "입력할 글자는 1~200자여야 합니다";
            std::size_t count = 0;
            bool control = false;
            for (std::size_t pos = 0; pos < e.text.size();) {
                const char32_t cp = base::decodeUtf8(e.text, pos);
                ++count;
                if ((cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) && cp != 0x09 && cp != 0x0A) {
                    control = true;
                }
            }
            if (count < 1 || count > 200) return n + "입력할 글자는 1~200자여야 합니다";
            if (control) return n + "지원하지 않는 제어 문자";
        }
        if (t == "hotkey") {
            if (e.keys.empty() || e.keys.size() > 4) return n + "키 조합은 1~4개로 입력하세요";
            for (std::size_t k = 0; k < e.keys.size(); ++k) {
                bool seen = false;
                for (std::size_t j = 0; j < k; ++j) seen = seen || e.keys[j] == e.keys[k];
                if (!in(e.keys[k], 1, 254) || seen) return n + "잘못된 키 조합";
            }
        }
        if (!in(e.delta, -12000, 12000)) return n + "스크롤 값 오류";
        const bool positioned =
            t == "click" || t == "move" || t == "mouse_down" || t == "mouse_up" || t == "scroll";
        if (positioned && (!in(e.x, -100000, 100000) || !in(e.y, -100000, 100000))) {
            return n + "화면 좌표 범위 오류";
        }
    }
    return {};
}

// Mostly the edges of the rules, sometimes anything at all.
std::int64_t pickInt(FuzzedDataProvider& in) {
    static const std::int64_t kEdges[] = {0,
                                          1,
                                          -1,
                                          2,
                                          4,
                                          17,
                                          65,
                                          120,
                                          253,
                                          254,
                                          255,
                                          256,
                                          599999,
                                          600000,
                                          600001,
                                          11999,
                                          12000,
                                          12001,
                                          -12000,
                                          -12001,
                                          99999,
                                          100000,
                                          100001,
                                          -100000,
                                          -100001,
                                          std::numeric_limits<std::int64_t>::max(),
                                          std::numeric_limits<std::int64_t>::min()};
    if (in.ConsumeBool()) return in.PickValueInArray(kEdges);
    return in.ConsumeIntegral<std::int64_t>();
}

timeline::Event pickEvent(FuzzedDataProvider& in) {
    static const char* const kTypes[] = {"move",     "click",  "mouse_down", "mouse_up", "scroll",
                                         "key_down", "key_up", "wait",       "text",     "hotkey",
                                         "Click",    "",       "text "};
    static const char* const kButtons[] = {"left", "right", "middle", "", "Left", "x"};
    timeline::Event e;
    e.type = in.ConsumeBool() ? std::string(in.PickValueInArray(kTypes))
                              : in.ConsumeRandomLengthString(12);
    const std::uint8_t present = in.ConsumeIntegral<std::uint8_t>();
    if (present & 1) e.x = pickInt(in);
    if (present & 2) e.y = pickInt(in);
    if (present & 4) e.key = pickInt(in);
    if (present & 8) e.delta = pickInt(in);
    if (present & 16) e.ms = pickInt(in);
    e.delayMs = (present & 32) ? pickInt(in) : in.ConsumeIntegralInRange<std::int64_t>(0, 1000);
    e.button = in.ConsumeBool() ? std::string(in.PickValueInArray(kButtons))
                                : in.ConsumeRandomLengthString(8);
    if (present & 64) e.text = in.ConsumeRandomLengthString(700);
    if (present & 128) {
        const std::size_t keys = in.ConsumeIntegralInRange<std::size_t>(0, 6);
        for (std::size_t k = 0; k < keys; ++k) e.keys.push_back(pickInt(in));
    }
    return e;
}

void checkTimeline(const timeline::Timeline& events) {
    const auto status = timeline::validate(events);
    const std::string expected = expectedMessage(events);
    check(status.ok() == expected.empty(), "Validate accepts exactly what the rules accept",
          status.ok() ? expected : status.error().text());
    if (!status.ok()) {
        check(status.error().text() == expected, "Validate names the first broken rule",
              status.error().text() + " / expected " + expected);
        return;
    }
    // Bytes that are not UTF-8 are written as U+FFFD; only the built events can hold them (in
    // fields their type does not use), never a document that was read.
    for (const auto& e : events) {
        if (!base::validUtf8(e.button) || !base::validUtf8(e.text)) return;
    }
    json::Writer w(json::Style::Indented);
    timeline::writeTimeline(w, events);
    auto reparsed = json::parseWhole(w.text());
    check(reparsed.ok(), "a valid timeline writes parseable JSON", w.text());
    timeline::Timeline again;
    check(timeline::readTimeline(*reparsed, again).ok() && again == events,
          "a valid timeline reads back unchanged", w.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 's') {
        // Events built from the bytes, including texts that no JSON reader would produce.
        FuzzedDataProvider in(data + 1, size - 1);
        timeline::Timeline events;
        const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 24);
        for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
            events.push_back(pickEvent(in));
        }
        checkTimeline(events);
        return 0;
    }
    const std::string text = fuzzsupport::expand(data, size);
    auto value = json::parseFirst(text);
    if (!value) return 0;
    timeline::Timeline events;
    if (!timeline::readTimeline(*value, events)) return 0;
    checkTimeline(events);
    return 0;
}
