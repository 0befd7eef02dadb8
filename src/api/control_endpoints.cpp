#include "api/control_endpoints.h"

#include <chrono>

#include "agent/agent.h"
#include "agent/playback.h"
#include "agent/recording.h"
#include "agentversion/versions.h"
#include "api/routes.h"
#include "http/server.h"
#include "input/injection.h"
#include "install/registration.h"
#include "overlay/native_text.h"
#include "shortcuts/settings.h"

namespace api {

namespace {

constexpr std::chrono::milliseconds kQuitDelay{100};

// The body as one JSON value; on failure the 400 reply is already written.
std::optional<json::Value> readBody(const Request& request, Response& response) {
    auto value = payload(request);
    if (!value) {
        httpError(response, 400, value.error().text());
        return std::nullopt;
    }
    return std::move(*value);
}

}  // namespace

void markRevision(Response& response, std::uint64_t revision) {
    response.headers.set(kRevisionHeader, std::to_string(revision));
}

base::Status readRevision(const json::Value& value, std::optional<std::uint64_t>& out) {
    std::int64_t number = 0;
    if (auto read = json::readInt(value, number, "revision"); !read) return read;
    if (number < 1) return base::Error(std::string("revision must be positive"));
    out = static_cast<std::uint64_t>(number);
    return {};
}

void status(agent::Agent& agent, const Request& /*request*/, Response& response) {
    // Asked before the lock: the system call need not hold it.
    const auto screen = input::screen(*agent.platform().input);
    const auto s = agent.statusSnapshot();
    json::Writer w;
    w.beginObject();
    w.key("autostart").boolean(s.autoStart);
    w.key("continuous").boolean(s.continuous);
    w.key("count").integer(static_cast<std::int64_t>(s.count));
    w.key("error").string(s.lastError);
    w.key("installPath").string(agent.exePath());
    w.key("mode").string(agent::modeName(s.mode));
    w.key("openTabs").integer(static_cast<std::int64_t>(agent.tabs().count()));
    w.key("screen");
    input::writeScreen(w, screen);
    w.key("version").string(agentversion::kAgentVersion);
    w.endObject();
    serveJSON(response, w.take());
    markRevision(response, agent.workingMacroRevision());
}

void diagnostics(agent::Agent& agent, const Request& /*request*/, Response& response) {
    const auto d = agent.diagnostics();
    json::Writer w;
    w.beginObject();
    w.key("desktop").string(d.desktop);
    w.key("desktopReason").string(d.desktopReason);
    w.key("foregroundElevated");
    if (d.foregroundElevated) {
        w.boolean(*d.foregroundElevated);
    } else {
        w.null();
    }
    // What the UI thread really has in place, not what the mode implies.
    w.key("held").beginObject();
    w.key("hooks").boolean(d.held.hooks);
    w.key("indicator").boolean(d.held.indicator);
    w.key("overlay").boolean(d.held.overlay);
    w.key("stopHotkey").boolean(d.held.stopHotkey);
    w.endObject();
    w.key("hookQueueDropped").integer(static_cast<std::int64_t>(d.hooks.queueDropped));
    w.key("hookQueueHighWater").integer(static_cast<std::int64_t>(d.hooks.queueHighWater));
    w.key("hookReinstalls").integer(static_cast<std::int64_t>(d.hooks.reinstalls));
    w.key("hookWatch").boolean(d.hooks.watching);
    w.key("lastReinstallAt").integer(d.hooks.lastAtUnixMs);
    w.key("lastReinstallReason").string(d.hooks.lastReason);
    // Why the last run ended, and when.
    w.key("lastStop");
    if (d.lastStop) {
        w.beginObject();
        w.key("at").integer(d.lastStop->atUnixMs);
        w.key("reason").string(agent::stopReasonName(d.lastStop->reason));
        w.endObject();
    } else {
        w.null();
    }
    // What the open recording, or the last one, could not see or keep: only the warnings met.
    w.key("recording").beginObject();
    w.key("warnings").beginArray();
    const auto& warnings = d.recordingWarnings;
    for (const auto& [code, count] : {std::pair{"elevatedTarget", warnings.elevatedTarget},
                                      std::pair{"inputDropped", warnings.inputDropped},
                                      std::pair{"notRecordable", warnings.notRecordable},
                                      std::pair{"hooksReinstalled", warnings.hooksReinstalled}}) {
        if (count == 0) continue;
        w.beginObject();
        w.key("code").string(code);
        w.key("count").integer(static_cast<std::int64_t>(count));
        w.endObject();
    }
    w.endArray();
    w.endObject();
    // Connections the server closed because something threw while it read or answered them.
    w.key("server").beginObject();
    w.key("connectionFaults").integer(static_cast<std::int64_t>(http::processConnectionFaults()));
    w.endObject();
    w.endObject();
    serveJSON(response, w.take());
}

void events(agent::Agent& agent, const Request& request, Response& response) {
    if (request.method == "GET") {
        std::uint64_t revision = 0;
        const timeline::Timeline copy = agent.copyWorkingMacro(&revision);
        json::Writer w;
        w.beginObject().key("events");
        timeline::writeTimeline(w, copy);
        w.endObject();
        serveJSON(response, w.take());
        return markRevision(response, revision);
    }
    auto body = readBody(request, response);
    if (!body) return;
    struct EventsRecord {
        timeline::Timeline events;
        std::optional<std::uint64_t> revision;
    } record;
    static const json::Field<EventsRecord> kFields[] = {
        {"events",
         [](const json::Value& v, EventsRecord& r) { return timeline::readTimeline(v, r.events); }},
        {"revision",
         [](const json::Value& v, EventsRecord& r) { return readRevision(v, r.revision); }},
    };
    if (auto read = json::readObject<EventsRecord>(*body, record, kFields, "EventsRecord"); !read) {
        return httpError(response, 400, read.error().text());
    }
    if (auto valid = timeline::validate(record.events); !valid) {
        return httpError(response, 400, valid.error().text());
    }
    const auto replaced = agent.replaceWorkingMacro(std::move(record.events), record.revision);
    if (replaced.outcome == agent::Agent::Replaced::Busy) {
        httpError(response, 409, "Busy");
        return markRevision(response, replaced.revision);
    }
    if (replaced.outcome == agent::Agent::Replaced::Stale) {
        httpError(response, 409, kStaleText);
        return markRevision(response, replaced.revision);
    }
    // A failed save shows up in the status error; the new macro is in place all the same.
    agent.persistActive();
    serveOk(response);
    markRevision(response, replaced.revision);
}

// Opens the click-position overlay. The UI thread opens the windows and answers within 3 s;
// this request task waits for it, which is why the route may block.
void overlayStart(agent::Agent& agent, const Request&, Response& response) {
    const auto opened = agent.startOverlay();
    if (!opened) return httpError(response, 409, opened.error().text());
    serveOk(response);
}

// Starts a recording; the UI thread installs the hooks and answers within 3 s.
void record(agent::Agent& agent, const Request&, Response& response) {
    if (auto started = agent::startRecord(agent); !started) {
        return httpError(response, 409, started.error().text());
    }
    serveOk(response);
}

// Starts a playback; answered before the countdown begins, the run goes on in its own task.
void playStart(agent::Agent& agent, const Request& request, Response& response) {
    auto body = readBody(request, response);
    if (!body) return;
    // Missing keys are zero, as in every request record: no repeat means repeat 0.
    input::RunSettings record{0, 0, false, 0};
    static const json::Field<input::RunSettings> kFields[] = {
        {"repeat", [](const json::Value& v,
                      input::RunSettings& r) { return json::readInt(v, r.repeat, "repeat"); }},
        {"speed", [](const json::Value& v,
                     input::RunSettings& r) { return json::readNumber(v, r.speed, "speed"); }},
        {"countdown",
         [](const json::Value& v, input::RunSettings& r) {
             return json::readInt(v, r.countdown, "countdown");
         }},
        {"continuous",
         [](const json::Value& v, input::RunSettings& r) {
             return json::readBool(v, r.continuous, "continuous");
         }},
        {"jitter_ms",
         [](const json::Value& v, input::RunSettings& r) {
             return json::readInt(v, r.jitterMs, "jitter_ms");
         }},
        {"jitter_px",
         [](const json::Value& v, input::RunSettings& r) {
             return json::readInt(v, r.jitterPx, "jitter_px");
         }},
        {"stop_on_input",
         [](const json::Value& v, input::RunSettings& r) {
             return json::readBool(v, r.stopOnInput, "stop_on_input");
         }},
    };
    if (auto read = json::readObject<input::RunSettings>(*body, record, kFields, "PlayRecord");
        !read) {
        return httpError(response, 400, read.error().text());
    }
    if (auto started = agent::play(agent, record); !started) {
        return httpError(response, 409, started.error().text());
    }
    serveOk(response);
}

void stop(agent::Agent& agent, const Request& /*request*/, Response& response) {
    agent.stopAll(agent::StopReason::Api);
    serveOk(response);
}

void hotkeysConfig(agent::Agent& agent, const Request& request, Response& response) {
    auto body = readBody(request, response);
    if (!body) return;
    auto config = shortcuts::read(*body);
    if (!config) return httpError(response, 400, config.error().text());
    if (auto valid = shortcuts::validate(*config); !valid) {
        return httpError(response, 400, valid.error().text());
    }
    // Human pacing travels in the same body; an editor that does not know it sends none, which
    // is exact replay.
    auto pacing = shortcuts::readPacing(*body);
    if (!pacing) return httpError(response, 400, pacing.error().text());
    if (auto valid = shortcuts::validatePacing(*pacing); !valid) {
        return httpError(response, 400, valid.error().text());
    }
    const auto saved = agent.changeStartShortcut(*config, *pacing);
    if (!saved) return httpError(response, 409, "Busy");
    if (!*saved) return httpError(response, 500, saved->error().text());
    serveOk(response);
}

void settings(agent::Agent& agent, const Request& request, Response& response) {
    auto body = readBody(request, response);
    if (!body) return;
    struct AutostartRecord {
        bool autostart = false;
    } record;
    static const json::Field<AutostartRecord> kFields[] = {
        {"autostart", [](const json::Value& v, AutostartRecord& r) {
             return json::readBool(v, r.autostart, "autostart");
         }}};
    if (auto read = json::readObject<AutostartRecord>(*body, record, kFields, "AutostartRecord");
        !read) {
        return httpError(response, 400, read.error().text());
    }
    // exePath is fixed before the server starts, so it is read without a lock.
    if (auto written =
            install::setRunKey(*agent.platform().registry, agent.exePath(), record.autostart);
        !written) {
        return httpError(response, 500, written.error().text());
    }
    agent.setAutoStart(record.autostart);
    serveOk(response);
}

void language(agent::Agent& agent, const Request& request, Response& response) {
    if (request.method == "GET") {
        json::Writer w;
        w.beginObject().key("lang").string(agent.language()).endObject();
        return serveJSON(response, w.take());
    }
    struct LanguageRecord {
        std::string lang;
    } record;
    static const json::Field<LanguageRecord> kFields[] = {
        {"lang", [](const json::Value& v, LanguageRecord& r) {
             return json::readString(v, r.lang, "lang");
         }}};
    auto body = payload(request);
    if (!body || !json::readObject<LanguageRecord>(*body, record, kFields, "LanguageRecord") ||
        !overlay::supportedLanguage(record.lang)) {
        return httpError(response, 400, "Invalid language");
    }
    if (!agent.changeLanguage(record.lang)) {
        return httpError(response, 500, "Locale persistence failed");
    }
    // The overlay's markers and the indicator draw their texts in the new language.
    agent.repaintAgentWindows();
    json::Writer w;
    w.beginObject().key("lang").string(record.lang).key("ok").boolean(true).endObject();
    serveJSON(response, w.take());
}

void quit(agent::Agent& agent, const Request& /*request*/, Response& response) {
    agent.stopAll(agent::StopReason::Api);
    serveOk(response);
    // The reply goes out first; the UI thread then shuts the agent down.
    agent.quitAfter(kQuitDelay);
}

}  // namespace api
