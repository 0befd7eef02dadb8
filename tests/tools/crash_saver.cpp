// Helper of the crash-consistency test: saves one kind of data file in a tight loop with a new
// version every time, until it is killed. It writes one byte to standard output just before the
// first save, so the test can time its kill from there.
//
//   qv_crash_saver workspace|profile|shortcut <folder> <first version>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash_versions.h"
#include "installpaths/paths.h"
#include "platform/sim/sim_platform.h"
#include "profiles/profiles.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qv_crash_saver workspace|profile|shortcut FOLDER FIRST\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = argv[2];
    std::int64_t k = std::strtoll(argv[3], nullptr, 10);
    platform::sim::SimSystem system;

    if (::write(STDOUT_FILENO, "r", 1) != 1) return 1;
    for (;; ++k) {
        base::Status saved;
        if (kind == "workspace") {
            saved = storage::Save(installpaths::join(folder, "workspace.json"),
                                  crash_versions::workspace(k));
        } else if (kind == "profile") {
            saved = profiles::SaveWithSettings(
                system, installpaths::join(folder, "profiles"), crash_versions::kProfileName,
                crash_versions::profileEvents(k), crash_versions::profileSettings(k));
        } else if (kind == "shortcut") {
            saved = shortcuts::Save(installpaths::join(folder, "shortcut-config.json"),
                                    crash_versions::shortcut(k));
        } else {
            return 2;
        }
        if (!saved) {
            std::fprintf(stderr, "save %lld failed: %s\n", static_cast<long long>(k),
                         saved.error().text().c_str());
            return 1;
        }
    }
}
