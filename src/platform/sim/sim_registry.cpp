#include "platform/sim/sim_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "platform/files.h"

namespace platform::sim {

namespace {

// Codes of failures of the backing file, with the numbers Windows uses for such trouble.
constexpr std::int32_t kErrorRegistryCorrupt = 1015;
constexpr std::int32_t kErrorRegistryIoFailed = 1016;

struct StoredValue {
    std::string name;  // as first written
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct StoredKey {
    std::string path;                           // as first created
    std::map<std::string, StoredValue> values;  // by folded name
};

// Every key but the root, by folded path.
using Hive = std::map<std::string, StoredKey>;

std::string fold(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trimSeparators(std::string_view path) {
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}

bool exists(const Hive& hive, const std::string& folded) {
    return folded.empty() || hive.contains(folded);
}

std::string toHex(const std::vector<std::uint8_t>& bytes) { return base::hexLower(bytes); }

bool fromHex(const std::string& text, std::vector<std::uint8_t>& out) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

std::int32_t readHive(const std::string& file, Hive& hive) {
    auto content = files::readIfPresent(file);
    if (!content) return kErrorRegistryIoFailed;
    if (!content->has_value() || (*content)->empty()) return kErrorSuccess;
    const auto document = nlohmann::json::parse(**content, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return kErrorRegistryCorrupt;
    const auto keys = document.find("keys");
    if (keys == document.end()) return kErrorSuccess;
    if (!keys->is_object()) return kErrorRegistryCorrupt;
    for (auto key = keys->begin(); key != keys->end(); ++key) {
        if (!key.value().is_object()) return kErrorRegistryCorrupt;
        StoredKey stored{key.key(), {}};
        for (auto value = key.value().begin(); value != key.value().end(); ++value) {
            const auto& v = value.value();
            if (!v.is_object() || !v.contains("type") || !v["type"].is_number_unsigned() ||
                !v.contains("data") || !v["data"].is_string()) {
                return kErrorRegistryCorrupt;
            }
            StoredValue entry{value.key(), v["type"].get<std::uint32_t>(), {}};
            if (!fromHex(v["data"].get<std::string>(), entry.data)) return kErrorRegistryCorrupt;
            stored.values[fold(value.key())] = std::move(entry);
        }
        hive[fold(trimSeparators(key.key()))] = std::move(stored);
    }
    return kErrorSuccess;
}

std::int32_t writeHive(const std::string& file, const Hive& hive) {
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [folded, key] : hive) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [foldedName, value] : key.values) {
            nlohmann::json entry = {{"type", value.type}, {"data", toHex(value.data)}};
            if (value.type == kRegSz) entry["text"] = registryTextValue(value.data);
            values[value.name] = std::move(entry);
        }
        keys[key.path] = std::move(values);
    }
    const std::string text = nlohmann::json{{"keys", std::move(keys)}}.dump(2) + "\n";

    const std::string temporary = file + ".tmp-" + std::to_string(::getpid());
    (void)files::removeFile(temporary);
    auto out = files::createNew(temporary, files::Permission::PrivateData);
    if (!out) return kErrorRegistryIoFailed;
    if (!out->write(text) || !out->close() || !files::renameFile(temporary, file)) {
        (void)files::removeFile(temporary);
        return kErrorRegistryIoFailed;
    }
    return kErrorSuccess;
}

// Holds the cross-process lock of the registry file for one call.
class FileLock {
public:
    enum class Purpose { Read, Write };

    FileLock(const std::string& file, Purpose purpose) {
        const auto slash = file.rfind('/');
        const std::string folder =
            slash != std::string::npos && slash > 0 ? file.substr(0, slash) : std::string();
        if (purpose == Purpose::Read && !folder.empty()) {
            // Nothing was ever stored: a reader finds an empty registry and leaves no trace.
            auto present = files::inspect(folder);
            if (present && !present->has_value()) {
                nothingStored_ = true;
                return;
            }
        }
        if (!folder.empty() && !files::createFolders(folder)) return;
        // Without blocking: a FIFO at the name must not hold every registry call forever.
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0 || nothingStored_; }

private:
    int fd_ = -1;
    bool nothingStored_ = false;
};

}  // namespace

std::string SimRegistry::defaultFile() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string() : std::string(value);
    };
    if (auto chosen = variable("QV_SIM_REGISTRY"); !chosen.empty()) return chosen;
    if (auto config = variable("XDG_CONFIG_HOME"); !config.empty() && config[0] == '/') {
        return config + "/quorvantile-sim/registry.json";
    }
    if (auto home = variable("HOME"); !home.empty()) {
        return home + "/.config/quorvantile-sim/registry.json";
    }
    return "quorvantile-sim-registry.json";
}

std::int32_t SimRegistry::openKey(std::string_view subKey, std::uint32_t access,
                                  RegistryHandle& out) {
    out = 0;
    std::lock_guard guard(lock_);
    FileLock fileLock(file_, FileLock::Purpose::Read);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    const std::string folded = fold(trimSeparators(subKey));
    if (!exists(hive, folded)) return kErrorFileNotFound;
    out = nextHandle_;
    nextHandle_ += 4;
    handles_[out] = OpenKey{folded, access};
    return kErrorSuccess;
}

std::int32_t SimRegistry::createKey(std::string_view subKey, std::uint32_t access,
                                    RegistryHandle& out) {
    out = 0;
    std::lock_guard guard(lock_);
    FileLock fileLock(file_, FileLock::Purpose::Write);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    const std::string_view path = trimSeparators(subKey);
    bool changed = false;
    // The key and every missing parent, as RegCreateKeyExW makes them.
    for (std::size_t end = 0; end != std::string_view::npos;) {
        end = path.find('\\', end + 1);
        const std::string_view prefix = path.substr(0, end);
        if (prefix.empty()) continue;
        const std::string folded = fold(prefix);
        if (!hive.contains(folded)) {
            hive[folded] = StoredKey{std::string(prefix), {}};
            changed = true;
        }
    }
    if (changed) {
        if (auto code = writeHive(file_, hive); code != kErrorSuccess) return code;
    }
    out = nextHandle_;
    nextHandle_ += 4;
    handles_[out] = OpenKey{fold(path), access};
    return kErrorSuccess;
}

std::int32_t SimRegistry::queryValue(RegistryHandle key, std::string_view name, std::uint32_t* type,
                                     std::uint8_t* data, std::uint32_t* size) {
    std::lock_guard guard(lock_);
    const auto handle = handles_.find(key);
    if (handle == handles_.end()) return kErrorInvalidHandle;
    if ((handle->second.access & kKeyQueryValue) == 0) return kErrorAccessDenied;
    if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
    FileLock fileLock(file_, FileLock::Purpose::Read);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    if (!exists(hive, handle->second.path)) return kErrorKeyDeleted;
    if (handle->second.path.empty()) return kErrorFileNotFound;  // the root holds no values here
    const auto& values = hive.at(handle->second.path).values;
    const auto value = values.find(fold(name));
    if (value == values.end()) return kErrorFileNotFound;

    const auto& stored = value->second;
    if (type != nullptr) *type = stored.type;
    const auto needed = static_cast<std::uint32_t>(stored.data.size());
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return kErrorSuccess;
    }
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    std::memcpy(data, stored.data.data(), stored.data.size());
    *size = needed;
    return kErrorSuccess;
}

std::int32_t SimRegistry::setValue(RegistryHandle key, std::string_view name, std::uint32_t type,
                                   std::span<const std::uint8_t> data) {
    std::lock_guard guard(lock_);
    const auto handle = handles_.find(key);
    if (handle == handles_.end()) return kErrorInvalidHandle;
    if ((handle->second.access & kKeySetValue) == 0) return kErrorAccessDenied;
    FileLock fileLock(file_, FileLock::Purpose::Write);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    if (!exists(hive, handle->second.path)) return kErrorKeyDeleted;
    if (handle->second.path.empty()) return kErrorAccessDenied;
    auto& values = hive.at(handle->second.path).values;
    auto& stored = values[fold(name)];
    if (stored.name.empty()) stored.name = std::string(name);
    stored.type = type;
    stored.data.assign(data.begin(), data.end());
    return writeHive(file_, hive);
}

std::int32_t SimRegistry::deleteValue(RegistryHandle key, std::string_view name) {
    std::lock_guard guard(lock_);
    const auto handle = handles_.find(key);
    if (handle == handles_.end()) return kErrorInvalidHandle;
    if ((handle->second.access & kKeySetValue) == 0) return kErrorAccessDenied;
    FileLock fileLock(file_, FileLock::Purpose::Read);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    if (!exists(hive, handle->second.path)) return kErrorKeyDeleted;
    if (handle->second.path.empty()) return kErrorFileNotFound;
    auto& values = hive.at(handle->second.path).values;
    if (values.erase(fold(name)) == 0) return kErrorFileNotFound;
    return writeHive(file_, hive);
}

std::int32_t SimRegistry::deleteKey(std::string_view subKey) {
    std::lock_guard guard(lock_);
    FileLock fileLock(file_, FileLock::Purpose::Read);
    if (!fileLock.held()) return kErrorRegistryIoFailed;
    Hive hive;
    if (auto code = readHive(file_, hive); code != kErrorSuccess) return code;
    const std::string folded = fold(trimSeparators(subKey));
    if (folded.empty()) return kErrorAccessDenied;
    if (!hive.contains(folded)) return kErrorFileNotFound;
    // Like RegDeleteKeyW, a key that still has sub-keys stays.
    const std::string childPrefix = folded + "\\";
    if (const auto child = hive.lower_bound(childPrefix);
        child != hive.end() && child->first.starts_with(childPrefix)) {
        return kErrorAccessDenied;
    }
    hive.erase(folded);
    return writeHive(file_, hive);
}

std::int32_t SimRegistry::closeKey(RegistryHandle key) {
    std::lock_guard guard(lock_);
    return handles_.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

std::string SimRegistry::errorText(std::int32_t code) {
    switch (code) {
        case kErrorSuccess: return "The operation completed successfully.";
        case kErrorFileNotFound: return "The system cannot find the file specified.";
        case kErrorAccessDenied: return "Access is denied.";
        case kErrorInvalidHandle: return "The handle is invalid.";
        case kErrorInvalidParameter: return "The parameter is incorrect.";
        case kErrorMoreData: return "More data is available.";
        case kErrorRegistryCorrupt:
            return "The structure of one of the files containing registry data is corrupted, or "
                   "the system's memory image of the file is corrupted, or the file could not be "
                   "recovered because the alternate copy or log was absent or corrupted.";
        case kErrorRegistryIoFailed:
            return "An I/O operation initiated by the registry failed unrecoverably. The registry "
                   "could not read in, or write out, or flush, one of the files that contain the "
                   "system's image of the registry.";
        case kErrorKeyDeleted:
            return "Illegal operation attempted on a registry key that has been marked for "
                   "deletion.";
        default: return "Winapi error #" + std::to_string(code);
    }
}

std::size_t SimRegistry::openHandles() const {
    std::lock_guard guard(lock_);
    return handles_.size();
}

}  // namespace platform::sim
