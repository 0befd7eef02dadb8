// What the agent does when something other than a regular file sits at the name of one of its
// data files: a FIFO, a device, a socket. Each reader must come back at once with an error or
// its default, never wait for a writer or read without end. POSIX only: Windows data folders
// hold no FIFOs, and its openRead refuses pipes and devices by GetFileType.

#ifndef _WIN32

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "data_files_support.h"
#include "fake_platform.h"
#include "overlay/native_text.h"
#include "platform/files.h"
#include "platform/sim/sim_registry.h"
#include "profiles/profiles.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

namespace {

using data_testing::TempFolder;

// Lets go of a reader that waits in open() on a FIFO: once `patience` has passed, the FIFO's
// other end is opened and closed again and again until the reader is done, so that a reader
// that waits for a writer ends with an empty read (and the test fails on what it read) instead
// of hanging the run. `rescued` says whether a reader ever waited.
class FifoRescue {
public:
    explicit FifoRescue(std::string fifo) : fifo_(std::move(fifo)) {
        struct stat st {};
        if (::lstat(fifo_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            thread_ = std::thread([this] { watch(); });
        }
    }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;
    ~FifoRescue() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool rescued() const { return rescued_.load(); }

private:
    void watch() {
        std::unique_lock guard(lock_);
        if (wake_.wait_for(guard, std::chrono::seconds(5), [&] { return done_; })) return;
        while (!done_) {
            guard.unlock();
            // Opens only while a reader has the FIFO open, that is while one waits in open().
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                rescued_ = true;
                ::close(fd);
            }
            guard.lock();
            wake_.wait_for(guard, std::chrono::milliseconds(5), [&] { return done_; });
        }
    }

    std::string fifo_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

enum class Kind { Fifo, DevZero, Socket };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Fifo: return "FIFO";
        case Kind::DevZero: return "link to /dev/zero";
        case Kind::Socket: return "socket";
    }
    return "";
}

// Puts `kind` at `path`; the socket stays bound until `keep` goes.
void place(Kind kind, const std::string& path, base::UniqueHandle<int, ::close, -1>& keep) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (kind) {
        case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
        case Kind::DevZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case Kind::Socket: {
            // Bound at a short name (a socket's path has a small limit) and then moved.
            const std::string bound = (std::filesystem::path(path).parent_path() / "s").string();
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(bound.size(), sizeof address.sun_path) << bound;
            bound.copy(address.sun_path, bound.size());
            keep.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_TRUE(keep);
            ASSERT_EQ(
                ::bind(keep.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            std::filesystem::rename(bound, path);
            break;
        }
    }
}

constexpr Kind kKinds[] = {Kind::Fifo, Kind::DevZero, Kind::Socket};

TEST(DataFileKinds, ReadersRefuseWhatIsNotARegularFileWithoutWaiting) {
    for (const Kind kind : kKinds) {
        TempFolder folder;
        const std::string path = folder / "data";
        base::UniqueHandle<int, ::close, -1> keep;
        place(kind, path, keep);
        // A socket does not even open (ENXIO); the rest open and are refused.
        const std::string expected =
            "open " + path + ": " +
            (kind == Kind::Socket ? "No such device or address" : "not a regular file");
        const FifoRescue rescue(path);
        auto opened = platform::files::openRead(path);
        ASSERT_FALSE(opened.ok()) << nameOf(kind);
        EXPECT_EQ(opened.error().text(), expected) << nameOf(kind);
        auto read = platform::files::readFile(path);
        ASSERT_FALSE(read.ok()) << nameOf(kind);
        EXPECT_EQ(read.error().text(), expected) << nameOf(kind);
        // Something is there: that is not "no file".
        auto present = platform::files::readIfPresent(path);
        ASSERT_FALSE(present.ok()) << nameOf(kind);
        EXPECT_EQ(present.error().text(), expected) << nameOf(kind);
        EXPECT_FALSE(rescue.rescued()) << nameOf(kind);
    }
}

// Every data file of the agent, each with a non-file at its own name or at its ".bak": the
// reader answers with an error or its default at once.
TEST(DataFileKinds, EveryDataFileReaderComesBackAtOnce) {
    struct Reader {
        const char* name;
        std::string file;  // under the data folder
        // Reads from `data`; returns what it got, for the message.
        std::function<::testing::AssertionResult(const std::string& data)> read;
    };
    // The failure of opening what is there: refused once open, or (a socket) not opened.
    const auto refusal = [](const base::Error& error) {
        const std::string& text = error.text();
        if (text.ends_with(": not a regular file") ||
            text.ends_with(": No such device or address")) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << text;
    };
    const auto timeline = [&](const std::string& path) {
        auto loaded = storage::load(path);
        if (loaded) return ::testing::AssertionFailure() << "loaded " << loaded->size();
        return refusal(loaded.error());
    };
    const auto shortcut = [&](const std::string& path) {
        auto loaded = shortcuts::load(path);
        if (loaded) return ::testing::AssertionFailure() << "loaded " << loaded->mode;
        return refusal(loaded.error());
    };
    // A ".bak" alone that cannot be read leaves F7 with its defaults, as a broken one does.
    const auto shortcutDefaults = [](const std::string& path) {
        auto loaded = shortcuts::load(path);
        if (!loaded) return ::testing::AssertionFailure() << loaded.error().text();
        if (*loaded != shortcuts::defaultConfig()) return ::testing::AssertionFailure() << "?";
        return ::testing::AssertionSuccess();
    };
    const Reader readers[] = {
        {"workspace.json", "workspace.json",
         [&](const std::string& data) { return timeline(data + "/workspace.json"); }},
        {"workspace.json.bak alone", "workspace.json.bak",
         [&](const std::string& data) { return timeline(data + "/workspace.json"); }},
        {"shortcut-config.json", "shortcut-config.json",
         [&](const std::string& data) { return shortcut(data + "/shortcut-config.json"); }},
        {"shortcut-config.json.bak alone", "shortcut-config.json.bak",
         [&](const std::string& data) { return shortcutDefaults(data + "/shortcut-config.json"); }},
        {"language.json", "config/Quorvantile/language.json",
         [](const std::string& data) -> ::testing::AssertionResult {
             testing_support::TestSystem system;
             system.env["XDG_CONFIG_HOME"] = data + "/config";
             const auto language = overlay::readLanguage(system);
             if (language) return ::testing::AssertionFailure() << *language;
             return ::testing::AssertionSuccess();
         }},
        {"the simulated registry", "registry.json",
         [](const std::string& data) -> ::testing::AssertionResult {
             platform::sim::SimRegistry registry(data + "/registry.json");
             platform::RegistryHandle key = 0;
             const std::int32_t code = registry.openKey("Software\\Quorvantile", 0x20019, key);
             // ERROR_REGISTRY_IO_FAILED: the hive could not be read.
             if (code != 1016) {
                 if (code == platform::kErrorSuccess) (void)registry.closeKey(key);
                 return ::testing::AssertionFailure() << "code " << code;
             }
             return ::testing::AssertionSuccess();
         }},
        {"a saved macro among others", "profiles/" + std::string(64, 'a') + ".json",
         [](const std::string& data) -> ::testing::AssertionResult {
             testing_support::TestSystem system;
             const std::string folder = data + "/profiles";
             timeline::Event wait{"wait"};
             wait.ms = 5;
             if (auto saved = profiles::saveWithSettings(system, folder, "kept", {wait}, {});
                 !saved) {
                 return ::testing::AssertionFailure() << saved.error().text();
             }
             auto names = profiles::list(system, folder);
             if (!names) return ::testing::AssertionFailure() << names.error().text();
             if (*names != std::vector<std::string>{"kept"}) {
                 return ::testing::AssertionFailure() << names->size() << " names";
             }
             return ::testing::AssertionSuccess();
         }},
    };
    for (const Kind kind : kKinds) {
        for (const auto& reader : readers) {
            TempFolder folder;
            const std::string data = folder / "d";
            const std::string at = data + "/" + reader.file;
            base::UniqueHandle<int, ::close, -1> keep;
            place(kind, at, keep);
            const FifoRescue rescue(at);
            EXPECT_TRUE(reader.read(data)) << reader.name << ", " << nameOf(kind);
            EXPECT_FALSE(rescue.rescued()) << reader.name << ", " << nameOf(kind);
        }
    }
}

// A save with a FIFO, or a link to a device, at its name or its ".bak" fails before it writes or
// moves anything; the folder case, which Windows shares, is in the storage tests.
TEST(DataFileKinds, ASaveLeavesANonFileAtEitherNameAndTheOtherFileAsTheyWere) {
    for (const Kind kind : {Kind::Fifo, Kind::DevZero}) {
        for (const bool atBackup : {false, true}) {
            TempFolder folder;
            const std::string path = folder / "workspace.json";
            const std::string blocked = atBackup ? path + ".bak" : path;
            const std::string other = atBackup ? path : path + ".bak";
            data_testing::writeText(other, "the other copy");
            base::UniqueHandle<int, ::close, -1> keep;
            place(kind, blocked, keep);
            struct stat before {};
            ASSERT_EQ(::lstat(blocked.c_str(), &before), 0);

            const FifoRescue rescue(blocked);
            auto saved = storage::save(path, {});
            ASSERT_FALSE(saved.ok()) << nameOf(kind) << " " << atBackup;
            EXPECT_EQ(saved.error().text(), blocked + ": not a regular file");
            struct stat after {};
            ASSERT_EQ(::lstat(blocked.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << nameOf(kind) << " " << atBackup;
            EXPECT_EQ(data_testing::readText(other), "the other copy") << atBackup;
            EXPECT_TRUE(data_testing::namesStartingWith(folder.str(), "macro-").empty());
            EXPECT_FALSE(rescue.rescued());
        }
    }
}

// A link is judged by what it leads to: one to a file is moved by a save as a link, one to a
// device or a folder is left alone like what it leads to, one that leads nowhere is no file.
TEST(DataFileKinds, HoldsNonFileTellsWhatASaveMustLeaveAlone) {
    TempFolder folder;
    data_testing::writeText(folder / "file", "x");
    std::filesystem::create_directories(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "file", folder / "link");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    std::filesystem::create_symlink("/dev/zero", folder / "device-link");
    std::filesystem::create_directory_symlink(folder / "folder", folder / "folder-link");
    struct Case {
        const char* name;
        bool nonFile;
    };
    const Case cases[] = {
        {"missing", false}, {"file", false},       {"link", false}, {"dangling", false},
        {"folder", true},   {"device-link", true}, {"fifo", true},  {"folder-link", true},
    };
    for (const auto& c : cases) {
        auto held = platform::files::holdsNonFile(folder / c.name);
        ASSERT_TRUE(held.ok()) << c.name;
        EXPECT_EQ(*held, c.nonFile) << c.name;
    }
    EXPECT_EQ(platform::files::holdsNonFile("/dev/null").value(), true);
}

}  // namespace

#endif
