#include "platform/files.h"

#include <gtest/gtest.h>

#include "data_files_support.h"

namespace {

// A path with a NUL in it would reach the system cut short and act on another file.
TEST(Files, APathHoldingANulIsRefusedAndTouchesNothing) {
    data_testing::TempFolder folder;
    const std::string cut = folder / "a";
    const std::string withNul = cut + std::string("\0b", 2);

    EXPECT_FALSE(
        platform::files::createNew(withNul, platform::files::Permission::PrivateData, nullptr));
    EXPECT_FALSE(platform::files::createFolders(withNul));
    EXPECT_FALSE(data_testing::exists(cut));

    data_testing::writeText(cut, "kept");
    EXPECT_FALSE(platform::files::openRead(withNul, nullptr));
    EXPECT_FALSE(platform::files::removeFile(withNul));
    EXPECT_FALSE(platform::files::renameFile(withNul, folder / "moved"));
    EXPECT_FALSE(platform::files::renameFile(cut, withNul));
    EXPECT_EQ(data_testing::readText(cut), "kept");
}

}  // namespace
