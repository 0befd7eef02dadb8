#include "agent/agent.h"
#include "agentversion/versions.h"
#include "api/endpoints.h"
#include "api/routes.h"
#include "base/json.h"

namespace api {

Handler buildHandler() {
    return [](const Request& /*request*/, Response& response) {
        response.headers.set("Cache-Control", "no-store");
        json::Writer w;
        w.beginObject();
        w.key("agent").string(agentversion::kAgentVersion);
        w.key("i18n").string("keyed");
        w.key("status").string("ok");
        w.key("ui").string(agentversion::kAgentVersion);
        w.endObject();
        serveJSON(response, w.take());
    };
}

Handler bootHandler(agent::Agent& agent) {
    return [&agent](const Request& /*request*/, Response& response) {
        // The token is fixed before the server starts, so it is read without a lock.
        json::Writer w;
        w.beginObject();
        w.key("token").string(agent.apiToken());
        w.key("version").string(agentversion::kAgentVersion);
        w.endObject();
        serveJSON(response, w.take());
    };
}

}  // namespace api
