#include "agent/data_files.h"

#include "installpaths/paths.h"

namespace agent {

DataPaths dataPathsFor(std::string_view exePath) {
    DataPaths paths;
    // No executable, no data folder: saves then fail visibly instead of landing in whatever
    // folder the process happens to run in.
    if (exePath.empty()) return paths;
    paths.dataLocation = installpaths::folderOf(exePath);
    paths.workspaceFile = installpaths::join(paths.dataLocation, "workspace.json");
    paths.profilesDir = installpaths::join(paths.dataLocation, "profiles");
    paths.shortcutConfigFile = installpaths::join(paths.dataLocation, "shortcut-config.json");
    return paths;
}

}  // namespace agent
