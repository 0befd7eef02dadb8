#pragma once

// Where the agent keeps its data, and the agent-wide operations on the working macro's file:
// the save from any thread and the loads at start.

#include <string>

namespace agent {
class Agent;
}

namespace storage {

// The folder that holds the agent's executable (`exePath`, else `appPath()`). Computed afresh on
// every call; nothing creates it in advance.
std::string dataLocation(agent::Agent& agent);
std::string workspaceFile(agent::Agent& agent);
std::string profilesDir(agent::Agent& agent);
std::string shortcutConfigFile(agent::Agent& agent);

// Saves the working macro to workspace.json under workspaceSaveLock. A failure is recorded in
// lastError, never returned: the callers' own work has succeeded by then.
void persistActive(agent::Agent& agent);

// Makes the agent's persistActive (which stopAll calls) save through the function above.
void installWorkspacePersister(agent::Agent& agent);

// At start, before the HTTP server runs: the working macro from workspace.json; on an error it
// stays empty and the error goes to lastError.
void loadWorkspaceAtStart(agent::Agent& agent);

// At start: the F7 settings from shortcut-config.json; on an error the defaults stay and the
// wrapped error goes to lastError.
void loadStartShortcutAtStart(agent::Agent& agent);

}  // namespace storage
