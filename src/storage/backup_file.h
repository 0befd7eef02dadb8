#pragma once

// The one way the agent writes and reads its data files (the working macro, the named macros,
// the F7 settings): a temporary file made durable, the previous version moved to ".bak", a
// rename into place; and a read that falls back to the ".bak". An interruption at any moment
// leaves either the old file or, between the two renames, only its ".bak", which the read finds.

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace storage {

inline constexpr std::string_view kBackupSuffix = ".bak";

// The name pattern of a save's temporary file in the target's folder: prefix + a random
// decimal number + suffix.
struct TempPattern {
    std::string_view prefix;
    std::string_view suffix;
};

// Writes `bytes` to `path` through a temporary file flushed to disk; afterwards `path` holds
// them and path + ".bak" what `path` held before (no ".bak" when there was no earlier file).
// Creates the folder (0700) and the file (0600) as needed, and makes the renames durable too.
// A folder, FIFO or device at `path` or its ".bak" fails the save before anything is written,
// both left as they are. The caller serialises saves of one path.
[[nodiscard]] base::Status saveWithBackup(const std::string& path, std::string_view bytes,
                                          TempPattern temp);

// Writes `bytes` to `path` through a temporary file and a rename, without keeping the previous
// version: for small files that a reader may simply find missing.
[[nodiscard]] base::Status writeReplacing(const std::string& path, std::string_view bytes,
                                          TempPattern temp);

template <class T>
using Decoder = std::function<base::Result<T>(std::string_view bytes)>;

// The content of `path`, decoded, else that of its ".bak":
//  - `path` decodes: its value;
//  - `path` does not decode: the ".bak" when it reads and decodes, else the error of `path`,
//    wrapped in `damagedText` when that is not empty;
//  - `path` is missing: the ".bak" decoded, its error unwrapped; when there is no ".bak"
//    either, whatever `whenMissing` gives;
//  - `path` cannot be read for another reason: that error, and the ".bak" is not tried.
template <class T>
[[nodiscard]] base::Result<T> loadWithBackup(const std::string& path, const Decoder<T>& decode,
                                             std::string_view damagedText,
                                             const std::function<base::Result<T>()>& whenMissing);

template <class T>
base::Result<T> loadWithBackup(const std::string& path, const Decoder<T>& decode,
                               std::string_view damagedText,
                               const std::function<base::Result<T>()>& whenMissing) {
    const std::string backupPath = path + std::string(kBackupSuffix);
    auto main = platform::files::readIfPresent(path);
    if (!main) return main.error();
    if (!main->has_value()) {
        auto backup = platform::files::readIfPresent(backupPath);
        if (!backup) return backup.error();
        if (!backup->has_value()) return whenMissing();
        return decode(**backup);
    }
    auto decoded = decode(**main);
    if (decoded) return decoded;
    // The broken main file stays as it is; the next save moves it to ".bak".
    if (auto backup = platform::files::readIfPresent(backupPath); backup && backup->has_value()) {
        if (auto fromBackup = decode(**backup); fromBackup) return fromBackup;
    }
    if (damagedText.empty()) return decoded.error();
    return base::wrap(damagedText, decoded.error());
}

}  // namespace storage
