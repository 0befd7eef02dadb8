// The Linux agent's single-instance guard: a lock file in a folder of the user alone, so that no
// other account can hold it, and a clear failure when it cannot be taken.

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "data_files_support.h"
#include "platform/sim/sim_platform.h"

namespace {

using data_testing::TempFolder;

// Sets or clears XDG_RUNTIME_DIR for one test and puts back what was there.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        if (value) {
            ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    ~RuntimeFolder() {
        if (saved_) {
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    std::optional<std::string> saved_;
};

// A name of its own for each test run, so that runs side by side never meet.
std::string uniqueName() {
    std::random_device random;
    return "Local\\QuorvantileTestSingle" + std::to_string(random());
}

std::string lockFile(const std::string& folder, const std::string& name) {
    return folder + "/Local_" + name.substr(6) + "-" + std::to_string(::getuid()) + ".lock";
}

// Holds the lock at `path` through a descriptor of its own, as another process would.
class Holder {
public:
    explicit Holder(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

TEST(SimSingleInstance, WithoutARuntimeFolderTheLockLivesInTheDataFolder) {
    TempFolder folder;
    const std::string data = folder / "local/Quorvantile";
    const std::string name = uniqueName();
    const RuntimeFolder runtime(std::nullopt);
    // A lock of that name in the shared /tmp, held by someone else, is no longer ours to mind.
    const std::string shared = lockFile("/tmp", name);
    const Holder stranger(shared);
    ASSERT_TRUE(stranger.held());

    platform::sim::SimSystem first;
    auto claimed = first.claimSingleInstance(name, data);
    ASSERT_TRUE(claimed.ok()) << claimed.error().text();
    EXPECT_TRUE(*claimed);
    EXPECT_TRUE(data_testing::exists(lockFile(data, name)));
    // A second agent of the same user finds it held and leaves quietly.
    platform::sim::SimSystem second;
    auto again = second.claimSingleInstance(name, data);
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_FALSE(*again);
    std::filesystem::remove(shared);
}

TEST(SimSingleInstance, ARuntimeFolderIsUsedWhenThereIsOne) {
    TempFolder folder;
    const std::string name = uniqueName();
    const RuntimeFolder runtime(folder / "run");
    std::filesystem::create_directories(folder / "run");
    platform::sim::SimSystem system;
    auto claimed = system.claimSingleInstance(name, folder / "data");
    ASSERT_TRUE(claimed.ok()) << claimed.error().text();
    EXPECT_TRUE(*claimed);
    EXPECT_TRUE(data_testing::exists(lockFile(folder / "run", name)));
    EXPECT_FALSE(data_testing::exists(folder / "data"));
}

// A lock that cannot be taken is an error with its reason, never "another agent runs".
TEST(SimSingleInstance, ALockThatCannotBeTakenFailsWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& data)> prepare;
        const char* reason;  // the end of the text
    };
    const Case cases[] = {
        {"a folder at its name",
         [](const std::string& lock, const std::string&) {
             std::filesystem::create_directories(lock);
         },
         ": Is a directory"},
        {"a FIFO at its name",
         [](const std::string& lock, const std::string&) {
             ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
         },
         ": not a regular file"},
        {"a link at its name",
         [](const std::string& lock, const std::string& data) {
             std::filesystem::create_symlink(data + "/elsewhere", lock);
         },
         ": Too many levels of symbolic links"},
        {"a data folder that is a file",
         [](const std::string&, const std::string& data) {
             std::filesystem::remove_all(data);
             data_testing::writeText(data, "not a folder");
         },
         ": Not a directory"},
    };
    const RuntimeFolder runtime(std::nullopt);
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string data = folder / "data";
        const std::string name = uniqueName();
        std::filesystem::create_directories(data);
        c.prepare(lockFile(data, name), data);
        platform::sim::SimSystem system;
        auto claimed = system.claimSingleInstance(name, data);
        ASSERT_FALSE(claimed.ok()) << c.name;
        EXPECT_TRUE(claimed.error().text().starts_with("single-instance lock"))
            << c.name << ": " << claimed.error().text();
        EXPECT_TRUE(claimed.error().text().ends_with(c.reason))
            << c.name << ": " << claimed.error().text();
    }
    for (const char* data : {"", "relative/Quorvantile"}) {
        platform::sim::SimSystem system;
        auto claimed = system.claimSingleInstance(uniqueName(), data);
        ASSERT_FALSE(claimed.ok()) << data;
        EXPECT_EQ(claimed.error().text(),
                  "single-instance lock: no folder of this user to keep it in");
    }
}

// Made by another account (the tests run as root, which can hand a file to "nobody"): a lock
// file we do not own is refused, even when its mode would let us lock it.
TEST(SimSingleInstance, ALockFileOfAnotherAccountIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another account";
    TempFolder folder;
    const std::string data = folder / "data";
    const std::string name = uniqueName();
    std::filesystem::create_directories(data);
    const std::string lock = lockFile(data, name);
    data_testing::writeText(lock, "");
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    const RuntimeFolder runtime(std::nullopt);
    platform::sim::SimSystem system;
    auto claimed = system.claimSingleInstance(name, data);
    ASSERT_FALSE(claimed.ok());
    EXPECT_EQ(claimed.error().text(),
              "single-instance lock " + lock + ": the file belongs to another account");
}

}  // namespace

#endif
