#include "api/control_endpoints.h"

#include <chrono>
#include <thread>

#include "agent/agent.h"
#include "api/routes.h"
#include "input/injection.h"
#include "install/registration.h"
#include "overlay/native_text.h"
#include "shortcuts/settings.h"
#include "storage/data_files.h"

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

void status(agent::Agent& agent, const Request& request, Response& response) {
    if (request.method != "GET") return httpError(response, 405, "Method");
    json::Writer w;
    {
        std::lock_guard guard(agent.state.stateLock);
        const auto& s = agent.state;
        w.beginObject();
        w.key("autostart").boolean(s.autoStart);
        w.key("continuous").boolean(s.continuous);
        w.key("count").integer(static_cast<std::int64_t>(s.events.size()));
        w.key("error").string(s.lastError);
        w.key("installPath").string(s.exePath);
        w.key("mode").string(s.mode);
        w.key("openTabs").integer(static_cast<std::int64_t>(s.sessionTracker.Count()));
        w.key("screen");
        input::writeScreen(w, input::screen(*agent.platform().input));
        w.key("version").string(agent::agentVersion);
        w.endObject();
    }
    serveJSON(response, w.take());
}

void events(agent::Agent& agent, const Request& request, Response& response) {
    if (request.method == "GET") {
        timeline::Timeline copy;
        {
            std::lock_guard guard(agent.state.stateLock);
            copy = agent.state.events;
        }
        json::Writer w;
        w.beginObject().key("events");
        timeline::writeTimeline(w, copy);
        w.endObject();
        return serveJSON(response, w.take());
    }
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    auto body = readBody(request, response);
    if (!body) return;
    struct EventsRecord {
        timeline::Timeline Events;
    } record;
    static const json::Field<EventsRecord> kFields[] = {
        {"events", [](const json::Value& v, EventsRecord& r) {
             return timeline::readTimeline(v, r.Events);
         }}};
    if (auto read = json::readObject<EventsRecord>(*body, record, kFields, "EventsRecord");
        !read) {
        return httpError(response, 400, read.error().text());
    }
    if (auto valid = timeline::Validate(record.Events); !valid) {
        return httpError(response, 400, valid.error().text());
    }
    {
        std::lock_guard guard(agent.state.stateLock);
        if (!agent.state.isFree()) return httpError(response, 409, "Busy");
        agent.state.events = std::move(record.Events);
    }
    // A failed save shows up in the status error; the new macro is in place all the same.
    storage::persistActive(agent);
    serveOk(response);
}

void stop(agent::Agent& agent, const Request& request, Response& response) {
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    agent.stopAll();
    serveOk(response);
}

void hotkeysConfig(agent::Agent& agent, const Request& request, Response& response) {
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    if (!readBody(request, response)) return;
    auto config = shortcuts::Decode(request.body);
    if (!config) return httpError(response, 400, config.error().text());
    if (auto valid = shortcuts::Validate(*config); !valid) {
        return httpError(response, 400, valid.error().text());
    }
    {
        std::lock_guard guard(agent.state.stateLock);
        if (!agent.state.isFree()) return httpError(response, 409, "Busy");
        agent.state.startShortcut = *config;
    }
    {
        std::lock_guard guard(agent.shortcutSaveLock);
        if (auto saved = shortcuts::Save(storage::shortcutConfigFile(agent), *config); !saved) {
            return httpError(response, 500, saved.error().text());
        }
    }
    serveOk(response);
}

void settings(agent::Agent& agent, const Request& request, Response& response) {
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    auto body = readBody(request, response);
    if (!body) return;
    struct AutostartRecord {
        bool Autostart = false;
    } record;
    static const json::Field<AutostartRecord> kFields[] = {
        {"autostart", [](const json::Value& v, AutostartRecord& r) {
             return json::readBool(v, r.Autostart, "autostart");
         }}};
    if (auto read = json::readObject<AutostartRecord>(*body, record, kFields, "AutostartRecord");
        !read) {
        return httpError(response, 400, read.error().text());
    }
    if (auto written = install::setRunKey(agent, record.Autostart); !written) {
        return httpError(response, 500, written.error().text());
    }
    {
        std::lock_guard guard(agent.state.stateLock);
        agent.state.autoStart = record.Autostart;
    }
    serveOk(response);
}

void language(agent::Agent& agent, const Request& request, Response& response) {
    if (request.method == "GET") {
        std::string lang;
        {
            std::lock_guard guard(agent.state.stateLock);
            lang = agent.state.language;
        }
        json::Writer w;
        w.beginObject().key("lang").string(lang).endObject();
        return serveJSON(response, w.take());
    }
    if (request.method != "POST") return httpError(response, 405, "Method");
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    struct LanguageRecord {
        std::string Lang;
    } record;
    static const json::Field<LanguageRecord> kFields[] = {
        {"lang", [](const json::Value& v, LanguageRecord& r) {
             return json::readString(v, r.Lang, "lang");
         }}};
    auto body = payload(request);
    if (!body || !json::readObject<LanguageRecord>(*body, record, kFields, "LanguageRecord") ||
        !overlay::supportedLanguage(record.Lang)) {
        return httpError(response, 400, "Invalid language");
    }
    {
        std::lock_guard guard(agent.state.stateLock);
        agent.state.language = record.Lang;
    }
    if (!overlay::writeLanguage(*agent.platform().system, record.Lang)) {
        return httpError(response, 500, "Locale persistence failed");
    }
    // The overlay's markers and the indicator draw their texts in the new language.
    agent.repaintAgentWindows();
    json::Writer w;
    w.beginObject().key("lang").string(record.Lang).key("ok").boolean(true).endObject();
    serveJSON(response, w.take());
}

void quit(agent::Agent& agent, const Request& request, Response& response) {
    if (!apiGuard(agent, request)) return httpError(response, 403, "Forbidden");
    agent.stopAll();
    serveOk(response);
    // The reply goes out first; the UI thread then shuts the agent down.
    std::thread([&agent] {
        std::this_thread::sleep_for(kQuitDelay);
        agent.post(agent::msgQuit);
    }).detach();
}

}  // namespace

void registerControlRoutes(Router& router, agent::Agent& agent) {
    const auto bind = [&agent](void (*handler)(agent::Agent&, const Request&, Response&)) {
        return [&agent, handler](const Request& q, Response& r) { handler(agent, q, r); };
    };
    // Only the status copies state and nothing else; every other route saves a file (the
    // workspace through stopAll, the F7 settings, the Run value, the language) and may block.
    constexpr bool mayBlock = true;
    router.handle("/api/status", bind(status));
    router.handle("/api/events", bind(events), mayBlock);
    router.handle("/api/stop", bind(stop), mayBlock);
    router.handle("/api/hotkeys/config", bind(hotkeysConfig), mayBlock);
    router.handle("/api/settings", bind(settings), mayBlock);
    router.handle("/api/language", bind(language), mayBlock);
    router.handle("/api/quit", bind(quit), mayBlock);
}

}  // namespace api
