// HKEY_CURRENT_USER through advapi32: each method is the one call it is named after.

#include "platform/win32/win32_registry.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

using win32text::wideString;

HKEY native(RegistryHandle handle) { return reinterpret_cast<HKEY>(handle); }

class Win32Registry final : public Registry {
public:
    std::int32_t openKey(std::string_view subKey, std::uint32_t access,
                         RegistryHandle& out) override {
        const auto wideName = wideString(subKey);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, wideName->c_str(), 0, access, &key);
        out = status == ERROR_SUCCESS ? reinterpret_cast<RegistryHandle>(key) : 0;
        return status;
    }

    std::int32_t createKey(std::string_view subKey, std::uint32_t access,
                           RegistryHandle& out) override {
        const auto wideName = wideString(subKey);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        HKEY key = nullptr;
        const LSTATUS status =
            RegCreateKeyExW(HKEY_CURRENT_USER, wideName->c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
        out = status == ERROR_SUCCESS ? reinterpret_cast<RegistryHandle>(key) : 0;
        return status;
    }

    std::int32_t queryValue(RegistryHandle key, std::string_view name, std::uint32_t* type,
                            std::uint8_t* data, std::uint32_t* size) override {
        const auto wideName = wideString(name);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        DWORD valueType = 0;
        DWORD bytes = size != nullptr ? *size : 0;
        const LSTATUS status = RegQueryValueExW(native(key), wideName->c_str(), nullptr, &valueType,
                                                data, size != nullptr ? &bytes : nullptr);
        if (type != nullptr) *type = valueType;
        if (size != nullptr) *size = bytes;
        return status;
    }

    std::int32_t setValue(RegistryHandle key, std::string_view name, std::uint32_t type,
                          std::span<const std::uint8_t> data) override {
        const auto wideName = wideString(name);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        return RegSetValueExW(native(key), wideName->c_str(), 0, type, data.data(),
                              static_cast<DWORD>(data.size()));
    }

    std::int32_t deleteValue(RegistryHandle key, std::string_view name) override {
        const auto wideName = wideString(name);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        return RegDeleteValueW(native(key), wideName->c_str());
    }

    std::int32_t deleteKey(std::string_view subKey) override {
        const auto wideName = wideString(subKey);
        if (!wideName) return ERROR_INVALID_PARAMETER;
        return RegDeleteKeyW(HKEY_CURRENT_USER, wideName->c_str());
    }

    std::int32_t closeKey(RegistryHandle key) override { return RegCloseKey(native(key)); }

    std::string errorText(std::int32_t code) override {
        return win32text::errorText(static_cast<DWORD>(code));
    }
};

}  // namespace

std::unique_ptr<Registry> makeRegistry() { return std::make_unique<Win32Registry>(); }

}  // namespace platform::win32
