#include "storage/fast_reader.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace storage {

namespace {

using Json = nlohmann::json;

enum class EventField : unsigned {
    Type,
    X,
    Y,
    Button,
    Key,
    Delta,
    DelayMs,
    Ms,
    Text,
    Keys,
    None,
};

struct FieldName {
    std::string_view name;
    EventField field;
};

constexpr FieldName kEventFields[] = {
    {"type", EventField::Type},        {"x", EventField::X},     {"y", EventField::Y},
    {"button", EventField::Button},    {"key", EventField::Key}, {"delta", EventField::Delta},
    {"delay_ms", EventField::DelayMs}, {"ms", EventField::Ms},   {"text", EventField::Text},
    {"keys", EventField::Keys},
};

// Where the parser is; every event that does not fit the state ends the attempt.
enum class State {
    Start,       // before the top-level object
    Top,         // in the top-level object, expecting a key or its end
    TopValue,    // after a top-level key
    Events,      // in the list of actions
    Event,       // in one action, expecting a key or its end
    EventValue,  // after an action's key
    Keys,        // in an action's list of key codes
    Settings,    // in the settings object, expecting a key or its end
    SettingValue,
    Done,
};

class PlainReader {
public:
    PlainReader(unsigned allowedKeys, std::size_t expectedEvents)
        : allowed_(allowedKeys), expectedEvents_(expectedEvents) {}

    PlainDocument document;
    bool complete() const { return state_ == State::Done; }

    bool null() { return false; }
    bool binary(Json::binary_t&) { return false; }

    bool boolean(bool) { return false; }

    bool number_integer(Json::number_integer_t value) { return integer(value); }

    bool number_unsigned(Json::number_unsigned_t value) {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return state_ == State::SettingValue && setting(static_cast<double>(value));
        }
        return integer(static_cast<std::int64_t>(value));
    }

    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return state_ == State::SettingValue && setting(value);
    }

    bool string(Json::string_t& value) {
        if (state_ == State::TopValue && topKey_ == NameKey) {
            document.name = std::move(value);
            state_ = State::Top;
            return true;
        }
        if (state_ != State::EventValue) return false;
        state_ = State::Event;
        switch (field_) {
            case EventField::Type: event_.type = std::move(value); return true;
            case EventField::Button: event_.button = std::move(value); return true;
            case EventField::Text: event_.text = std::move(value); return true;
            default: return false;
        }
    }

    bool start_object(std::size_t) {
        switch (state_) {
            case State::Start: state_ = State::Top; return true;
            case State::Events:
                event_ = timeline::Event{};
                seenFields_ = 0;
                state_ = State::Event;
                return true;
            case State::TopValue:
                if (topKey_ != SettingsKey) return false;
                document.settings.emplace();
                state_ = State::Settings;
                return true;
            default: return false;
        }
    }

    bool key(Json::string_t& name) {
        if (state_ == State::Top) {
            const unsigned key = topKeyOf(name);
            if ((key & allowed_) == 0 || (seenTop_ & key) != 0) return false;
            seenTop_ |= key;
            topKey_ = key;
            state_ = State::TopValue;
            return true;
        }
        if (state_ == State::Event) {
            field_ = EventField::None;
            for (const auto& f : kEventFields) {
                if (f.name == name) field_ = f.field;
            }
            const unsigned bit = 1u << static_cast<unsigned>(field_);
            if (field_ == EventField::None || (seenFields_ & bit) != 0) return false;
            seenFields_ |= bit;
            state_ = State::EventValue;
            return true;
        }
        if (state_ == State::Settings) {
            if (document.settings->contains(name)) return false;
            settingKey_ = std::move(name);
            state_ = State::SettingValue;
            return true;
        }
        return false;
    }

    bool end_object() {
        switch (state_) {
            case State::Top: state_ = State::Done; return true;
            case State::Event:
                document.events->push_back(std::move(event_));
                state_ = State::Events;
                return true;
            case State::Settings: state_ = State::Top; return true;
            default: return false;
        }
    }

    bool start_array(std::size_t) {
        if (state_ == State::TopValue && topKey_ == EventsKey) {
            document.events.emplace();
            document.events->reserve(expectedEvents_);
            state_ = State::Events;
            return true;
        }
        if (state_ == State::EventValue && field_ == EventField::Keys) {
            state_ = State::Keys;
            return true;
        }
        return false;
    }

    bool end_array() {
        if (state_ == State::Events) {
            state_ = State::Top;
            return true;
        }
        if (state_ == State::Keys) {
            state_ = State::Event;
            return true;
        }
        return false;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    static unsigned topKeyOf(std::string_view name) {
        if (name == "version") return VersionKey;
        if (name == "name") return NameKey;
        if (name == "events") return EventsKey;
        if (name == "settings") return SettingsKey;
        return 0;
    }

    bool integer(std::int64_t value) {
        switch (state_) {
            case State::TopValue:
                if (topKey_ != VersionKey) return false;
                document.version = value;
                state_ = State::Top;
                return true;
            case State::Keys: event_.keys.push_back(value); return true;
            case State::SettingValue: return setting(static_cast<double>(value));
            case State::EventValue: break;
            default: return false;
        }
        state_ = State::Event;
        switch (field_) {
            case EventField::X: event_.x = value; return true;
            case EventField::Y: event_.y = value; return true;
            case EventField::Key: event_.key = value; return true;
            case EventField::Delta: event_.delta = value; return true;
            case EventField::DelayMs: event_.delayMs = value; return true;
            case EventField::Ms: event_.ms = value; return true;
            default: return false;
        }
    }

    bool setting(double value) {
        if (state_ != State::SettingValue) return false;
        document.settings->emplace(std::move(settingKey_), value);
        state_ = State::Settings;
        return true;
    }

    unsigned allowed_;
    std::size_t expectedEvents_;
    State state_ = State::Start;
    unsigned seenTop_ = 0;
    unsigned topKey_ = 0;
    timeline::Event event_;
    EventField field_ = EventField::None;
    unsigned seenFields_ = 0;
    std::string settingKey_;
};

}  // namespace

std::optional<PlainDocument> readPlainDocument(std::string_view bytes, unsigned allowedKeys) {
    // Every action is one object, so the braces bound the count; reserving it up front spares
    // a 20,000-action list its repeated moves to larger storage.
    const auto braces = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '{'));
    PlainReader reader(allowedKeys, std::min(braces, timeline::kMaxActions + 1));
    // A file is one value: anything after it but white space is for the general reader to
    // report, so the strict parse refuses it here. The parser takes a NUL byte for the end of
    // the input, though, and one can only stand after the document if the parse got through.
    const bool whole = Json::sax_parse(bytes.begin(), bytes.end(), &reader,
                                       nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!whole || !reader.complete() || bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::move(reader.document);
}

}  // namespace storage
