#pragma once

// The write-to-a-temporary-then-rename discipline shared by every data file of the program: a
// file reaches its final name only by a rename, so a reader never sees half of one.

#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace storage {

// A new file in `folder` named prefix + random decimal number + suffix, created exclusively
// (0600); a name that is taken is replaced by another.
[[nodiscard]] base::Result<platform::files::File> createTemp(const std::string& folder,
                                                             std::string_view prefix,
                                                             std::string_view suffix);

// Writes `bytes`, optionally makes them durable, and closes the file. The file is closed on
// every way out.
[[nodiscard]] base::Status fillTemp(platform::files::File& file, std::string_view bytes,
                                    bool flushToDisk);

// Deletes the temporary name on every way out of the scope that made it; after the final
// rename it finds nothing there.
class TempCleanup {
public:
    explicit TempCleanup(std::string path) : path_(std::move(path)) {}
    TempCleanup(const TempCleanup&) = delete;
    TempCleanup& operator=(const TempCleanup&) = delete;
    ~TempCleanup() { (void)platform::files::removeFile(path_); }

private:
    std::string path_;
};

// True when something is at `path` (its status can be read).
bool present(const std::string& path);

}  // namespace storage
