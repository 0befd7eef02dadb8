// Files on Windows through kernel32. Handles are opened with every sharing flag so that a
// reader never stands in the way of the rename that replaces the file it reads.

#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/win32/win32_text.h"

namespace platform::files {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isNotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

base::Error failure(std::string_view operation, std::string_view path, DWORD error) {
    std::string text(operation);
    text += ' ';
    text += path;
    text += ": ";
    text += win32text::errorText(error);
    base::ErrorKind kind = base::ErrorKind::Other;
    if (isNotFound(error)) kind = base::ErrorKind::NotFound;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        kind = base::ErrorKind::Exists;
    }
    return base::Error(kind, std::move(text));
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

void closeSearch(HANDLE search) { FindClose(search); }
using SearchHandle = base::UniqueHandle<HANDLE, closeSearch>;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder that holds `path`, or an empty text at a drive or share root.
std::wstring parentOf(const std::wstring& path) {
    std::size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1])) --end;
    std::size_t slash = end;
    while (slash > 0 && !isSeparator(path[slash - 1])) --slash;
    if (slash == 0) return {};
    std::wstring parent = path.substr(0, slash - 1);
    // "C:" alone means the current folder of that drive; the root is "C:\".
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    if (parent.empty() || parent == path) return {};
    return parent;
}

base::Status createFoldersWide(const std::wstring& path, const std::string& utf8) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        return base::Error("mkdir " + utf8 + ": not a directory");
    }
    if (const std::wstring parent = parentOf(path); !parent.empty()) {
        if (auto status =
                createFoldersWide(parent, win32text::narrow(parent.data(), parent.size()));
            !status) {
            return status;
        }
    }
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        const DWORD now = GetFileAttributesW(path.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return {};
        return failure("mkdir", utf8, error);
    }
    return {};
}

// A file that another thread or program has open (one of our own readers, a virus scanner, the
// search indexer) cannot be replaced or renamed over, and a deleted one keeps its name until the
// last handle closes. Such holds last milliseconds, so the call is tried again a few times
// before the failure counts.
bool transientlyHeld(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

constexpr int kHeldAttempts = 25;
constexpr DWORD kHeldPauseMs = 4;

template <class Call>
DWORD retryWhileHeld(Call call) {
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kHeldAttempts; ++attempt) {
        if (call()) return ERROR_SUCCESS;
        error = GetLastError();
        if (!transientlyHeld(error)) break;
        Sleep(kHeldPauseMs);
    }
    return error;
}

EntryKind kindOf(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
    return EntryKind::File;
}

}  // namespace

void closeFileHandle(std::intptr_t handle) { CloseHandle(native(handle)); }

base::Status File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(native(handle_.get()), bytes.data(), chunk, &written, nullptr)) {
            return failure("write", path_, GetLastError());
        }
        bytes.remove_prefix(written);
    }
    return {};
}

base::Result<std::size_t> File::read(std::span<char> buffer) {
    const DWORD chunk = buffer.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(buffer.size());
    DWORD n = 0;
    if (!ReadFile(native(handle_.get()), buffer.data(), chunk, &n, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE) return std::size_t{0};
        return failure("read", path_, error);
    }
    return static_cast<std::size_t>(n);
}

std::uint64_t File::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native(handle_.get()), &size) || size.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

base::Status File::flush() {
    if (!FlushFileBuffers(native(handle_.get()))) return failure("sync", path_, GetLastError());
    return {};
}

base::Status File::close() {
    if (!CloseHandle(native(handle_.release()))) {
        return failure("close", path_, GetLastError());
    }
    return {};
}

// A path holding a NUL has no wide form and names no file; it fails like any bad name.
base::Status createFolders(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("mkdir", path, ERROR_INVALID_NAME);
    return createFoldersWide(*name, path);
}

base::Result<File> createNew(const std::string& path, Permission) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("open", path, ERROR_INVALID_NAME);
    const HANDLE h = CreateFileW(name->c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure("open", path, GetLastError());
    return File(reinterpret_cast<std::intptr_t>(h), path);
}

base::Result<File> openRead(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("open", path, ERROR_INVALID_NAME);
    const HANDLE h = CreateFileW(name->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure("open", path, GetLastError());
    File file(reinterpret_cast<std::intptr_t>(h), path);
    // A name can lead to a pipe or a device (\\.\ names, CON); a read of one may never end.
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        return base::Error("open " + path + ": " + std::string(kNotRegularFile));
    }
    return file;
}

base::Result<std::optional<EntryKind>> inspect(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("GetFileAttributesEx", path, ERROR_INVALID_NAME);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (isNotFound(error)) return std::optional<EntryKind>();
        return failure("GetFileAttributesEx", path, error);
    }
    return std::optional<EntryKind>(kindOf(data.dwFileAttributes));
}

base::Result<bool> holdsNonFile(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("GetFileAttributes", path, ERROR_INVALID_NAME);
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (isNotFound(error)) return false;
        return failure("GetFileAttributes", path, error);
    }
    // A folder, or a junction or link to one, is what a save must leave alone; a link to a file
    // is moved as a link.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Nothing to do: every move is made with MOVEFILE_WRITE_THROUGH, which returns only once the
// move is on the disk, so a folder holds no renames waiting to be flushed.
base::Status syncFolder(const std::string&) { return {}; }

base::Status renameFile(const std::string& from, const std::string& to) {
    const auto source = win32text::wideString(from);
    const auto target = win32text::wideString(to);
    if (!source || !target) return failure("rename", from + " " + to, ERROR_INVALID_NAME);
    const DWORD error = retryWhileHeld([&] {
        return MoveFileExW(source->c_str(), target->c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
    if (error != ERROR_SUCCESS) return failure("rename", from + " " + to, error);
    notifyRenamed(from, to);
    return {};
}

base::Result<bool> removeFile(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("remove", path, ERROR_INVALID_NAME);
    const DWORD error = retryWhileHeld([&] { return DeleteFileW(name->c_str()); });
    if (error == ERROR_SUCCESS) return true;
    if (isNotFound(error)) return false;
    return failure("remove", path, error);
}

base::Result<std::optional<std::vector<FolderEntry>>> listFolder(const std::string& path) {
    const auto wideFolder = win32text::wideString(path);
    if (!wideFolder) return failure("open", path, ERROR_INVALID_NAME);
    const std::wstring& folder = *wideFolder;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (isNotFound(error)) return std::optional<std::vector<FolderEntry>>();
        return failure("open", path, error);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return failure("readdir", path, ERROR_DIRECTORY);
    }
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, 0);
    std::vector<FolderEntry> entries;
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::optional<std::vector<FolderEntry>>(entries);
        return failure("readdir", path, error);
    }
    const SearchHandle search(first);
    DWORD error = ERROR_SUCCESS;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back(FolderEntry{win32text::narrow(name.data(), name.size()),
                                      kindOf(found.dwFileAttributes)});
    } while (FindNextFileW(search.get(), &found));
    error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) return failure("readdir", path, error);
    return std::optional<std::vector<FolderEntry>>(std::move(entries));
}

}  // namespace platform::files

namespace platform::files {

base::Status renameNew(const std::string& from, const std::string& to) {
    const auto source = win32text::wideString(from);
    const auto target = win32text::wideString(to);
    if (!source || !target) return failure("rename", from + " " + to, ERROR_INVALID_NAME);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any file already in place.
    const DWORD error = retryWhileHeld(
        [&] { return MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH); });
    if (error != ERROR_SUCCESS) return failure("rename", from + " " + to, error);
    notifyRenamed(from, to);
    return {};
}

namespace {

base::Status removeTreeWide(const std::wstring& path, const std::string& utf8) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (isNotFound(error)) return {};
        return failure("remove", utf8, error);
    }
    // A read-only file cannot be deleted until the flag is gone.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction or a folder link is removed as a link: what it points to stays untouched.
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folder && !link) {
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = path + L"\\*";
        const HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0);
        if (first == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return failure("readdir", utf8, error);
        } else {
            const SearchHandle search(first);
            do {
                const std::wstring_view name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + std::wstring(name);
                if (auto removed = removeTreeWide(
                        child, utf8 + "\\" + win32text::narrow(name.data(), name.size()));
                    !removed) {
                    return removed;
                }
            } while (FindNextFileW(search.get(), &found));
            if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
                return failure("readdir", utf8, error);
            }
        }
    }
    const DWORD error = retryWhileHeld(
        [&] { return folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()); });
    if (error != ERROR_SUCCESS && !isNotFound(error)) return failure("remove", utf8, error);
    return {};
}

}  // namespace

base::Status removeTree(const std::string& path) {
    const auto name = win32text::wideString(path);
    if (!name) return failure("remove", path, ERROR_INVALID_NAME);
    std::wstring wide = *name;
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    return removeTreeWide(wide, path);
}

}  // namespace platform::files
