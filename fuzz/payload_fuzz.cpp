// The request body as every endpoint reads it: payload, then the endpoint's own record. A body
// that reads must read the same way as the whole-document reader, a body within the cap never
// fails as too large, and every record that reads and validates writes back to itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "api/routes.h"
#include "base/json.h"
#include "fuzz_support.h"
#include "http/http.h"
#include "input/player.h"
#include "overlay/native_text.h"
#include "profiles/profiles.h"
#include "sessions/tracker.h"
#include "shortcuts/settings.h"
#include "timeline/timeline.h"

using fuzzsupport::check;

namespace {

// The records the endpoints read, field for field as they declare them.
struct EventsRecord {
    timeline::Timeline events;
};
const json::Field<EventsRecord> kEventsFields[] = {
    {"events",
     [](const json::Value& v, EventsRecord& r) { return timeline::readTimeline(v, r.events); }}};

struct IdRecord {
    std::string id;
};
const json::Field<IdRecord> kIdFields[] = {
    {"id", [](const json::Value& v, IdRecord& r) { return json::readString(v, r.id, "id"); }}};

struct SaveRecord {
    std::string name;
    std::optional<profiles::Settings> settings;
};
const json::Field<SaveRecord> kSaveFields[] = {
    {"name",
     [](const json::Value& v, SaveRecord& r) { return json::readString(v, r.name, "name"); }},
    {"settings",
     [](const json::Value& v, SaveRecord& r) { return profiles::readSettings(v, r.settings); }},
};

struct LanguageRecord {
    std::string lang;
};
const json::Field<LanguageRecord> kLanguageFields[] = {
    {"lang",
     [](const json::Value& v, LanguageRecord& r) { return json::readString(v, r.lang, "lang"); }}};

const json::Field<input::RunSettings> kPlayFields[] = {
    {"repeat", [](const json::Value& v,
                  input::RunSettings& r) { return json::readInt(v, r.repeat, "repeat"); }},
    {"speed", [](const json::Value& v,
                 input::RunSettings& r) { return json::readNumber(v, r.speed, "speed"); }},
    {"countdown", [](const json::Value& v,
                     input::RunSettings& r) { return json::readInt(v, r.countdown, "countdown"); }},
    {"continuous",
     [](const json::Value& v, input::RunSettings& r) {
         return json::readBool(v, r.continuous, "continuous");
     }},
};

struct AutostartRecord {
    bool autostart = false;
};
const json::Field<AutostartRecord> kAutostartFields[] = {
    {"autostart", [](const json::Value& v, AutostartRecord& r) {
         return json::readBool(v, r.autostart, "autostart");
     }}};

bool sessionIdOracle(const std::string& id) {
    if (id.size() < 12 || id.size() > 100) return false;
    bool onlyDashes = true;
    for (const char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return false;
        if (c != '-') onlyDashes = false;
    }
    return !onlyDashes;
}

void eventsRecord(const json::Value& body) {
    EventsRecord record;
    if (!json::readObject<EventsRecord>(body, record, kEventsFields, "EventsRecord")) return;
    const bool valid = static_cast<bool>(timeline::validate(record.events));
    if (!valid) return;
    // What the agent accepted is what GET /api/events and workspace.json give back.
    json::Writer w;
    timeline::writeTimeline(w, record.events);
    auto reparsed = json::parseWhole(w.text());
    check(reparsed.ok(), "a written timeline parses", w.text());
    timeline::Timeline again;
    check(timeline::readTimeline(*reparsed, again).ok(), "a written timeline reads", w.text());
    check(again == record.events, "a written timeline reads back unchanged", w.text());
}

void saveRecord(const json::Value& body) {
    SaveRecord record;
    if (!json::readObject<SaveRecord>(body, record, kSaveFields, "saveRequest")) return;
    if (auto name = profiles::validateName(record.name)) {
        check(profiles::validateName(*name).ok() && *profiles::validateName(*name) == *name,
              "a trimmed name is its own trimmed name", *name);
    }
    if (!record.settings || !profiles::validateSettings(record.settings)) return;
    for (const auto& [key, value] : *record.settings) {
        check(std::isfinite(value), "accepted settings are finite", key);
    }
    json::Writer w;
    profiles::writeSettings(w, *record.settings);
    auto reparsed = json::parseWhole(w.text());
    check(reparsed.ok(), "written settings parse", w.text());
    std::optional<profiles::Settings> again;
    check(profiles::readSettings(*reparsed, again).ok() && again == record.settings,
          "written settings read back unchanged", w.text());
}

void shortcutRecord(const json::Value& body) {
    auto config = shortcuts::read(body);
    if (!config || !shortcuts::validate(*config)) return;
    const std::string encoded = shortcuts::encode(*config);
    auto again = shortcuts::decode(encoded);
    check(again.ok() && *again == *config, "an accepted F7 setting reads back unchanged", encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = fuzzsupport::expand(data, size, fuzzsupport::kMaxExpandedBody);

    // The server keeps at most the cap and says whether more came.
    http::Request request;
    request.method = "POST";
    request.path = "/api/events";
    request.target = request.path;
    request.host = "127.0.0.1:8765";
    request.body = body.substr(0, http::kMaxBodyBytes);
    request.bodyTruncated = body.size() > http::kMaxBodyBytes;

    auto value = api::payload(request);
    if (!value) {
        const bool tooLarge = value.error().text() == "http: request body too large";
        if (!request.bodyTruncated) {
            check(!tooLarge, "a body within the cap is never refused as too large");
        } else if (value.error().text() == "unexpected EOF") {
            fuzzsupport::fail("a value cut off by the cap is refused as too large");
        }
        return 0;
    }

    eventsRecord(*value);
    saveRecord(*value);
    shortcutRecord(*value);

    IdRecord id;
    if (json::readObject<IdRecord>(*value, id, kIdFields, "sessionRequest")) {
        check(sessions::Tracker::validId(id.id) == sessionIdOracle(id.id), "the session id rule",
              id.id);
    }
    LanguageRecord language;
    if (json::readObject<LanguageRecord>(*value, language, kLanguageFields, "LanguageRecord")) {
        (void)overlay::supportedLanguage(language.lang);
    }
    input::RunSettings play{0, 0, false, 0};
    (void)json::readObject<input::RunSettings>(*value, play, kPlayFields, "PlayRecord");
    AutostartRecord autostart;
    (void)json::readObject<AutostartRecord>(*value, autostart, kAutostartFields, "AutostartRecord");
    return 0;
}
