#pragma once

// /api/session/open, ping and close: the editor tabs announce themselves, keep their session
// alive and give it up.

#include <string_view>

#include "api/http_names.h"

namespace agent {
class Agent;
}

namespace sessions {
class Tracker;
}

namespace api {

// One handler for the three actions; `action` is "open", "ping" or "close".
Handler sessionHandler(agent::Agent& agent, sessions::Tracker& tracker, std::string_view action);

// One tick of the session-expiry task: drops the tabs silent for too long and, when that leaves
// no tab, stops everything and has the UI thread give up F7.
void expireSessions(agent::Agent& agent, sessions::Tracker& tracker);

}  // namespace api
