#include "platform/registry.h"

#include "base/utf.h"

namespace platform {

namespace {

base::ErrorKind kindOf(std::int32_t code) {
    return code == kErrorFileNotFound ? base::ErrorKind::NotFound : base::ErrorKind::Other;
}

// An open or a create that failed: the system's text and the number.
base::Error openFailure(Registry& registry, std::int32_t code) {
    return base::Error(kindOf(code), registry.errorText(code) + " / " + std::to_string(code));
}

// A read, a write or a delete that failed: the number.
base::Error callFailure(std::int32_t code) {
    return base::Error(kindOf(code), std::to_string(code));
}

}  // namespace

base::Result<RegistryKey> Registry::open(std::string_view subKey, std::uint32_t access) {
    RegistryHandle handle = 0;
    if (const auto code = openKey(subKey, access, handle); code != kErrorSuccess) {
        return openFailure(*this, code);
    }
    return RegistryKey(*this, handle);
}

base::Result<RegistryKey> Registry::create(std::string_view subKey, std::uint32_t access) {
    RegistryHandle handle = 0;
    if (const auto code = createKey(subKey, access, handle); code != kErrorSuccess) {
        return openFailure(*this, code);
    }
    return RegistryKey(*this, handle);
}

base::Result<RegistryValue> Registry::read(const RegistryKey& key, std::string_view name) {
    RegistryValue value;
    std::uint32_t size = 0;
    if (const auto code = queryValue(key.get(), name, &value.type, nullptr, &size);
        code != kErrorSuccess) {
        return callFailure(code);
    }
    value.data.resize(size);
    if (const auto code = queryValue(key.get(), name, &value.type, value.data.data(), &size);
        code != kErrorSuccess) {
        return callFailure(code);
    }
    value.data.resize(size);
    return value;
}

base::Status Registry::write(const RegistryKey& key, std::string_view name, std::uint32_t type,
                             std::span<const std::uint8_t> data) {
    if (const auto code = setValue(key.get(), name, type, data); code != kErrorSuccess) {
        return callFailure(code);
    }
    return {};
}

base::Status Registry::removeValue(const RegistryKey& key, std::string_view name) {
    if (const auto code = deleteValue(key.get(), name); code != kErrorSuccess) {
        return callFailure(code);
    }
    return {};
}

base::Status Registry::removeKey(std::string_view subKey) {
    if (const auto code = deleteKey(subKey); code != kErrorSuccess) return callFailure(code);
    return {};
}

base::Result<std::vector<std::uint8_t>> registryText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return base::Error("invalid argument");
    const std::u16string units = base::utf8ToUtf16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::string registryTextValue(std::span<const std::uint8_t> data) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return base::utf16ToUtf8(units);
}

std::vector<std::uint8_t> registryDword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace platform
