#include "api/screen_endpoints.h"

#include <optional>
#include <string>

#include "agent/agent.h"
#include "api/routes.h"
#include "base/json.h"
#include "profiles/profiles.h"
#include "storage/screen_file.h"

namespace api {

namespace {

constexpr std::string_view kMadeOnKey = "made_on";
constexpr std::string_view kMissingMadeOn = "made_on이 필요합니다";

void writeMadeOnOrNull(json::Writer& w, const std::optional<storage::MadeOnScreen>& madeOn) {
    if (madeOn) {
        storage::writeMadeOn(w, *madeOn);
    } else {
        w.null();
    }
}

// The body's object; nothing when the refusal has been written already.
std::optional<json::Value> acceptObject(const Request& request, Response& response) {
    auto value = payload(request);
    if (!value) {
        httpError(response, 400, value.error().text());
        return std::nullopt;
    }
    if (!value->is_object()) {
        httpError(response, 400,
                  std::string("json: cannot unmarshal ") + json::kindName(*value) +
                      " into value of type screenRequest");
        return std::nullopt;
    }
    return std::move(*value);
}

void serveScreen(agent::Agent& agent, Response& response) {
    json::Writer w;
    w.beginObject();
    w.key("current");
    writeMadeOnOrNull(w, agent.screenNow());
    w.key(kMadeOnKey);
    writeMadeOnOrNull(w, agent.workingMacroScreen());
    w.endObject();
    serveJSON(response, w.take());
}

void changeScreen(agent::Agent& agent, const Request& request, Response& response) {
    auto body = acceptObject(request, response);
    if (!body) return;
    std::optional<storage::MadeOnScreen> madeOn;
    bool present = false;
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (!json::sameKey(it.key(), kMadeOnKey)) continue;
        present = true;
        madeOn.reset();
        if (it.value().is_null()) continue;
        storage::MadeOnScreen read;
        if (auto status = storage::readMadeOn(it.value(), read); !status) {
            httpError(response, 400, status.error().text());
            return;
        }
        madeOn = read;
    }
    if (!present) {
        httpError(response, 400, kMissingMadeOn);
        return;
    }
    if (!agent.changeWorkingMacroScreen(std::move(madeOn))) {
        httpError(response, 409, "Busy");
        return;
    }
    serveScreen(agent, response);
}

}  // namespace

Handler screenHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        if (request.method == "GET") {
            serveScreen(agent, response);
            return;
        }
        changeScreen(agent, request, response);
    };
}

Handler profileScreenHandler(agent::Agent& agent) {
    return [&agent](const Request& request, Response& response) {
        auto body = acceptObject(request, response);
        if (!body) return;
        std::string name;
        for (auto it = body->begin(); it != body->end(); ++it) {
            if (!json::sameKey(it.key(), "name") || it.value().is_null()) continue;
            if (auto read = json::readString(it.value(), name, "name"); !read) {
                httpError(response, 400, read.error().text());
                return;
            }
        }
        if (auto trimmed = profiles::validateName(name); !trimmed) {
            httpError(response, 400, trimmed.error().text());
            return;
        }
        json::Writer w;
        w.beginObject();
        w.key(kMadeOnKey);
        writeMadeOnOrNull(
            w, profiles::loadScreen(*agent.platform().system, agent.paths().profilesDir, name));
        w.endObject();
        serveJSON(response, w.take());
    };
}

}  // namespace api
