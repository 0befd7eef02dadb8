#include "platform/sim/sim_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <openssl/evp.h>

#include "platform/files.h"
#include "platform/sim/sim_accounts.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_registry.h"

#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_screen.h"

namespace platform::sim {

base::Status SimSystem::randomBytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error(std::string("getrandom: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

base::Result<Sha256Digest> SimSystem::sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        return base::Error("sha256: digest failed");
    }
    return digest;
}

base::Result<std::string> SimSystem::ownExePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return base::Error(std::string("readlink: ") + std::strerror(errno));
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::optional<std::string> SimSystem::environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

namespace {

std::vector<char*> argv(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> out;
    out.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

base::Result<bool> SimSystem::claimSingleInstance(std::string_view name,
                                                  const std::string& dataFolder) {
    std::string file(name);
    for (auto& c : file) {
        if (c == '\\' || c == '/') c = '_';
    }
    // Never a shared folder such as /tmp: another account could make the file first and hold
    // its lock, and every agent of ours would then take itself for the second one.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && *runtime == '/' ? runtime : dataFolder;
    if (folder.empty() || folder.front() != '/') {
        return base::Error("single-instance lock: no folder of this user to keep it in");
    }
    if (auto made = files::createFolders(folder); !made) {
        return base::wrap("single-instance lock", made.error());
    }
    const std::string path = folder + "/" + file + "-" + std::to_string(getuid()) + ".lock";
    auto refused = [&](std::string_view reason) {
        return base::Error("single-instance lock " + path + ": " + std::string(reason));
    };
    // Without following a link or waiting on a FIFO: only a plain file of our own will do.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return refused(std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return refused(std::strerror(error));
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return refused(!S_ISREG(st.st_mode) ? files::kNotRegularFile
                                            : "the file belongs to another account");
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        close(fd);
        // Held: another agent of this user runs.
        if (error == EWOULDBLOCK) return false;
        return refused(std::strerror(error));
    }
    return true;  // the descriptor stays open, and the lock held, until the process ends
}

base::Result<std::string> SimSystem::systemFolder() {
    return std::string("/nonexistent/quorvantile-sim/system32");
}

base::Status SimSystem::startProcess(const std::string& program,
                                     const std::vector<std::string>& arguments, bool hidden,
                                     const std::string& workingFolder) {
    {
        std::lock_guard guard(lock_);
        started_.push_back(StartedProcess{program, arguments, hidden, workingFolder});
    }
    auto args = argv(program, arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return base::Error("start " + program + ": " + std::strerror(rc));
    // Reap the child whenever it ends; nobody waits for it otherwise.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return {};
}

base::Result<ProcessOutput> SimSystem::runProcess(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::chrono::milliseconds timeout) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return base::Error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    auto args = argv(program, arguments);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return base::Error("start " + program + ": " + std::strerror(rc));
    }
    ProcessOutput result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut) return base::Error(program + ": timed out");
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void SimSystem::messageBox(std::string_view caption, std::string_view text) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::lock_guard guard(lock_);
    boxes_.emplace_back(caption, text);
}

std::vector<std::pair<std::string, std::string>> SimSystem::messageBoxes() const {
    std::lock_guard guard(lock_);
    return boxes_;
}

std::vector<SimSystem::StartedProcess> SimSystem::startedProcesses() const {
    std::lock_guard guard(lock_);
    return started_;
}

}  // namespace platform::sim

namespace platform {

Platform makeNativePlatform() {
    Platform p;
    p.system = std::make_unique<sim::SimSystem>();
    p.messages = std::make_unique<sim::SimMessageQueue>();
    p.registry = std::make_unique<sim::SimRegistry>(sim::SimRegistry::defaultFile());
    auto input = std::make_unique<sim::SimInput>();
    // The end-to-end tests give the simulated desktop the monitors of another desk (a laptop
    // undocked from its large screen) the same way: from the agent's environment only.
    if (const char* desk = std::getenv("QV_SIM_MONITORS"); desk != nullptr && *desk != 0) {
        if (auto monitors = sim::parseMonitorList(desk)) input->setMonitors(std::move(*monitors));
    }
    auto hooks = std::make_unique<sim::SimHooks>(*input);
    auto windows = std::make_unique<sim::SimWindows>();
    hooks->attachWindows(*windows);
    // The end-to-end tests play the user through a file: the simulated desktop has no keyboard
    // or mouse of its own. Never an HTTP route: nothing a page sends may pose as the user.
    if (const char* feed = std::getenv("QV_SIM_PHYSICAL_INPUT"); feed != nullptr && *feed != 0) {
        hooks->feedFrom(feed);
    }
    p.hooks = std::move(hooks);
    p.timers = std::make_unique<ConditionTimers>();
    p.input = std::move(input);
    p.screen = std::make_unique<sim::SimScreen>();
    p.hotkeys = std::make_unique<sim::SimHotkeys>(static_cast<sim::SimMessageQueue&>(*p.messages));
    p.windows = std::move(windows);
    p.dialogs = std::make_unique<sim::SimDialogs>();
    p.accounts = std::make_unique<sim::ProcAccounts>();
    return p;
}

}  // namespace platform
