#pragma once

// The tests' one System: the build's own digest and randomness and the test binary's own path,
// unless a test says otherwise; its environment, system folder and process starts are the
// test's. Every start and run is recorded (a test may answer starts through `onStart`), and so
// is every message box.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installpaths/paths.h"
#include "platform/platform.h"

namespace testing_support {

class TestSystem final : public platform::System {
public:
    struct Start {
        std::string program;
        std::vector<std::string> arguments;
        bool hidden = false;
        std::string workingFolder;
        bool operator==(const Start&) const = default;
    };

    TestSystem() : native_(platform::makeNativePlatform().system) {}

    std::map<std::string, std::string> env;
    // When set, randomBytes hands out these bytes (repeated) instead of real ones.
    std::vector<std::uint8_t> fixedRandom;
    bool failRandom = false;
    bool failDigest = false;
    // What claimSingleInstance answers (true: the name is ours), and the folder it was given.
    base::Result<bool> singleInstance = true;
    std::optional<std::string> singleInstanceFolder;
    // What ownExePath answers; nothing means the test binary's own path.
    std::optional<std::string> exePath;
    // What GetSystemDirectoryW answers; an error when it is nothing.
    std::optional<std::string> systemFolderPath = std::string(
        installpaths::kNativeStyle == installpaths::PathStyle::Windows ? "C:\\Windows\\System32"
                                                                       : "/windows/system32");
    // Called for every start; its result is the start's.
    std::function<base::Status(const Start&)> onStart;
    // What every run of a program answers.
    base::Result<platform::ProcessOutput> processOutput = platform::ProcessOutput{};

    // The full path of a system program as this fake names it.
    std::string systemProgram(std::string_view name) const {
        return installpaths::join(*systemFolderPath, name);
    }
    std::vector<Start> starts() const {
        std::lock_guard guard(lock_);
        return starts_;
    }
    std::vector<Start> runs() const {
        std::lock_guard guard(lock_);
        return runs_;
    }
    // (caption, text) of every message box, in order.
    std::vector<std::pair<std::string, std::string>> boxes() const {
        std::lock_guard guard(lock_);
        return boxes_;
    }

    base::Status randomBytes(std::span<std::uint8_t> out) override {
        if (failRandom) return base::Error("random source unavailable");
        if (fixedRandom.empty()) return native_->randomBytes(out);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = fixedRandom[i % fixedRandom.size()];
        return {};
    }
    base::Result<platform::Sha256Digest> sha256(std::string_view data) override {
        if (failDigest) return base::Error("no digest");
        return native_->sha256(data);
    }
    base::Result<std::string> ownExePath() override {
        if (exePath) return *exePath;
        return native_->ownExePath();
    }
    std::optional<std::string> environment(std::string_view name) override {
        auto it = env.find(std::string(name));
        if (it == env.end()) return std::nullopt;
        return it->second;
    }
    void setProcessDpiAware() override {}
    base::Result<bool> claimSingleInstance(std::string_view, const std::string& folder) override {
        singleInstanceFolder = folder;
        return singleInstance;
    }
    base::Result<std::string> systemFolder() override {
        if (!systemFolderPath) return base::Error("GetSystemDirectoryW: failed");
        return *systemFolderPath;
    }
    base::Status startProcess(const std::string& program, const std::vector<std::string>& arguments,
                              bool hidden, const std::string& workingFolder) override {
        const Start start{program, arguments, hidden, workingFolder};
        {
            std::lock_guard guard(lock_);
            starts_.push_back(start);
        }
        return onStart ? onStart(start) : base::Status{};
    }
    base::Result<platform::ProcessOutput> runProcess(const std::string& program,
                                                     const std::vector<std::string>& arguments,
                                                     std::chrono::milliseconds) override {
        std::lock_guard guard(lock_);
        runs_.push_back(Start{program, arguments, false, {}});
        return processOutput;
    }
    void messageBox(std::string_view caption, std::string_view text) override {
        std::lock_guard guard(lock_);
        boxes_.emplace_back(caption, text);
    }

private:
    std::unique_ptr<platform::System> native_;
    mutable std::mutex lock_;
    std::vector<Start> starts_;
    std::vector<Start> runs_;
    std::vector<std::pair<std::string, std::string>> boxes_;
};

}  // namespace testing_support
