#include "api/profile_endpoints.h"

#include <cstdint>
#include <optional>
#include <string>

#include "agent/agent.h"
#include "api/control_endpoints.h"
#include "api/routes.h"
#include "base/json.h"
#include "profiles/profiles.h"
#include "storage/storage.h"

namespace api {

namespace {

struct SaveRequest {
    std::string name;
    std::optional<profiles::Settings> settings;
    // The revision of the working macro the editor shows: a save made from an older one would
    // store a macro the editor never showed.
    std::optional<std::uint64_t> revision;
};

struct NameRequest {
    std::string name;
};

const json::Field<SaveRequest> kSaveFields[] = {
    {"name",
     [](const json::Value& v, SaveRequest& r) { return json::readString(v, r.name, "name"); }},
    {"settings",
     [](const json::Value& v, SaveRequest& r) { return profiles::readSettings(v, r.settings); }},
    {"revision", [](const json::Value& v, SaveRequest& r) { return readRevision(v, r.revision); }},
};

const json::Field<NameRequest> kNameFields[] = {
    {"name",
     [](const json::Value& v, NameRequest& r) { return json::readString(v, r.name, "name"); }},
};

// The body as a request record; false when the refusal has been written already.
template <class Record>
bool acceptRequest(const Request& request, Response& response,
                   std::span<const json::Field<Record>> fields, std::string_view typeName,
                   Record& out) {
    auto value = payload(request);
    if (!value) {
        httpError(response, 400, value.error().text());
        return false;
    }
    if (auto read = json::readObject<Record>(*value, out, fields, typeName); !read) {
        httpError(response, 400, read.error().text());
        return false;
    }
    return true;
}

void writeSettingsOrNull(json::Writer& w, const std::optional<profiles::Settings>& settings) {
    if (settings) {
        profiles::writeSettings(w, *settings);
    } else {
        w.null();
    }
}

// The request and the saved macro it names, shared by read and load; on any failure
// the refusal is already written.
std::optional<profiles::Profile> acceptNamedProfile(agent::Agent& agent, const Request& request,
                                                    Response& response, NameRequest& body) {
    if (!acceptRequest<NameRequest>(request, response, kNameFields, "nameRequest", body)) {
        return std::nullopt;
    }
    auto profile =
        profiles::loadWithSettings(*agent.platform().system, agent.paths().profilesDir, body.name);
    if (!profile) {
        httpError(response, 400, profile.error().text());
        return std::nullopt;
    }
    return std::move(*profile);
}

}  // namespace

Handler profileListHandler(agent::Agent& agent) {
    return [&agent](const Request& /*request*/, Response& response) {
        auto names = profiles::list(*agent.platform().system, agent.paths().profilesDir);
        if (!names) {
            httpError(response, 500, names.error().text());
            return;
        }
        json::Writer w;
        w.beginObject();
        w.key("profiles").beginArray();
        for (const auto& name : *names) w.string(name);
        w.endArray();
        w.endObject();
        serveJSON(response, w.take());
    };
}

Handler profileSaveHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        SaveRequest body;
        if (!acceptRequest<SaveRequest>(request, response, kSaveFields, "saveRequest", body)) {
            return;
        }
        if (!agent.isFree()) {
            httpError(response, 409, "Busy");
            return;
        }
        const auto events = agent.workingMacroWhenFree(body.revision);
        if (!events) {
            // Free a moment ago: a start came in between, or the macro moved on.
            const bool busy = !agent.isFree();
            httpError(response, 409, busy ? std::string_view("Busy") : kStaleText);
            markRevision(response, agent.workingMacroRevision());
            return;
        }
        if (auto saved =
                profiles::saveWithSettings(*agent.platform().system, agent.paths().profilesDir,
                                           body.name, *events, body.settings);
            !saved) {
            httpError(response, 400, saved.error().text());
            return;
        }
        // The screen it was made on goes beside it, never into it.
        if (auto saved = profiles::saveScreen(*agent.platform().system, agent.paths().profilesDir,
                                              body.name, agent.workingMacroScreen());
            !saved) {
            httpError(response, 400, saved.error().text());
            return;
        }
        serveOk(response);
    };
}

Handler profileReadHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        NameRequest body;
        auto profile = acceptNamedProfile(agent, request, response, body);
        if (!profile) return;
        json::Writer w;
        w.beginObject();
        w.key("events");
        timeline::writeTimeline(w, profile->events);
        w.key("name").string(body.name);  // as sent, blanks and all
        w.key("settings");
        writeSettingsOrNull(w, profile->settings);
        w.key("version").integer(storage::kFormatVersion);
        w.endObject();
        serveJSON(response, w.take());
    };
}

Handler profileLoadHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        NameRequest body;
        auto profile = acceptNamedProfile(agent, request, response, body);
        if (!profile) return;
        const auto replaced = agent.replaceWorkingMacro(profile->events);
        if (replaced.outcome != agent::Agent::Replaced::Done) {
            httpError(response, 409, "Busy");
            return;
        }
        // The macro brings the screen it was made on, or none; a start that came in just now
        // keeps the one it has.
        (void)agent.changeWorkingMacroScreen(
            profiles::loadScreen(*agent.platform().system, agent.paths().profilesDir, body.name));
        // A failed save shows in the status reply; the macro is loaded either way.
        agent.persistActive();

        json::Writer w;
        w.beginObject();
        w.key("events");
        timeline::writeTimeline(w, profile->events);
        w.key("ok").boolean(true);
        w.key("settings");
        writeSettingsOrNull(w, profile->settings);
        w.endObject();
        serveJSON(response, w.take());
        markRevision(response, replaced.revision);
    };
}

Handler profileDeleteHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        NameRequest body;
        if (!acceptRequest<NameRequest>(request, response, kNameFields, "nameRequest", body)) {
            return;
        }
        if (auto deleted = profiles::deleteProfile(*agent.platform().system,
                                                   agent.paths().profilesDir, body.name);
            !deleted) {
            httpError(response, 400, deleted.error().text());
            return;
        }
        serveOk(response);
    };
}

}  // namespace api
