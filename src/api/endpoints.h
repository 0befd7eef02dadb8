#pragma once

#include "api/http_names.h"

namespace agent {
class Agent;
}

namespace api {

// "/": the embedded editor files.
Handler fileHandler();
// "/api/build": versions of the agent and its editor.
Handler buildHandler();
// "/api/boot": hands the API token to whoever passes the host guard.
Handler bootHandler(agent::Agent& agent);
// "/api/pixel?x=X&y=Y": the colour shown at a point of the virtual screen, {"color":"#rrggbb"};
// 400 for a point that is not a pair of integers or lies outside the screen.
Handler pixelHandler(agent::Agent& agent);

}  // namespace api
