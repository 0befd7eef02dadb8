// A saver process (tests/tools/crash_saver.cpp) is killed again and again while it rewrites a
// data file; after every kill, loading must give back one complete version that was saved:
// never an error, never an empty macro or the defaults where a saved version existed, never an
// older version than the one found after the previous kill. Most kills land at random moments;
// every few kills the saver stops itself between the two renames of a save (the old version
// moved to ".bak", the new one not yet in place), where only the ".bak" is left to load, so that
// moment is tested on every run rather than when the timing happens to hit it. On Windows the
// saver runs on the real file calls and is ended with TerminateProcess.

#if defined(QV_CRASH_SAVER)

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "base/unique_handle.h"
#include "platform/win32/win32_text.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crash_versions.h"
#include "data_files_support.h"
#include "installpaths/paths.h"
#include "storage/backup_file.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace {

using Clock = std::chrono::steady_clock;
using crash_versions::FileKind;

// Kills per kind, all of which must happen. Under Wine a kill with its process start and load
// takes about a third of a second, so the Windows build plans fewer.
#ifdef _WIN32
constexpr int kKills = 24;
#else
constexpr int kKills = 240;
#endif
// Every this many kills, one stops the saver between the renames of a save.
constexpr int kPausedKillEvery = 4;
// A paused kill stops at one of the first few moves to ".bak" of its run, so that it finds the
// first, a middle or a later version of the run there.
constexpr int kLatestPause = 3;
// Only guards against a hang, below the test runner's limit of 120 s: a slow machine (a
// sanitizer build on a busy one takes a few times as long) must still make every kill.
constexpr auto kTimeLimit = std::chrono::seconds(90);
// The longest wait for a mark of the saver, or for its end.
constexpr auto kMarkLimit = std::chrono::seconds(20);
// Version numbers reserved for one saver run; no run gets near this many saves before its kill.
constexpr std::int64_t kVersionsPerRun = 1000;
// Saves of the last run, which ends by itself.
constexpr int kFinalSaves = 3;

// How a saver run ended.
struct Ending {
    bool killedByTest = false;
    int exitCode = 0;  // when it ended by itself; a negative signal number for another signal
};

std::string describe(const Ending& ending) {
    if (ending.killedByTest) return "was killed by the test";
    if (ending.exitCode < 0) return "ended on signal " + std::to_string(-ending.exitCode);
    return "ended by itself with exit code " + std::to_string(ending.exitCode);
}

#ifdef _WIN32

void closeKernelHandle(HANDLE handle) { CloseHandle(handle); }
using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;

// The exit code TerminateProcess gives; the saver never ends with it by itself.
constexpr UINT kKilledExitCode = 137;

DWORD millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0));
}

// One saver process and the read end of its standard output.
class SaverRun {
public:
    static base::Result<SaverRun> start(const std::vector<std::string>& words) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        KernelHandle readEnd, writeEnd;
        if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) {
            return base::Error("CreatePipe: " + platform::win32text::errorText(GetLastError()));
        }
        SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        // Every word quoted: the words are paths and numbers without quotes or a final
        // backslash, which is all this quoting has to handle.
        std::wstring line;
        for (const auto& word : words) {
            const auto wide = platform::win32text::wideString(word);
            if (!wide) return base::Error("a NUL character in " + word);
            line += (line.empty() ? L"\"" : L" \"") + *wide + L"\"";
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd.get();
        // The saver's reason for a failed save shows up in the test's output.
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info{};
        // Under Wine a start right after a kill is now and then refused with "Internal error"
        // while the killed process is still being torn down; such a start is tried again for
        // up to two seconds. Any other refusal fails at once.
        const auto giveUp = Clock::now() + std::chrono::seconds(2);
        while (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &info)) {
            const DWORD error = GetLastError();
            if (error != ERROR_INTERNAL_ERROR || Clock::now() >= giveUp) {
                return base::Error("CreateProcessW " + words.front() + ": " +
                                   platform::win32text::errorText(error));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const KernelHandle thread(info.hThread);
        return SaverRun(KernelHandle(info.hProcess), std::move(readEnd));
    }

    SaverRun(SaverRun&&) noexcept = default;
    SaverRun& operator=(SaverRun&&) = delete;
    ~SaverRun() {
        if (process_) (void)kill();
    }

    // The next byte the saver writes; nothing when it ended first or the deadline passed.
    // Polls: an anonymous pipe has no read with a time limit, and Wine's helper processes may
    // hold the write end, so its end of file cannot be waited for either.
    std::optional<char> nextByte(Clock::time_point deadline) {
        for (;;) {
            const bool ended = WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
            DWORD available = 0;
            if (PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr) &&
                available > 0) {
                char byte = 0;
                DWORD n = 0;
                if (ReadFile(output_.get(), &byte, 1, &n, nullptr) && n == 1) return byte;
                return std::nullopt;
            }
            if (ended || Clock::now() >= deadline) return std::nullopt;
            WaitForSingleObject(process_.get(), 1);
        }
    }

    // Ends the saver now and waits until it is gone, so its files are closed.
    Ending kill() {
        const bool terminated = TerminateProcess(process_.get(), kKilledExitCode) != 0;
        return reap(terminated, Clock::now() + kMarkLimit);
    }

    // Waits for the saver to end by itself; nothing at the deadline.
    std::optional<Ending> wait(Clock::time_point deadline) {
        if (WaitForSingleObject(process_.get(), millisecondsUntil(deadline)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        return reap(false, deadline);
    }

private:
    SaverRun(KernelHandle process, KernelHandle output)
        : process_(std::move(process)), output_(std::move(output)) {}

    Ending reap(bool terminated, Clock::time_point deadline) {
        WaitForSingleObject(process_.get(), millisecondsUntil(deadline));
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        process_.reset();
        return Ending{terminated && code == kKilledExitCode, static_cast<int>(code)};
    }

    KernelHandle process_;
    KernelHandle output_;
};

#else

// One saver process and the read end of its standard output.
class SaverRun {
public:
    static base::Result<SaverRun> start(const std::vector<std::string>& words) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return base::Error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (spawned != 0) {
            ::close(pipeFds[0]);
            return base::Error("posix_spawn " + words.front() +
                               " failed: " + std::to_string(spawned));
        }
        return SaverRun(pid, pipeFds[0]);
    }

    SaverRun(SaverRun&& other) noexcept
        : pid_(std::exchange(other.pid_, 0)), output_(std::exchange(other.output_, -1)) {}
    SaverRun& operator=(SaverRun&&) = delete;
    SaverRun(const SaverRun&) = delete;
    ~SaverRun() {
        if (pid_ != 0) (void)kill();
        if (output_ >= 0) ::close(output_);
    }

    // The next byte the saver writes; nothing when it ended first or the deadline passed.
    std::optional<char> nextByte(Clock::time_point deadline) {
        if (!readable(deadline)) return std::nullopt;
        char byte = 0;
        if (::read(output_, &byte, 1) != 1) return std::nullopt;
        return byte;
    }

    Ending kill() {
        // Signalling pid 0 would reach the whole process group, the test runner included.
        if (pid_ == 0) return Ending{};
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(std::exchange(pid_, 0), &status, 0);
        if (WIFSIGNALED(status)) {
            return Ending{WTERMSIG(status) == SIGKILL, -WTERMSIG(status)};
        }
        return Ending{false, WEXITSTATUS(status)};
    }

    // Waits for the saver to end by itself, seen as the end of its output; nothing at the
    // deadline.
    std::optional<Ending> wait(Clock::time_point deadline) {
        char byte = 0;
        while (readable(deadline)) {
            if (::read(output_, &byte, 1) <= 0) {
                int status = 0;
                ::waitpid(std::exchange(pid_, 0), &status, 0);
                if (WIFSIGNALED(status)) return Ending{false, -WTERMSIG(status)};
                return Ending{false, WEXITSTATUS(status)};
            }
        }
        return std::nullopt;
    }

private:
    SaverRun(pid_t pid, int output) : pid_(pid), output_(output) {}

    // Whether the output has a byte or its end before the deadline.
    bool readable(Clock::time_point deadline) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready{output_, POLLIN, 0};
            const int n =
                ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (n == 1) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }

    pid_t pid_ = 0;
    int output_ = -1;
};

#endif

struct Case {
    FileKind kind;
    const char* label;                   // the test's name
    const char* leftoverPrefix;          // the temporary file an interrupted save leaves behind
    std::chrono::microseconds maxDelay;  // random kills land up to this long after "r"
};

const Case kCases[] = {
    {FileKind::Workspace, "Workspace", "macro-", std::chrono::microseconds(12000)},
    {FileKind::Shortcut, "StartShortcutSettings", "hotkey-", std::chrono::microseconds(2000)},
    {FileKind::Profile, "NamedMacro", "tmp-", std::chrono::microseconds(3000)},
    {FileKind::Screen, "MadeOnScreen", "screen-", std::chrono::microseconds(2000)},
};

// What the kills of one kind found.
struct Tally {
    int kills = 0;
    int pausedBetweenRenames = 0;  // paused kills that found only the ".bak"
    int randomInsideSave = 0;      // random kills that found a save begun and not finished
    int randomBetweenRenames = 0;  // of those, the ones that found only the ".bak"
};

// Names the test case after its kind rather than as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class CrashConsistency : public ::testing::TestWithParam<Case> {};

TEST_P(CrashConsistency, EveryLoadAfterAKillIsACompleteSavedVersion) {
    const Case& c = GetParam();
    data_testing::TempFolder folder;
    testing_support::TestSystem system;
    const auto self = system.ownExePath();
    ASSERT_TRUE(self.ok()) << self.error().text();
    // Built beside the tests: a path known at build time would be a Linux one under Wine.
    const std::string saver = installpaths::join(installpaths::folderOf(*self), QV_CRASH_SAVER);
    const auto mainFile = crash_versions::mainFile(c.kind, system, folder.str());
    ASSERT_TRUE(mainFile.ok()) << mainFile.error().text();
    const std::string backupFile = *mainFile + std::string(storage::kBackupSuffix);
    const std::string dataFolder = installpaths::folderOf(*mainFile);
    ASSERT_TRUE(crash_versions::save(c.kind, system, folder.str(), 0).ok());

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    // A slow machine (sanitizers, a busy disk, Wine) may need longer than the kind's usual
    // delay before its first write. Until some random kill finds a save begun or finished, each
    // one that found nothing stretches the window, so that kills land inside saves wherever
    // tests run.
    long maxDelay = c.maxDelay.count();
    bool sawProgress = false;
    constexpr long kLongestDelay = 200000;

    const auto started = Clock::now();
    const auto deadline = started + kTimeLimit;
    std::int64_t lastVersion = 0;
    Tally tally;
    // Past the planned kills, random ones go on until one has landed inside a save: how often
    // one does depends on the machine (a save is a small part of the saver's time where writes
    // are cheap and the machine is busy), and the planned number alone may miss every time.
    for (int kill = 1; (kill <= kKills || tally.randomInsideSave == 0) && Clock::now() < deadline;
         ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", random seed " + std::to_string(seed));
        const bool paused = kill % kPausedKillEvery == 0;
        const int pauseAt = std::uniform_int_distribution<int>(1, kLatestPause)(random);
        // Each run starts well above anything written before, so that runs save versions of
        // different sizes and "newer" keeps meaning a larger number.
        const std::int64_t first = std::max(kill * kVersionsPerRun, lastVersion + 1);
        // A save that finds no file moves nothing to ".bak": a run that starts after a kill
        // between the renames completes one more save before its pause, and a kill that finds
        // the file missing before its first save is done did not land between renames itself.
        const bool mainBefore = data_testing::exists(*mainFile);
        const int savesBeforePause = mainBefore ? pauseAt - 1 : pauseAt;

        std::vector<std::string> words{saver, std::string(crash_versions::name(c.kind)),
                                       folder.str(), std::to_string(first)};
        if (paused) words.insert(words.end(), {"pause", std::to_string(pauseAt)});
        auto run = SaverRun::start(words);
        ASSERT_TRUE(run.ok()) << run.error().text();
        const auto ready = run->nextByte(Clock::now() + kMarkLimit);
        if (ready != 'r') FAIL() << "no ready mark: the saver " << describe(run->kill());
        if (paused) {
            const auto mark = run->nextByte(Clock::now() + kMarkLimit);
            if (mark != 'p') FAIL() << "no pause mark: the saver " << describe(run->kill());
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, maxDelay)(random)));
        }
        const Ending ending = run->kill();
        ASSERT_TRUE(ending.killedByTest) << "the saver " << describe(ending) << " first";
        ++tally.kills;

        const bool betweenRenames =
            !data_testing::exists(*mainFile) && data_testing::exists(backupFile);
        const auto version = crash_versions::loadedVersion(c.kind, system, folder.str());
        ASSERT_TRUE(version.ok()) << version.error().text();
        EXPECT_GE(*version, lastVersion) << "an older version came back";
        const auto leftovers = data_testing::namesStartingWith(dataFolder, c.leftoverPrefix);
        if (paused) {
            EXPECT_TRUE(betweenRenames) << "the pause was not between the renames";
            if (betweenRenames) ++tally.pausedBetweenRenames;
            const std::int64_t expected =
                savesBeforePause == 0 ? lastVersion : first + savesBeforePause - 1;
            EXPECT_EQ(*version, expected) << "not the last version saved before the pause";
        } else {
            const bool landedBetweenRenames = betweenRenames && mainBefore;
            const bool insideSave = landedBetweenRenames || !leftovers.empty();
            if (insideSave) ++tally.randomInsideSave;
            if (landedBetweenRenames) ++tally.randomBetweenRenames;
            if (insideSave || *version > lastVersion) sawProgress = true;
            if (!sawProgress) maxDelay = std::min(maxDelay * 3 / 2 + 1, kLongestDelay);
        }
        for (const auto& name : leftovers) {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(dataFolder) / name, ignored);
        }
        lastVersion = std::max(lastVersion, *version);
        // The trace names the first kill that went wrong; the same failure after every later
        // kill would bury it.
        if (HasFailure()) return;
    }

    // A run left alone finishes its saves and exits cleanly on the files the kills left.
    const std::int64_t first =
        std::max(static_cast<std::int64_t>(tally.kills + 1) * kVersionsPerRun, lastVersion + 1);
    auto last = SaverRun::start({saver, std::string(crash_versions::name(c.kind)), folder.str(),
                                 std::to_string(first), "count", std::to_string(kFinalSaves)});
    ASSERT_TRUE(last.ok()) << last.error().text();
    const auto ending = last->wait(Clock::now() + kMarkLimit);
    ASSERT_TRUE(ending.has_value()) << "the last saver run did not end";
    EXPECT_FALSE(ending->killedByTest);
    EXPECT_EQ(ending->exitCode, 0) << "the last saver run " << describe(*ending);
    const auto version = crash_versions::loadedVersion(c.kind, system, folder.str());
    ASSERT_TRUE(version.ok()) << version.error().text();
    EXPECT_EQ(*version, first + kFinalSaves - 1);

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << "[ crash    ] " << crash_versions::name(c.kind) << ": " << tally.kills
              << " kills in " << seconds << " s, " << tally.pausedBetweenRenames
              << " paused between the renames, " << tally.randomInsideSave
              << " random ones inside a save (" << tally.randomBetweenRenames
              << " between the renames), last version " << lastVersion << "\n";
    RecordProperty("kills", tally.kills);
    RecordProperty("pausedBetweenRenames", tally.pausedBetweenRenames);
    RecordProperty("randomInsideSave", tally.randomInsideSave);
    EXPECT_GE(tally.kills, kKills)
        << "not every planned kill happened within " << kTimeLimit.count() << " s";
    EXPECT_EQ(tally.pausedBetweenRenames, tally.kills / kPausedKillEvery)
        << "kills between the renames";
    // Random kills that only ever hit the saver between saves would prove nothing.
    EXPECT_GT(tally.randomInsideSave, 0) << "no random kill landed inside a save";
}

INSTANTIATE_TEST_SUITE_P(FileKinds, CrashConsistency, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace

#endif
