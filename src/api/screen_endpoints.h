#pragma once

// /api/screen: the screen the agent's desktop has now and the one the working macro was made
// on, for the editor to compare before a run; POST replaces the latter (the editor's "fit to
// this screen" and its undo, an imported file's screen). /api/screen/profile: the screen a
// saved macro was made on, for its export.

#include "api/http_names.h"

namespace agent {
class Agent;
}

namespace api {

Handler screenHandler(agent::Agent& agent);
Handler profileScreenHandler(agent::Agent& agent);

}  // namespace api
