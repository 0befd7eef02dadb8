#pragma once

namespace agent {
class Agent;
}

namespace api {

class Router;

// /api/status, /api/events, /api/record, /api/stop, /api/play, /api/hotkeys/config,
// /api/settings, /api/language and /api/quit.
void registerControlRoutes(Router& router, agent::Agent& agent);

}  // namespace api
