#pragma once

// /api/profiles and its save, read, load and delete: the browser editor's named macros.

namespace agent {
class Agent;
}

namespace api {

class Router;

// Routes the five profile endpoints. The store is the "profiles" folder beside the agent's data
// files; only load changes the working macro (and then saves the workspace).
void registerProfileRoutes(Router& router, agent::Agent& agent);

}  // namespace api
