// Files on Linux, through POSIX calls. The simulated desktop still keeps its data in real files,
// so that a separate agent process, a test or a person can look at them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace platform::files {

namespace {

base::Error failure(std::string_view operation, std::string_view path, int error) {
    std::string text(operation);
    text += ' ';
    text += path;
    text += ": ";
    text += std::strerror(error);
    base::ErrorKind kind = base::ErrorKind::Other;
    if (error == ENOENT) kind = base::ErrorKind::NotFound;
    if (error == EEXIST) kind = base::ErrorKind::Exists;
    return base::Error(kind, std::move(text));
}

// The system calls would read a path only up to a NUL character and act on another file; the
// Windows backend refuses such a path too.
bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

mode_t bits(Permission permission) { return permission == Permission::Program ? 0700 : 0600; }

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

std::string parentOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void closeFileHandle(std::intptr_t handle) { ::close(descriptor(handle)); }

base::Status File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor(handle_.get()), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure("write", path_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

base::Result<std::size_t> File::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t n = ::read(descriptor(handle_.get()), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return failure("read", path_, errno);
    }
}

std::uint64_t File::size() const {
    struct stat st {};
    if (::fstat(descriptor(handle_.get()), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

base::Status File::flush() {
    if (::fsync(descriptor(handle_.get())) != 0) return failure("sync", path_, errno);
    return {};
}

base::Status File::close() {
    const int fd = descriptor(handle_.release());
    // After EINTR the descriptor is gone on Linux; closing again could hit a reused number.
    if (::close(fd) != 0 && errno != EINTR) return failure("close", path_, errno);
    return {};
}

base::Status createFolders(const std::string& path) {
    if (holdsNul(path)) return failure("mkdir", path, EINVAL);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return failure("mkdir", path, ENOTDIR);
    }
    if (const std::string parent = parentOf(path); !parent.empty() && parent != path) {
        if (auto status = createFolders(parent); !status) return status;
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
        const int error = errno;
        // Someone else may have made it in the meantime; only a folder will do.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
        return failure("mkdir", path, error);
    }
    return {};
}

base::Result<File> createNew(const std::string& path, Permission permission) {
    if (holdsNul(path)) return failure("open", path, EINVAL);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits(permission));
    if (fd < 0) return failure("open", path, errno);
    return File(fd, path);
}

base::Result<File> openRead(const std::string& path) {
    if (holdsNul(path)) return failure("open", path, EINVAL);
    // O_NONBLOCK: a FIFO at the name would otherwise hold the open until some writer comes. For
    // a regular file the flag changes nothing, so the descriptor keeps it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failure("open", path, errno);
    File file(fd, path);
    // Judged on what was opened, not on the name: the name may be replaced in between.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure("fstat", path, errno);
    if (!S_ISREG(st.st_mode)) {
        return base::Error("open " + path + ": " + std::string(kNotRegularFile));
    }
    return file;
}

base::Result<std::optional<EntryKind>> inspect(const std::string& path) {
    if (holdsNul(path)) return failure("lstat", path, EINVAL);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<EntryKind>();
        return failure("lstat", path, errno);
    }
    return std::optional<EntryKind>(kindOf(st.st_mode));
}

base::Result<bool> holdsNonFile(const std::string& path) {
    if (holdsNul(path)) return failure("lstat", path, EINVAL);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        return failure("lstat", path, errno);
    }
    if (!S_ISLNK(st.st_mode)) return !S_ISREG(st.st_mode);
    // A link is judged by what it leads to; one that leads nowhere stands for no file at all.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        return failure("stat", path, errno);
    }
    return !S_ISREG(st.st_mode);
}

base::Status syncFolder(const std::string& folder) {
    if (holdsNul(folder)) return failure("sync", folder, EINVAL);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure("sync", folder, errno);
    const FileHandle owner(fd);
    // Some file systems cannot sync a folder at all (EINVAL); their renames are as durable as
    // they get.
    if (::fsync(fd) != 0 && errno != EINVAL) return failure("sync", folder, errno);
    return {};
}

base::Status renameFile(const std::string& from, const std::string& to) {
    if (holdsNul(from) || holdsNul(to)) return failure("rename", from + " " + to, EINVAL);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return failure("rename", from + " " + to, errno);
    }
    notifyRenamed(from, to);
    return {};
}

base::Result<bool> removeFile(const std::string& path) {
    if (holdsNul(path)) return failure("remove", path, EINVAL);
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return false;
        return failure("remove", path, errno);
    }
    return true;
}

base::Result<std::optional<std::vector<FolderEntry>>> listFolder(const std::string& path) {
    if (holdsNul(path)) return failure("open", path, EINVAL);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return std::optional<std::vector<FolderEntry>>();
        return failure("open", path, errno);
    }
    std::vector<FolderEntry> entries;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
            case DT_REG: kind = EntryKind::File; break;
            case DT_DIR: kind = EntryKind::Folder; break;
            case DT_UNKNOWN: {
                struct stat st {};
                if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    kind = kindOf(st.st_mode);
                }
                break;
            }
            default: break;
        }
        entries.push_back(FolderEntry{std::string(name), kind});
    }
    ::closedir(dir);
    if (error != 0) return failure("readdir", path, error);
    return std::optional<std::vector<FolderEntry>>(std::move(entries));
}

}  // namespace platform::files

namespace platform::files {

base::Status renameNew(const std::string& from, const std::string& to) {
    if (holdsNul(from) || holdsNul(to)) return failure("rename", from + " " + to, EINVAL);
    // A hard link is made only where no name exists yet; dropping the old name then completes
    // the move. Unlike rename(), nothing in place is ever replaced.
    if (::link(from.c_str(), to.c_str()) != 0) return failure("rename", from + " " + to, errno);
    if (::unlink(from.c_str()) != 0) return failure("remove", from, errno);
    notifyRenamed(from, to);
    return {};
}

base::Status removeTree(const std::string& path) {
    if (holdsNul(path)) return failure("remove", path, EINVAL);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return failure("lstat", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        auto entries = listFolder(path);
        if (!entries) return entries.error();
        if (*entries) {
            for (const auto& entry : **entries) {
                if (auto removed = removeTree(path + "/" + entry.name); !removed) return removed;
            }
        }
        if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return failure("remove", path, errno);
        return {};
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("remove", path, errno);
    return {};
}

}  // namespace platform::files
