#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_files_support.h"

namespace {

// Whatever sits at a data file's name, a reader takes no more than the limit into memory; a file
// beyond it fails unread, and one of exactly the limit still reads.
TEST(Files, AReadStopsAtTheDataFileLimit) {
    data_testing::TempFolder folder;
    struct Case {
        std::uint64_t size;
        bool reads;
    };
    const Case cases[] = {
        {platform::files::kDataFileLimit, true},
        {platform::files::kDataFileLimit + 1, false},
        {std::uint64_t{1} << 34, false},
    };
    for (const auto& c : cases) {
        const std::string path = folder / ("sized-" + std::to_string(c.size));
        data_testing::writeText(path, "");
        std::filesystem::resize_file(path, c.size);
        auto read = platform::files::readFile(path);
        auto present = platform::files::readIfPresent(path);
        if (c.reads) {
            ASSERT_TRUE(read.ok()) << read.error().text();
            EXPECT_EQ(read->size(), c.size);
            ASSERT_TRUE(present.ok()) << present.error().text();
            EXPECT_EQ((*present)->size(), c.size);
        } else {
            const std::string expected = "read " + path + ": larger than 64 MiB";
            ASSERT_FALSE(read.ok()) << c.size;
            EXPECT_EQ(read.error().text(), expected);
            ASSERT_FALSE(present.ok()) << c.size;
            EXPECT_EQ(present.error().text(), expected);
        }
        std::filesystem::remove(path);
    }
}

TEST(Files, SyncFolderMakesAFolderDurableAndFailsOnlyWhereThereIsNone) {
    data_testing::TempFolder folder;
    EXPECT_TRUE(platform::files::syncFolder(folder.str()).ok());
#ifndef _WIN32
    // Windows moves write through; there is nothing a folder could fail to flush.
    const auto missing = platform::files::syncFolder(folder / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().text().starts_with("sync " + (folder / "missing") + ": "));
#endif
}

// A path with a NUL in it would reach the system cut short and act on another file.
TEST(Files, APathHoldingANulIsRefusedAndTouchesNothing) {
    data_testing::TempFolder folder;
    const std::string cut = folder / "a";
    const std::string withNul = cut + std::string("\0b", 2);

    EXPECT_FALSE(platform::files::createNew(withNul, platform::files::Permission::PrivateData));
    EXPECT_FALSE(platform::files::createFolders(withNul));
    EXPECT_FALSE(data_testing::exists(cut));

    data_testing::writeText(cut, "kept");
    EXPECT_FALSE(platform::files::openRead(withNul));
    EXPECT_FALSE(platform::files::removeFile(withNul));
    EXPECT_FALSE(platform::files::renameFile(withNul, folder / "moved"));
    EXPECT_FALSE(platform::files::renameFile(cut, withNul));
    EXPECT_EQ(data_testing::readText(cut), "kept");
}

// The callers that act on a failure (a name already taken, a file that is not there) tell it by
// its kind, on both systems alike; the text stays the system's own.
TEST(Files, FailuresCarryTheKindCallersActOn) {
    data_testing::TempFolder folder;
    const std::string file = folder / "file";
    const std::string other = folder / "other";
    data_testing::writeText(file, "kept");
    data_testing::writeText(other, "theirs");
    const auto kindOf = [](const base::Status& status) { return status.error().kind(); };
    const auto failureOf = [](auto result) -> base::Status {
        if (result) return {};
        return result.error();
    };
    struct Case {
        const char* name;
        base::Status status;
        base::ErrorKind kind;
    };
    const Case cases[] = {
        {"open a missing file", failureOf(platform::files::openRead(folder / "missing")),
         base::ErrorKind::NotFound},
        {"open in a missing folder",
         failureOf(platform::files::openRead(installpaths::join(folder / "missing", "file"))),
         base::ErrorKind::NotFound},
        {"create over a file",
         failureOf(platform::files::createNew(file, platform::files::Permission::PrivateData)),
         base::ErrorKind::Exists},
        {"create in a missing folder",
         failureOf(platform::files::createNew(installpaths::join(folder / "missing", "file"),
                                              platform::files::Permission::PrivateData)),
         base::ErrorKind::NotFound},
        {"move onto a file", platform::files::renameNew(file, other), base::ErrorKind::Exists},
        {"move a missing file", platform::files::renameNew(folder / "missing", folder / "new"),
         base::ErrorKind::NotFound},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.status.ok()) << c.name;
        EXPECT_EQ(kindOf(c.status), c.kind) << c.name << ": " << c.status.error().text();
        EXPECT_FALSE(c.status.error().text().empty()) << c.name;
    }
    EXPECT_EQ(data_testing::readText(file), "kept");
    EXPECT_EQ(data_testing::readText(other), "theirs");
}

}  // namespace
