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
// GET /api/diagnostics: the desktop acted on and why, the hook thread's re-installs (count, last
// reason and time in ms since 1970), its queue's high-water mark and drops, and whether the
// foreground window runs elevated (null when unknown). Read-only: only the host guard, like
// /api/status.
void diagnostics(agent::Agent& agent, const Request& request, Response& response);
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
