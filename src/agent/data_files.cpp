#include "agent/data_files.h"

#include "installpaths/paths.h"

namespace agent {

DataPaths dataPathsFor(std::string_view exePath) {
    DataPaths paths;
    paths.dataLocation = installpaths::folderOf(exePath);
    paths.workspaceFile = installpaths::join(paths.dataLocation, "workspace.json");
    paths.profilesDir = installpaths::join(paths.dataLocation, "profiles");
    paths.shortcutConfigFile = installpaths::join(paths.dataLocation, "shortcut-config.json");
    return paths;
}

}  // namespace agent
