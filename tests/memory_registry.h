#pragma once

// HKEY_CURRENT_USER held in memory, for the tests of everything that reads or writes the
// registry. It answers like Windows: key paths and value names compare without regard to ASCII
// case, a missing key or value is ERROR_FILE_NOT_FOUND, a buffer too small for a value is
// ERROR_MORE_DATA with the size needed, and a value keeps the type it was written with. Every call
// is recorded, so a test can check the exact sequence of calls and that every opened key was
// closed; every value set is recorded as well, and creates and sets can be made to fail.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace testing_support {

class MemoryRegistry final : public platform::Registry {
public:
    // Folded (lower-case) key path -> folded value name -> value as stored.
    std::map<std::string, std::map<std::string, platform::RegistryValue>> keys;
    // Every call, in order, as "open <key> <access>", "create <key> <access>",
    // "query <name> size|data", "set <name>", "delete value <name>", "delete key <key>", "close";
    // key paths and names as the caller spelled them.
    std::vector<std::string> calls;
    // Every value set, in order, as "folded key\folded name=text".
    std::vector<std::string> writes;
    // Every key deleted (whether it was there or not), as the caller spelled it.
    std::vector<std::string> deletedKeys;
    // Keys currently open: 0 once every opened key was closed again.
    int openHandles = 0;

    // ---- failures to inject
    // A create of any key fails with this code when it is not 0.
    std::int32_t failEveryCreate = 0;
    // A set of any value fails with this code when it is not 0.
    std::int32_t failEverySet = 0;
    // A create of this key fails with the code: folded key path -> code.
    std::map<std::string, std::int32_t> failCreate;
    // A set of this value fails with the code: folded "key\name" -> code.
    std::map<std::string, std::int32_t> failSet;

    static std::string fold(std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    }

    // ---- set-up and inspection by tests, without calls being recorded
    // The text of a value, or nothing when the key or value is missing.
    std::optional<std::string> text(std::string_view key, std::string_view name) const {
        const auto* value = find(key, name);
        if (value == nullptr) return std::nullopt;
        return platform::registryTextValue(value->data);
    }
    // The value as stored, or nothing when the key or value is missing.
    std::optional<platform::RegistryValue> value(std::string_view key,
                                                 std::string_view name) const {
        const auto* found = find(key, name);
        if (found == nullptr) return std::nullopt;
        return *found;
    }
    bool hasKey(std::string_view key) const { return keys.contains(fold(key)); }
    // Stores a REG_SZ text.
    void put(std::string_view key, std::string_view name, std::string_view text) {
        put(key, name, platform::RegistryValue{platform::kRegSz, *platform::registryText(text)});
    }
    // Stores a value of any type, with any bytes.
    void put(std::string_view key, std::string_view name, platform::RegistryValue value) {
        keys[fold(key)][fold(name)] = std::move(value);
    }

    // ---- the backend's calls
    std::int32_t openKey(std::string_view subKey, std::uint32_t access,
                         platform::RegistryHandle& out) override {
        calls.push_back("open " + std::string(subKey) + " " + std::to_string(access));
        if (!keys.contains(fold(subKey))) return platform::kErrorFileNotFound;
        out = handleFor(subKey);
        return 0;
    }
    std::int32_t createKey(std::string_view subKey, std::uint32_t access,
                           platform::RegistryHandle& out) override {
        calls.push_back("create " + std::string(subKey) + " " + std::to_string(access));
        if (failEveryCreate != 0) return failEveryCreate;
        if (auto it = failCreate.find(fold(subKey)); it != failCreate.end()) return it->second;
        keys[fold(subKey)];
        out = handleFor(subKey);
        return 0;
    }
    std::int32_t queryValue(platform::RegistryHandle key, std::string_view name,
                            std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        calls.push_back("query " + std::string(name) + (data != nullptr ? " data" : " size"));
        const auto handle = names_.find(key);
        if (handle == names_.end()) return platform::kErrorInvalidHandle;
        const auto k = keys.find(handle->second);
        if (k == keys.end()) return platform::kErrorKeyDeleted;
        const auto it = k->second.find(fold(name));
        if (it == k->second.end()) return platform::kErrorFileNotFound;
        if (type != nullptr) *type = it->second.type;
        const auto needed = static_cast<std::uint32_t>(it->second.data.size());
        if (data != nullptr && *size < needed) {
            *size = needed;
            return platform::kErrorMoreData;
        }
        if (data != nullptr) std::copy(it->second.data.begin(), it->second.data.end(), data);
        *size = needed;
        return 0;
    }
    std::int32_t setValue(platform::RegistryHandle key, std::string_view name, std::uint32_t type,
                          std::span<const std::uint8_t> data) override {
        calls.push_back("set " + std::string(name));
        const auto handle = names_.find(key);
        if (handle == names_.end()) return platform::kErrorInvalidHandle;
        if (failEverySet != 0) return failEverySet;
        const std::string path = handle->second + "\\" + fold(name);
        if (auto it = failSet.find(path); it != failSet.end()) return it->second;
        keys[handle->second][fold(name)] = {type, {data.begin(), data.end()}};
        writes.push_back(path + "=" + platform::registryTextValue(data));
        return 0;
    }
    std::int32_t deleteValue(platform::RegistryHandle key, std::string_view name) override {
        calls.push_back("delete value " + std::string(name));
        const auto handle = names_.find(key);
        if (handle == names_.end()) return platform::kErrorInvalidHandle;
        return keys[handle->second].erase(fold(name)) != 0 ? 0 : platform::kErrorFileNotFound;
    }
    std::int32_t deleteKey(std::string_view subKey) override {
        calls.push_back("delete key " + std::string(subKey));
        deletedKeys.emplace_back(subKey);
        return keys.erase(fold(subKey)) != 0 ? 0 : platform::kErrorFileNotFound;
    }
    std::int32_t closeKey(platform::RegistryHandle key) override {
        calls.push_back("close");
        if (names_.erase(key) == 0) return platform::kErrorInvalidHandle;
        --openHandles;
        return 0;
    }
    std::string errorText(std::int32_t code) override { return "text of " + std::to_string(code); }

private:
    const platform::RegistryValue* find(std::string_view key, std::string_view name) const {
        const auto k = keys.find(fold(key));
        if (k == keys.end()) return nullptr;
        const auto v = k->second.find(fold(name));
        return v == k->second.end() ? nullptr : &v->second;
    }
    platform::RegistryHandle handleFor(std::string_view subKey) {
        ++openHandles;
        names_[++next_] = fold(subKey);
        return next_;
    }

    std::map<platform::RegistryHandle, std::string> names_;  // open handle -> folded key path
    platform::RegistryHandle next_ = 0x100;
};

}  // namespace testing_support
