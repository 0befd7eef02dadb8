// Carrying the saved work to a new install folder, and the copy that never leaves half a file.
#include "install/migrate.h"

#include <gtest/gtest.h>

#include "install/new_file.h"
#include "install_fakes.h"

namespace {

using data_testing::exists;
using data_testing::namesStartingWith;
using data_testing::readText;
using data_testing::writeText;
using install_testing::TempFolder;
using testing_support::TestSystem;

TEST(InstallCopyFileIfMissing, CopiesOnlyWhereNothingIsAndOnlyWhatExists) {
    TempFolder folder;
    TestSystem system;
    writeText(folder / "source", "new");
    writeText(folder / "taken", "old");

    ASSERT_TRUE(install::copyFileIfMissing(system, folder / "source", folder / "copy"));
    EXPECT_EQ(readText(folder / "copy"), "new");
    ASSERT_TRUE(install::copyFileIfMissing(system, folder / "source", folder / "taken"));
    EXPECT_EQ(readText(folder / "taken"), "old");
    ASSERT_TRUE(install::copyFileIfMissing(system, folder / "missing", folder / "other"));
    EXPECT_FALSE(exists(folder / "other"));
    // Nothing but the files above: no temporary file stays.
    EXPECT_EQ(namesStartingWith(folder.str(), "").size(), 3u);
}

TEST(InstallNewFile, AWriteThatFailsHalfWayLeavesNothingBehind) {
    TempFolder folder;
    TestSystem system;
    auto placed = install::placeNewFile(system, folder / "target.json",
                                        platform::files::Permission::PrivateData,
                                        [](platform::files::File& file) -> base::Status {
                                            if (auto w = file.write("{\"half\":"); !w) return w;
                                            return base::Error("read source: I/O error");
                                        });
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().text(), "read source: I/O error");
    EXPECT_TRUE(namesStartingWith(folder.str(), "").empty());
}

TEST(InstallNewFile, AFileThatAppearedMeanwhileIsKept) {
    TempFolder folder;
    TestSystem system;
    const std::string target = folder / "target.json";
    auto placed = install::placeNewFile(system, target, platform::files::Permission::PrivateData,
                                        [&](platform::files::File& file) {
                                            // Someone else writes the name while we copy.
                                            writeText(target, "theirs");
                                            return file.write("ours");
                                        });
    ASSERT_TRUE(placed) << placed.error().text();
    EXPECT_EQ(*placed, install::Placed::AlreadyThere);
    EXPECT_EQ(readText(target), "theirs");
    EXPECT_EQ(namesStartingWith(folder.str(), "").size(), 1u);
}

TEST(InstallMigrateWorkspace, CopiesTheWorkspaceAndJsonProfilesEachOnlyIfMissing) {
    TempFolder from;
    TempFolder to;
    TestSystem system;
    writeText(from / "workspace.json", "from-workspace");
    writeText(from / "shortcut-config.json", "settings");
    writeText(from / "notes.txt", "notes");
    const std::string profiles = from / "profiles";
    writeText(installpaths::join(profiles, "a.json"), "a");
    writeText(installpaths::join(profiles, "b.json"), "from-b");
    writeText(installpaths::join(profiles, "x.JSON"), "upper");
    writeText(installpaths::join(profiles, "c.json.bak"), "backup");
    writeText(installpaths::join({profiles, "folder.json", "inner.json"}), "inner");
    writeText(installpaths::join(to / "profiles", "b.json"), "to-b");

    ASSERT_TRUE(install::migrateWorkspace(system, from.str(), to.str()));
    EXPECT_EQ(readText(to / "workspace.json"), "from-workspace");
    EXPECT_FALSE(exists(to / "shortcut-config.json"));
    EXPECT_FALSE(exists(to / "notes.txt"));
    const std::string target = to / "profiles";
    auto names = namesStartingWith(target, "");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(readText(installpaths::join(target, "a.json")), "a");
    EXPECT_EQ(readText(installpaths::join(target, "b.json")), "to-b");
    // Copied, never moved.
    EXPECT_EQ(readText(from / "workspace.json"), "from-workspace");
}

TEST(InstallMigrateWorkspace, TheSameFolderOrNoProfilesFolderIsNothingToDo) {
    TempFolder from;
    TempFolder to;
    TestSystem system;
    writeText(from / "workspace.json", "w");
    ASSERT_TRUE(install::migrateWorkspace(system, from.str(), from.str() + "/."));
    ASSERT_TRUE(install::migrateWorkspace(system, from.str(), to.str()));
    EXPECT_EQ(readText(to / "workspace.json"), "w");
    EXPECT_FALSE(exists(to / "profiles"));
}

}  // namespace
