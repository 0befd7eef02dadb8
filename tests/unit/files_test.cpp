#include "platform/files.h"

#include <gtest/gtest.h>

#include "data_files_support.h"

namespace {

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
