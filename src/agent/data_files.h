#pragma once

// Where the agent keeps its data: the folder of its executable, with the working macro, the
// named macros and the F7 settings in it.

#include <string>
#include <string_view>

namespace agent {

// The agent's data locations. They follow from `exePath` alone, which is fixed before the HTTP
// server starts, so they are computed once and read without a lock afterwards.
struct DataPaths {
    std::string dataLocation;        // the folder that holds the executable
    std::string workspaceFile;       // the working macro
    std::string profilesDir;         // one file per named macro
    std::string shortcutConfigFile;  // what F7 plays with

    bool operator==(const DataPaths&) const = default;
};

// The locations beside `exePath` (all empty for an empty `exePath`). Nothing is created in
// advance: each writer makes the folders it needs just before it writes.
DataPaths dataPathsFor(std::string_view exePath);

}  // namespace agent
