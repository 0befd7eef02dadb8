#pragma once

// The simulated desktop of the Linux build. Tests build these directly to look inside.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_message_queue.h"
#include "platform/sim/sim_windows.h"

namespace platform::sim {

class SimSystem final : public System {
public:
    base::Status randomBytes(std::span<std::uint8_t> out) override;
    base::Result<Sha256Digest> sha256(std::string_view data) override;
    base::Result<std::string> ownExePath() override;
    std::optional<std::string> environment(std::string_view name) override;
    void setProcessDpiAware() override {}
    // A lock file per user stands in for the session-wide named mutex: in $XDG_RUNTIME_DIR, else
    // in `dataFolder` (made if missing), never in a folder that other accounts may write to.
    // Another agent of ours holding it is false; a lock file that cannot be opened, is not a
    // regular file of this account, or cannot be locked for another reason is an error.
    base::Result<bool> claimSingleInstance(std::string_view name,
                                           const std::string& dataFolder) override;
    // The simulated Windows has no programs of its own: its system folder exists nowhere, so a
    // start of reg.exe or rundll32.exe fails as a missing program would.
    base::Result<std::string> systemFolder() override;
    base::Status startProcess(const std::string& program, const std::vector<std::string>& arguments,
                              bool hidden, const std::string& workingFolder) override;
    base::Result<ProcessOutput> runProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds timeout) override;
    // There is no screen to show a box on: the text goes to standard error and is kept.
    void messageBox(std::string_view caption, std::string_view text) override;

    std::vector<std::pair<std::string, std::string>> messageBoxes() const;

    // Every start asked for, whether or not the program could be started; a program that
    // exists (the agent itself, on Linux) really runs.
    struct StartedProcess {
        std::string program;
        std::vector<std::string> arguments;
        bool hidden = false;
        std::string workingFolder;
        bool operator==(const StartedProcess&) const = default;
    };
    std::vector<StartedProcess> startedProcesses() const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, std::string>> boxes_;
    std::vector<StartedProcess> started_;
};

}  // namespace platform::sim
