#pragma once

// /api/status, /api/events, /api/record, /api/stop, /api/play, /api/overlay,
// /api/hotkeys/config, /api/settings, /api/language and /api/quit: the run, the working macro and
// the agent's settings. The route table binds each to the agent and declares its methods and
// guard; a handler sees only requests that passed both.

#include "api/http_names.h"

namespace agent {
class Agent;
}

namespace api {

void status(agent::Agent& agent, const Request& request, Response& response);
void events(agent::Agent& agent, const Request& request, Response& response);
void record(agent::Agent& agent, const Request& request, Response& response);
void stop(agent::Agent& agent, const Request& request, Response& response);
void playStart(agent::Agent& agent, const Request& request, Response& response);
void overlayStart(agent::Agent& agent, const Request& request, Response& response);
void hotkeysConfig(agent::Agent& agent, const Request& request, Response& response);
void settings(agent::Agent& agent, const Request& request, Response& response);
void language(agent::Agent& agent, const Request& request, Response& response);
void quit(agent::Agent& agent, const Request& request, Response& response);

}  // namespace api
