#pragma once

// Helpers for the tests of the data files: a scratch folder that cleans up after itself, whole-
// file reads and writes. The System they use is the tests' one (test_system.h).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "installpaths/paths.h"
#include "platform/platform.h"
#include "test_system.h"

namespace data_testing {

// A fresh folder under the system's temporary folder; removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        std::random_device device;
        const auto name =
            "qv-data-" + std::to_string(device()) + "-" + std::to_string(counter.fetch_add(1));
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // The folder as the product's own path text.
    std::string str() const { return path_.string(); }
    // A path inside it, joined the product's way.
    std::string operator/(std::string_view name) const { return installpaths::join(str(), name); }

private:
    std::filesystem::path path_;
};

inline bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(path), ignored);
}

inline std::string readText(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeText(const std::string& path, std::string_view text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Names in a folder that start with `prefix`.
inline std::vector<std::string> namesStartingWith(const std::string& folder,
                                                  std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
}

// Whether a save of the working macro reached `workspaceFile` since the last call: the file
// (and its ".bak") are removed again, so each save is seen once.
inline int takeSaves(const std::string& workspaceFile) {
    const bool saved = exists(workspaceFile);
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(workspaceFile), ignored);
    std::filesystem::remove(std::filesystem::path(workspaceFile + ".bak"), ignored);
    return saved ? 1 : 0;
}

}  // namespace data_testing
