#pragma once

// Helpers for the tests of the data files: a scratch folder that cleans up after itself, whole-
// file reads and writes, and a System that keeps the real digest and randomness of this build
// but takes its environment from the test.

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

// The build's own digest and randomness, with an environment of the test's choosing.
class TestSystem final : public platform::System {
public:
    TestSystem() : native_(platform::makeNativePlatform().system) {}

    std::map<std::string, std::string> env;
    // When set, randomBytes hands out these bytes (repeated) instead of real ones.
    std::vector<std::uint8_t> fixedRandom;
    bool failRandom = false;

    base::Status randomBytes(std::span<std::uint8_t> out) override {
        if (failRandom) return base::Error("random source unavailable");
        if (fixedRandom.empty()) return native_->randomBytes(out);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = fixedRandom[i % fixedRandom.size()];
        return {};
    }
    base::Result<platform::Sha256Digest> sha256(std::string_view data) override {
        return native_->sha256(data);
    }
    base::Result<std::string> ownExePath() override { return native_->ownExePath(); }
    std::optional<std::string> environment(std::string_view name) override {
        auto it = env.find(std::string(name));
        if (it == env.end()) return std::nullopt;
        return it->second;
    }
    // The rest is the native backend's.
    void setProcessDpiAware() override { native_->setProcessDpiAware(); }
    bool claimSingleInstance(std::string_view name) override {
        return native_->claimSingleInstance(name);
    }
    base::Result<std::string> systemFolder() override { return native_->systemFolder(); }
    base::Status startProcess(const std::string& program, const std::vector<std::string>& arguments,
                              bool hidden, const std::string& workingFolder) override {
        return native_->startProcess(program, arguments, hidden, workingFolder);
    }
    base::Result<platform::ProcessOutput> runProcess(const std::string& program,
                                                     const std::vector<std::string>& arguments,
                                                     std::chrono::milliseconds timeout) override {
        return native_->runProcess(program, arguments, timeout);
    }
    void messageBox(std::string_view caption, std::string_view text) override {
        native_->messageBox(caption, text);
    }

private:
    std::unique_ptr<platform::System> native_;
};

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
