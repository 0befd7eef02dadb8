#pragma once

// /api/profiles and its save, read, load and delete: the browser editor's named macros. The
// store is the "profiles" folder beside the agent's data files; only load changes the working
// macro (and then saves the workspace).

#include "api/http_names.h"

namespace agent {
class Agent;
}

namespace api {

Handler profileListHandler(agent::Agent& agent);
Handler profileSaveHandler(agent::Agent& agent);
Handler profileReadHandler(agent::Agent& agent);
Handler profileLoadHandler(agent::Agent& agent);
Handler profileDeleteHandler(agent::Agent& agent);

}  // namespace api
