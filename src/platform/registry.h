#pragma once

// The per-user registry (HKEY_CURRENT_USER). The product calls Registry's plain methods, which
// report failures as base::Error values; a backend implements the virtual ones, each one Win32
// call with the same arguments and the same result: the Win32 error code, 0 on success. Key paths
// and value names are UTF-8 and relative to HKEY_CURRENT_USER; an empty value name is the key's
// unnamed default value. Value data is the raw bytes Windows stores, so a text value is UTF-16LE
// whose byte count includes the terminating NUL (registryText builds that form).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace platform {

using RegistryHandle = std::uintptr_t;

// Win32 codes the backends report.
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorMoreData = 234;
inline constexpr std::int32_t kErrorKeyDeleted = 1018;

// Access masks and value types, with their Win32 numbers.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyRead = 0x20019;   // KEY_READ
inline constexpr std::uint32_t kKeyWrite = 0x20006;  // KEY_WRITE
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

class RegistryKey;

// A value as stored: its type and its bytes.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

class Registry {
public:
    virtual ~Registry() = default;

    // The calls the product makes. A key or value that is not there fails with
    // base::ErrorKind::NotFound. The text of a failure is what the product's messages quote: the
    // system's text and the number ("Access is denied. / 5") for an open or a create, the number
    // alone for a read, a write or a delete.
    [[nodiscard]] base::Result<RegistryKey> open(std::string_view subKey, std::uint32_t access);
    [[nodiscard]] base::Result<RegistryKey> create(std::string_view subKey, std::uint32_t access);
    // The whole value, asked for its size first and then read.
    [[nodiscard]] base::Result<RegistryValue> read(const RegistryKey& key, std::string_view name);
    [[nodiscard]] base::Status write(const RegistryKey& key, std::string_view name,
                                     std::uint32_t type, std::span<const std::uint8_t> data);
    [[nodiscard]] base::Status removeValue(const RegistryKey& key, std::string_view name);
    [[nodiscard]] base::Status removeKey(std::string_view subKey);

    // The backend's calls. Outside the backends only the methods above and the backends' own
    // contract test use them.

    // RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, access, &out)
    virtual std::int32_t openKey(std::string_view subKey, std::uint32_t access,
                                 RegistryHandle& out) = 0;
    // RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, NULL, REG_OPTION_NON_VOLATILE, access, NULL,
    // &out, NULL): opens the key, creating it and its missing parents first.
    virtual std::int32_t createKey(std::string_view subKey, std::uint32_t access,
                                   RegistryHandle& out) = 0;
    // RegQueryValueExW(key, name, NULL, type, data, size). `type` may be null; with `data` null
    // only the type and the size in bytes are reported. A buffer smaller than the value gives
    // ERROR_MORE_DATA with the needed size in *size.
    virtual std::int32_t queryValue(RegistryHandle key, std::string_view name, std::uint32_t* type,
                                    std::uint8_t* data, std::uint32_t* size) = 0;
    // RegSetValueExW(key, name, 0, type, data.data(), data.size())
    virtual std::int32_t setValue(RegistryHandle key, std::string_view name, std::uint32_t type,
                                  std::span<const std::uint8_t> data) = 0;
    // RegDeleteValueW(key, name)
    virtual std::int32_t deleteValue(RegistryHandle key, std::string_view name) = 0;
    // RegDeleteKeyW(HKEY_CURRENT_USER, subKey): only a key without sub-keys can go.
    virtual std::int32_t deleteKey(std::string_view subKey) = 0;
    // RegCloseKey(key)
    virtual std::int32_t closeKey(RegistryHandle key) = 0;

    // The system's text for a code, as FormatMessageW gives it (for "%v" in messages).
    virtual std::string errorText(std::int32_t code) = 0;
};

// An open key that is closed on every way out of the scope that holds it.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(Registry& registry, RegistryHandle handle)
        : registry_(&registry), handle_(handle) {}
    RegistryKey(RegistryKey&& other) noexcept
        : registry_(other.registry_), handle_(std::exchange(other.handle_, 0)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            reset();
            registry_ = other.registry_;
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() { reset(); }

    RegistryHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }

    void reset() {
        if (handle_ != 0) registry_->closeKey(std::exchange(handle_, 0));
    }

private:
    Registry* registry_ = nullptr;
    RegistryHandle handle_ = 0;
};

// The REG_SZ form of a text: UTF-16LE with its terminating NUL. A text that holds a NUL cannot
// be stored whole and is refused, as the system's conversion refuses it.
[[nodiscard]] base::Result<std::vector<std::uint8_t>> registryText(std::string_view text);

// The text of REG_SZ data: the UTF-16LE units up to the first NUL or the end (an odd last byte is
// ignored).
std::string registryTextValue(std::span<const std::uint8_t> data);

// The REG_DWORD form of a number: four bytes, little-endian.
std::vector<std::uint8_t> registryDword(std::uint32_t value);

}  // namespace platform
