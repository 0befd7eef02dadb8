#include "installpaths/system_program.h"

namespace installpaths {

base::Result<std::string> systemProgram(platform::System& system, std::string_view fileName,
                                        PathStyle style) {
    auto folder = system.systemFolder();
    if (!folder) return folder.error();
    if (!isAbsolute(*folder, style)) {
        return base::Error("system folder is not an absolute path: " + *folder);
    }
    return join(*folder, fileName, style);
}

}  // namespace installpaths
