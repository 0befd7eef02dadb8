#include "api/session_endpoints.h"

#include <string>

#include "agent/agent.h"
#include "api/routes.h"
#include "base/json.h"
#include "sessions/tracker.h"

namespace api {

namespace {

struct SessionRequest {
    std::string id;
};

const json::Field<SessionRequest> kSessionFields[] = {
    {"id", [](const json::Value& v, SessionRequest& r) { return json::readString(v, r.id, "id"); }},
};

}  // namespace

Handler sessionHandler(agent::Agent& agent, sessions::Tracker& tracker, std::string_view action) {
    return [&agent, &tracker, action = std::string(action)](const Request& request,
                                                            Response& response) {
        SessionRequest body;
        auto value = payload(request);
        if (!value ||
            !json::readObject<SessionRequest>(*value, body, kSessionFields, "sessionRequest") ||
            !sessions::Tracker::validId(body.id)) {
            httpError(response, 400, "Invalid session");
            return;
        }

        if (action == "open") {
            if (auto opened = tracker.open(body.id, tracker.now()); !opened) {
                httpError(response, 400, opened.error().text());
                return;
            }
            // The UI thread arms F7 only if the table still holds a session when it gets there.
            agent.post(agent::kMsgArmStartHotkey);
        } else if (action == "ping") {
            if (!tracker.ping(body.id, tracker.now())) {
                httpError(response, 409, "Unknown session");
                return;
            }
        } else if (action == "close") {
            // Called once the tracker has let go of its lock: stopAll may save the working
            // macro, and no lock is held across a file write.
            if (tracker.close(body.id)) {
                agent.stopAll(agent::StopReason::LastTabClosed);
                agent.post(agent::kMsgDisarmStartHotkey);
            }
        }
        serveOk(response);
    };
}

void expireSessions(agent::Agent& agent, sessions::Tracker& tracker) {
    if (tracker.expire(tracker.now(), sessions::kMaxAge)) {
        agent.stopAll(agent::StopReason::LastTabClosed);
        agent.post(agent::kMsgDisarmStartHotkey);
    }
}

}  // namespace api
