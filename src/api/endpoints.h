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

}  // namespace api
