#include "storage/backup_file.h"

#include "installpaths/paths.h"
#include "storage/temp_file.h"

namespace storage {

namespace {

// A durable temporary file in `folder` holding `bytes`; its name, or the failure (after which
// nothing is left behind).
base::Result<std::string> writeTemp(const std::string& folder, std::string_view bytes,
                                    TempPattern pattern) {
    if (auto made = platform::files::createFolders(folder); !made) return made.error();
    auto temp = createTemp(folder, pattern.prefix, pattern.suffix);
    if (!temp) return temp.error();
    std::string name = temp->path();
    // Durable before the old file is moved aside, so that a crash never leaves a newer name
    // pointing at bytes that never reached the disk.
    if (auto filled = fillTemp(*temp, bytes, /*flushToDisk=*/true); !filled) {
        (void)platform::files::removeFile(name);
        return filled.error();
    }
    return name;
}

// Fails when a folder, a FIFO or a device sits at `path`: a save would move it to ".bak" in
// place of the good copy, or fail on it at every save after it.
base::Status refuseNonFile(const std::string& path) {
    auto nonFile = platform::files::holdsNonFile(path);
    if (!nonFile) return nonFile.error();
    if (*nonFile) return base::Error(path + ": " + std::string(platform::files::kNotRegularFile));
    return {};
}

}  // namespace

base::Status saveWithBackup(const std::string& path, std::string_view bytes, TempPattern temp) {
    const std::string backup = path + std::string(kBackupSuffix);
    // Judged before anything is written or moved, so that such a save leaves both names as
    // they were.
    if (auto refused = refuseNonFile(path); !refused) return refused;
    if (auto refused = refuseNonFile(backup); !refused) return refused;

    const std::string folder = installpaths::folderOf(path);
    auto written = writeTemp(folder, bytes, temp);
    if (!written) return written.error();
    const TempCleanup cleanup(*written);

    // The old ".bak" is dropped only when there is a current file to take its place: after an
    // interrupted save the ".bak" may be the only copy left. Its removal may fail (it is
    // already gone, or held open by a reader); the rename below then decides.
    if (present(path)) {
        (void)platform::files::removeFile(backup);
        if (auto moved = platform::files::renameFile(path, backup); !moved) return moved;
    }
    if (auto placed = platform::files::renameFile(*written, path); !placed) {
        if (present(backup)) (void)platform::files::renameFile(backup, path);
        return placed;
    }
    // Both renames reach the disk together with the bytes: otherwise a power cut could bring
    // back the old names over a temporary file that is already gone.
    return platform::files::syncFolder(folder);
}

base::Status writeReplacing(const std::string& path, std::string_view bytes, TempPattern temp) {
    const std::string folder = installpaths::folderOf(path);
    auto written = writeTemp(folder, bytes, temp);
    if (!written) return written.error();
    const TempCleanup cleanup(*written);
    if (auto placed = platform::files::renameFile(*written, path); !placed) return placed;
    return platform::files::syncFolder(folder);
}

}  // namespace storage
