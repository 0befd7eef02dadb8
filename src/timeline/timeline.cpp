#include "timeline/timeline.h"

#include <array>
#include <string_view>

#include "base/utf.h"
#include "platform/screen.h"

namespace timeline {

namespace {

constexpr std::array<std::string_view, 11> kTypes = {
    "move",   "click", "mouse_down", "mouse_up", "scroll",   "key_down",
    "key_up", "wait",  "text",       "hotkey",   kWaitColor,
};

constexpr std::int64_t kMaxDelayMs = 600000;
constexpr std::size_t kMaxTextCodePoints = 200;
constexpr std::size_t kMaxHotkeyKeys = 4;

// User-facing texts of this module.
constexpr std::string_view kTooMany = "최대 20,000개의 동작만 지원합니다";
constexpr std::string_view kUnsupportedType = "지원하지 않는 동작 ";
constexpr std::string_view kBadDelay = "잘못된 대기 시간";
constexpr std::string_view kBadKey = "키 코드 범위 오류";
constexpr std::string_view kBadButton = "클릭 버튼 오류";
constexpr std::string_view kBadTextLength = "입력할 글자는 1~200자여야 합니다";
constexpr std::string_view kControlChar = "지원하지 않는 제어 문자";
constexpr std::string_view kHotkeyCount = "키 조합은 1~4개로 입력하세요";
constexpr std::string_view kBadHotkey = "잘못된 키 조합";
constexpr std::string_view kBadDelta = "스크롤 값 오류";
constexpr std::string_view kBadCoordinate = "화면 좌표 범위 오류";
constexpr std::string_view kBadColor = "색상은 #rrggbb 형식이어야 합니다";
constexpr std::string_view kBadTolerance = "색상 허용 오차는 0~255여야 합니다";
constexpr std::string_view kBadUntil = "색상 대기 조건 오류";
constexpr std::string_view kBadColorTimeout = "색상 대기 제한 시간은 1~600000ms여야 합니다";

base::Error at(std::size_t position, std::string_view message) {
    return base::Error(std::to_string(position) + ": " + std::string(message));
}

bool inRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

bool oneOf(std::string_view type, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (type == name) return true;
    }
    return false;
}

// Empty string when the text may be typed, else the message for it.
std::string_view checkText(std::string_view text) {
    std::size_t pos = 0;
    std::size_t count = 0;
    bool control = false;
    while (pos < text.size()) {
        const char32_t cp = base::decodeUtf8(text, pos);
        if (cp == base::kInvalidCodePoint) return kBadTextLength;
        ++count;
        if ((cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) && cp != '\t' && cp != '\n') {
            control = true;
        }
    }
    if (count == 0 || count > kMaxTextCodePoints) return kBadTextLength;
    if (control) return kControlChar;
    return {};
}

// A colour wait must end: its time-out is at least a millisecond.
base::Status validateWaitColor(const Event& e, std::size_t n) {
    if (!platform::parseColor(e.color)) return at(n, kBadColor);
    if (!inRange(e.tolerance, 0, kMaxTolerance)) return at(n, kBadTolerance);
    if (!oneOf(e.until, {"", kUntilShown, kUntilGone})) return at(n, kBadUntil);
    if (!inRange(e.ms, 1, kMaxDelayMs)) return at(n, kBadColorTimeout);
    return {};
}

base::Status validateEvent(const Event& e, std::size_t n) {
    if (!isKnownType(e.type)) {
        return at(n, std::string(kUnsupportedType) + base::quote(e.type));
    }
    if (!inRange(e.delayMs, 0, kMaxDelayMs)) return at(n, kBadDelay);
    if (e.type == "wait" && !inRange(e.ms, 0, kMaxDelayMs)) return at(n, kBadDelay);
    if (oneOf(e.type, {"key_down", "key_up"}) && !inRange(e.key, kMinKeyCode, kMaxKeyCode))
        return at(n, kBadKey);
    if (oneOf(e.type, {"mouse_down", "mouse_up", "click"}) &&
        !oneOf(e.button, {"left", "right", "middle"})) {
        return at(n, kBadButton);
    }
    if (e.type == "text") {
        if (auto message = checkText(e.text); !message.empty()) return at(n, message);
    }
    if (e.type == "hotkey") {
        if (e.keys.empty() || e.keys.size() > kMaxHotkeyKeys) return at(n, kHotkeyCount);
        for (std::size_t i = 0; i < e.keys.size(); ++i) {
            if (!inRange(e.keys[i], 1, 254)) return at(n, kBadHotkey);
            for (std::size_t j = 0; j < i; ++j) {
                if (e.keys[j] == e.keys[i]) return at(n, kBadHotkey);
            }
        }
    }
    if (!inRange(e.delta, -kMaxDelta, kMaxDelta)) return at(n, kBadDelta);
    if (oneOf(e.type, {"click", "move", "mouse_down", "mouse_up", "scroll", kWaitColor}) &&
        (!inRange(e.x, -kMaxCoordinate, kMaxCoordinate) ||
         !inRange(e.y, -kMaxCoordinate, kMaxCoordinate))) {
        return at(n, kBadCoordinate);
    }
    if (e.type == kWaitColor) return validateWaitColor(e, n);
    return {};
}

const json::Field<Event> kEventFields[] = {
    {"type", [](const json::Value& v, Event& e) { return json::readString(v, e.type, "type"); }},
    {"x", [](const json::Value& v, Event& e) { return json::readInt(v, e.x, "x"); }},
    {"y", [](const json::Value& v, Event& e) { return json::readInt(v, e.y, "y"); }},
    {"button",
     [](const json::Value& v, Event& e) { return json::readString(v, e.button, "button"); }},
    {"key", [](const json::Value& v, Event& e) { return json::readInt(v, e.key, "key"); }},
    {"delta", [](const json::Value& v, Event& e) { return json::readInt(v, e.delta, "delta"); }},
    {"delay_ms",
     [](const json::Value& v, Event& e) { return json::readInt(v, e.delayMs, "delay_ms"); }},
    {"ms", [](const json::Value& v, Event& e) { return json::readInt(v, e.ms, "ms"); }},
    {"text", [](const json::Value& v, Event& e) { return json::readString(v, e.text, "text"); }},
    {"keys", [](const json::Value& v, Event& e) { return json::readIntList(v, e.keys, "keys"); }},
};

// Read for a colour wait alone: on every other action they stay keys the format does not know,
// ignored whatever they hold, as an agent before the colour wait ignores them.
const json::Field<Event> kColorWaitFields[] = {
    {"color", [](const json::Value& v, Event& e) { return json::readString(v, e.color, "color"); }},
    {"tolerance",
     [](const json::Value& v, Event& e) { return json::readInt(v, e.tolerance, "tolerance"); }},
    {"until", [](const json::Value& v, Event& e) { return json::readString(v, e.until, "until"); }},
};

}  // namespace

bool isKnownType(std::string_view type) {
    for (auto name : kTypes) {
        if (name == type) return true;
    }
    return false;
}

base::Status validate(const Timeline& events) {
    if (events.size() > kMaxActions) return base::Error(std::string(kTooMany));
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (auto status = validateEvent(events[i], i + 1); !status) return status;
    }
    return {};
}

void writeEvent(json::Writer& w, const Event& e) {
    w.beginObject();
    w.key("type").string(e.type);
    if (e.x != 0) w.key("x").integer(e.x);
    if (e.y != 0) w.key("y").integer(e.y);
    if (!e.button.empty()) w.key("button").string(e.button);
    if (e.key != 0) w.key("key").integer(e.key);
    if (e.delta != 0) w.key("delta").integer(e.delta);
    w.key("delay_ms").integer(e.delayMs);
    if (e.ms != 0) w.key("ms").integer(e.ms);
    if (!e.text.empty()) w.key("text").string(e.text);
    if (!e.keys.empty()) {
        w.key("keys").beginArray();
        for (auto k : e.keys) w.integer(k);
        w.endArray();
    }
    if (e.type == kWaitColor) {
        if (!e.color.empty()) w.key("color").string(e.color);
        if (e.tolerance != 0) w.key("tolerance").integer(e.tolerance);
        if (!e.until.empty()) w.key("until").string(e.until);
    }
    w.endObject();
}

void writeTimeline(json::Writer& w, const Timeline& events) {
    w.beginArray();
    for (const auto& e : events) writeEvent(w, e);
    w.endArray();
}

base::Status readEvent(const json::Value& value, Event& out) {
    if (auto read = json::readObject<Event>(value, out, kEventFields, "Event"); !read) return read;
    if (out.type != kWaitColor) return {};
    return json::readObject<Event>(value, out, kColorWaitFields, "Event");
}

base::Status readTimeline(const json::Value& value, Timeline& out) {
    out.clear();
    if (value.is_null()) return {};
    if (!value.is_array()) {
        return base::Error(std::string("json: cannot unmarshal ") + json::kindName(value) +
                           " into value of type []Event");
    }
    out.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto status = readEvent(value[i], out[i]); !status) return status;
    }
    return {};
}

}  // namespace timeline
