#pragma once

// The simulated HKEY_CURRENT_USER: a JSON file, so that separate processes (an installer, the
// agent it starts, a remover, a test) see one registry, as they would on Windows.
//
// File location: the environment variable QV_SIM_REGISTRY when it is set and not empty; else
// $XDG_CONFIG_HOME/quorvantile-sim/registry.json; else $HOME/.config/quorvantile-sim/
// registry.json. Tests and scripted runs point QV_SIM_REGISTRY at a file of their own.
//
// Form of the file (informative "text" members are written for REG_SZ values and ignored when
// read; "data" is the raw value in lower-case hexadecimal):
//   {"keys": {"Software\\Quorvantile": {"InstallPath": {"type": 1, "data": "43003a00...0000",
//                                                      "text": "C:\\..."}}}}
// Key paths and value names compare without regard to ASCII letter case, like the registry's.
// Every call re-reads the file under an exclusive lock (flock on "<file>.lock") and a change is
// written to a temporary file and renamed into place.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/registry.h"

namespace platform::sim {

class SimRegistry final : public Registry {
public:
    explicit SimRegistry(std::string file) : file_(std::move(file)) {}

    static std::string defaultFile();
    const std::string& file() const { return file_; }

    std::int32_t openKey(std::string_view subKey, std::uint32_t access,
                         RegistryHandle& out) override;
    std::int32_t createKey(std::string_view subKey, std::uint32_t access,
                           RegistryHandle& out) override;
    std::int32_t queryValue(RegistryHandle key, std::string_view name, std::uint32_t* type,
                            std::uint8_t* data, std::uint32_t* size) override;
    std::int32_t setValue(RegistryHandle key, std::string_view name, std::uint32_t type,
                          std::span<const std::uint8_t> data) override;
    std::int32_t deleteValue(RegistryHandle key, std::string_view name) override;
    std::int32_t deleteKey(std::string_view subKey) override;
    std::int32_t closeKey(RegistryHandle key) override;
    std::string errorText(std::int32_t code) override;

    // Handles still open, so tests can tell that every opened key was closed.
    std::size_t openHandles() const;

private:
    struct OpenKey {
        std::string path;  // as folded for lookups
        std::uint32_t access = 0;
    };

    std::string file_;
    mutable std::mutex lock_;
    std::map<RegistryHandle, OpenKey> handles_;
    RegistryHandle nextHandle_ = 0x1000;
};

}  // namespace platform::sim
