#pragma once

// File operations that need the operating system: exclusive creation, flush to stable storage,
// permission bits, renames that replace, and inspection without following links. Both backends
// work on real files (the sim backend through POSIX), so these are plain functions rather than an
// interface. Paths are UTF-8 in the platform's own form.
//
// Failures read like "open <path>: <system text>", so that the text names both the operation
// and the file when it reaches the user.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/unique_handle.h"

namespace platform::files {

// Who may touch a new file. Windows has no such bits; its files are ordinary writable ones.
enum class Permission {
    PrivateData,  // 0600: data files of the user
    Program,      // 0700: executables we write
};

// Closes an open file's system handle (a descriptor, or a Windows file handle); each backend
// defines it. The result is not looked at: callers that care call File::close().
void closeFileHandle(std::intptr_t handle);
using FileHandle = base::UniqueHandle<std::intptr_t, closeFileHandle, std::intptr_t{-1}>;

// An open file. Closes itself when it goes out of scope still open; call close() to learn
// whether the close succeeded.
class File {
public:
    File() = default;
    File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    bool isOpen() const { return static_cast<bool>(handle_); }
    const std::string& path() const { return path_; }

    // Writes all of `bytes` or fails.
    [[nodiscard]] base::Status write(std::string_view bytes);
    // Up to `buffer.size()` bytes; 0 at the end of the file.
    [[nodiscard]] base::Result<std::size_t> read(std::span<char> buffer);
    // The current size in bytes, or 0 when the system cannot tell.
    std::uint64_t size() const;
    // Makes what was written durable (fsync / FlushFileBuffers).
    [[nodiscard]] base::Status flush();
    [[nodiscard]] base::Status close();

private:
    FileHandle handle_;
    std::string path_;
};

// Creates `path` and its missing parents (0700). An existing folder is fine.
[[nodiscard]] base::Status createFolders(const std::string& path);

// Failures carry their kind: ErrorKind::NotFound when the file or a folder on its way is missing,
// ErrorKind::Exists when the name is taken.

// Creates `path` for writing; fails when anything already exists there, which is left as it is
// (ErrorKind::Exists, so callers can pick another name).
[[nodiscard]] base::Result<File> createNew(const std::string& path, Permission permission);

// What a reader says of a name that leads to something other than a regular file (a folder, a
// FIFO, a device, a socket), after the path: "open <path>: not a regular file".
inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Opens an existing regular file for reading. The open itself never waits (a FIFO with no
// writer would hold the caller forever), and anything that turns out not to be a regular file
// once open is refused with kNotRegularFile.
[[nodiscard]] base::Result<File> openRead(const std::string& path);

// The most a data file of the program may hold, far above the largest it can come to write
// (one 2 MiB request of characters that are escaped when written, and recorded actions up to
// 20,000: about 15 MiB); a file beyond it is refused instead of read, so that nothing placed at
// a data file's name can fill the memory.
inline constexpr std::uint64_t kDataFileLimit = std::uint64_t{64} << 20;

// The whole file; a missing file fails with the system's own text, one larger than
// kDataFileLimit with "read <path>: larger than 64 MiB".
[[nodiscard]] base::Result<std::string> readFile(const std::string& path);

// The whole file, or nothing when no file of that name exists; otherwise as readFile.
[[nodiscard]] base::Result<std::optional<std::string>> readIfPresent(const std::string& path);

enum class EntryKind { File, Folder, Other };

// What is at `path` without following a final link, or nothing when nothing is there.
[[nodiscard]] base::Result<std::optional<EntryKind>> inspect(const std::string& path);

// True when something is at `path` that a save must not move or delete: a folder, a FIFO, a
// device or a socket, or a link to one. Nothing, a regular file, a link to one (which a save
// moves as a link) or a link that leads nowhere is false.
[[nodiscard]] base::Result<bool> holdsNonFile(const std::string& path);

// Moves `from` to `to`, replacing a file at `to`. On Windows the move is written through to the
// disk before it returns; on Linux the folder's entry is made durable by syncFolder.
[[nodiscard]] base::Status renameFile(const std::string& from, const std::string& to);

// Makes the renames and new names in `folder` durable (fsync of the folder on Linux). On
// Windows each move already writes through, and this does nothing.
[[nodiscard]] base::Status syncFolder(const std::string& folder);

// Told of every rename that succeeded, on the renaming thread, before renameFile returns.
// This is the hook that lets the crash tools stop a save between its two renames (the previous
// version already moved to ".bak", the new one not yet in place) and have the process killed
// right there, which no timing from outside hits reliably. The product never sets it.
using RenameObserver = void (*)(const std::string& from, const std::string& to);
// Replaces the observer; nullptr removes it.
void setRenameObserver(RenameObserver observer);
// For the backends' renameFile: calls the observer, if one is set.
void notifyRenamed(const std::string& from, const std::string& to);

// Deletes a file; false when there was none.
[[nodiscard]] base::Result<bool> removeFile(const std::string& path);

// Moves the file `from` to `to` only when nothing is at `to`; when something is, nothing moves
// and the failure is ErrorKind::Exists.
[[nodiscard]] base::Status renameNew(const std::string& from, const std::string& to);

// Deletes `path` with everything under it. Links are deleted, never followed. Nothing at `path`
// counts as done.
[[nodiscard]] base::Status removeTree(const std::string& path);

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::File;  // of the entry itself, links not followed
};

// The entries of a folder in no particular order ("." and ".." left out), or nothing when the
// folder does not exist.
[[nodiscard]] base::Result<std::optional<std::vector<FolderEntry>>> listFolder(
    const std::string& path);

}  // namespace platform::files
