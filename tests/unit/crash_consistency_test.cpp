// A saver process is killed with SIGKILL at random moments while it rewrites a data file in a
// tight loop; after every kill, loading must give back one complete version that was saved:
// never an error, never an empty macro or the defaults where a saved version existed, never an
// older version than the one found after the previous kill. Linux only: it needs fork/kill.

#if !defined(_WIN32) && defined(QV_CRASH_SAVER)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "crash_versions.h"
#include "data_files_support.h"
#include "installpaths/paths.h"
#include "platform/sim/sim_platform.h"
#include "profiles/profiles.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Kills per kind; three kinds make a little over a thousand.
constexpr int kKills = 340;
// Each kind stops here at the latest, whatever the count, to keep the run bounded.
constexpr auto kTimeBudget = std::chrono::seconds(19);
// Version numbers reserved for one saver run; no run gets near this many saves before its kill.
constexpr std::int64_t kVersionsPerRun = 1000;

struct Kind {
    std::string name;            // the saver's first argument
    std::string leftoverFolder;  // where an interrupted save leaves its temporary file
    std::string leftoverPrefix;
    std::chrono::microseconds maxDelay;  // kills land between 0 and this after the ready byte
    // Loads what is on disk; reports a failure and returns nothing when it is not a complete
    // saved version, else its number.
    std::function<std::optional<std::int64_t>()> loadVersion;
};

// Starts the saver and waits for its ready byte; returns its pid, or 0 on failure.
pid_t startSaver(const Kind& kind, const std::string& folder, std::int64_t first, int& output) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string firstText = std::to_string(first);
    const char* argv[] = {QV_CRASH_SAVER, kind.name.c_str(), folder.c_str(), firstText.c_str(),
                          nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, QV_CRASH_SAVER, &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output = pipeFds[0];
    if (spawned != 0) return 0;

    pollfd ready{output, POLLIN, 0};
    char byte = 0;
    if (::poll(&ready, 1, 5000) != 1 || ::read(output, &byte, 1) != 1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    return pid;
}

void runKills(const Kind& kind, const std::string& folder, std::int64_t seeded) {
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    // A slow machine (sanitizers, a busy disk) may need longer than the kind's usual delay
    // before its first write. Until some kill finds a save begun or finished, each kill that
    // found nothing stretches the window, so that kills land inside saves wherever tests run.
    long maxDelay = kind.maxDelay.count();
    bool sawProgress = false;
    constexpr long kLongestDelay = 200000;

    std::int64_t lastVersion = seeded;
    int kills = 0;
    int interrupted = 0;
    const auto deadline = Clock::now() + kTimeBudget;
    while (kills < kKills && Clock::now() < deadline) {
        int output = -1;
        // Each run starts well above anything written before, so that runs save versions of
        // different sizes and "newer" keeps meaning a larger number.
        const std::int64_t first = std::max((kills + 1) * kVersionsPerRun, lastVersion + 1);
        const pid_t pid = startSaver(kind, folder, first, output);
        if (pid == 0) {
            if (output >= 0) ::close(output);
            ADD_FAILURE() << "the saver did not start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, maxDelay)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(output);
        ++kills;
        if (!WIFSIGNALED(status)) {
            ADD_FAILURE() << "the saver stopped by itself (a save failed) before kill " << kills;
            return;
        }

        const auto version = kind.loadVersion();
        if (!version) {
            ADD_FAILURE() << "after kill " << kills << " (random seed " << seed << ")";
            return;
        }
        EXPECT_GE(*version, lastVersion) << "an older version came back after kill " << kills;

        const bool advanced = *version > lastVersion;
        auto leftovers = data_testing::namesStartingWith(kind.leftoverFolder, kind.leftoverPrefix);
        if (!leftovers.empty()) ++interrupted;
        if (advanced || !leftovers.empty()) sawProgress = true;
        if (!sawProgress) maxDelay = std::min(maxDelay * 3 / 2 + 1, kLongestDelay);
        for (const auto& name : leftovers) {
            std::filesystem::remove(std::filesystem::path(kind.leftoverFolder) / name);
        }
        lastVersion = std::max(lastVersion, *version);
    }
    std::cout << "[ crash    ] " << kind.name << ": " << kills << " kills, " << interrupted
              << " in the middle of a save, last version " << lastVersion << "\n";
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("interruptedSaves", interrupted);
    // Kills that only ever hit the saver between saves would prove nothing.
    EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
}

TEST(CrashConsistency, WorkspaceSurvivesKillsAtAnyMoment) {
    data_testing::TempFolder folder;
    const std::string path = folder / "workspace.json";
    ASSERT_TRUE(storage::Save(path, crash_versions::workspace(0)).ok());
    const Kind kind{"workspace", folder.str(), "macro-", std::chrono::microseconds(12000), [&] {
                        auto loaded = storage::Load(path);
                        if (!loaded) {
                            ADD_FAILURE() << "Load failed: " << loaded.error().text();
                            return std::optional<std::int64_t>();
                        }
                        const auto k = crash_versions::workspaceNumber(*loaded);
                        if (!k) {
                            ADD_FAILURE() << "Load gave an empty macro";
                            return std::optional<std::int64_t>();
                        }
                        if (*loaded != crash_versions::workspace(*k)) {
                            ADD_FAILURE() << "version " << *k << " is not complete";
                            return std::optional<std::int64_t>();
                        }
                        return k;
                    }};
    runKills(kind, folder.str(), 0);
}

TEST(CrashConsistency, NamedMacroSurvivesKillsAtAnyMoment) {
    data_testing::TempFolder folder;
    platform::sim::SimSystem system;
    const std::string store = folder / "profiles";
    ASSERT_TRUE(profiles::SaveWithSettings(system, store, crash_versions::kProfileName,
                                           crash_versions::profileEvents(0),
                                           crash_versions::profileSettings(0))
                    .ok());
    const Kind kind{"profile", store, "tmp-", std::chrono::microseconds(3000), [&] {
                        auto loaded =
                            profiles::LoadWithSettings(system, store, crash_versions::kProfileName);
                        if (!loaded) {
                            ADD_FAILURE() << "LoadWithSettings failed: " << loaded.error().text();
                            return std::optional<std::int64_t>();
                        }
                        const auto k = crash_versions::workspaceNumber(loaded->events);
                        if (!k || loaded->events != crash_versions::profileEvents(*k) ||
                            loaded->settings != crash_versions::profileSettings(*k)) {
                            ADD_FAILURE() << "the loaded macro is not one complete saved version";
                            return std::optional<std::int64_t>();
                        }
                        return k;
                    }};
    runKills(kind, folder.str(), 0);
}

TEST(CrashConsistency, StartShortcutSettingsSurviveKillsAtAnyMoment) {
    data_testing::TempFolder folder;
    const std::string path = folder / "shortcut-config.json";
    ASSERT_TRUE(shortcuts::Save(path, crash_versions::shortcut(0)).ok());
    const Kind kind{"shortcut", folder.str(), "hotkey-", std::chrono::microseconds(2000), [&] {
                        auto loaded = shortcuts::Load(path);
                        if (!loaded) {
                            ADD_FAILURE() << "Load failed: " << loaded.error().text();
                            return std::optional<std::int64_t>();
                        }
                        const auto k = crash_versions::shortcutNumber(*loaded);
                        if (*loaded != crash_versions::shortcut(k)) {
                            ADD_FAILURE()
                                << "the loaded settings are not a saved version (defaults?)";
                            return std::optional<std::int64_t>();
                        }
                        return std::optional<std::int64_t>(k);
                    }};
    runKills(kind, folder.str(), 0);
}

}  // namespace

#endif
