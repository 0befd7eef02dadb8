// What every data file of the agent has in common: a file holds one JSON value and nothing but
// white space after it. Bytes after the value make the file damaged, so the load falls back to
// the ".bak" instead of taking a file that something else has written into.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "data_files_support.h"
#include "profiles/profiles.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

namespace {

timeline::Timeline oneWait(std::int64_t ms) {
    timeline::Event wait;
    wait.type = "wait";
    wait.ms = ms;
    return {wait};
}

// One kind of data file: how to save a version of it, where it lies, and which version a load
// gives back.
struct Kind {
    const char* name;
    std::function<base::Status(std::int64_t version)> save;
    std::function<std::string()> path;
    std::function<base::Result<std::int64_t>()> load;
};

TEST(DataFiles, BytesAfterTheValueMakeAFileDamagedAndTheBackupIsUsed) {
    data_testing::TempFolder folder;
    testing_support::TestSystem system;
    const std::string workspace = folder / "workspace.json";
    const std::string shortcut = folder / "shortcut-config.json";
    const std::string profilesDir = folder / "profiles";

    const Kind kinds[] = {
        {"workspace", [&](std::int64_t v) { return storage::save(workspace, oneWait(v)); },
         [&] { return workspace; },
         [&]() -> base::Result<std::int64_t> {
             auto loaded = storage::load(workspace);
             if (!loaded) return loaded.error();
             return loaded->at(0).ms;
         }},
        {"F7 settings",
         [&](std::int64_t v) {
             return shortcuts::save(shortcut, {"click", v, 1.0, 3, false});
         },
         [&] { return shortcut; },
         [&]() -> base::Result<std::int64_t> {
             auto loaded = shortcuts::load(shortcut);
             if (!loaded) return loaded.error();
             return loaded->repeat;
         }},
        {"named macro",
         [&](std::int64_t v) {
             return profiles::saveWithSettings(system, profilesDir, "daily", oneWait(v), {});
         },
         [&] { return profiles::filename(system, profilesDir, "daily").value(); },
         [&]() -> base::Result<std::int64_t> {
             auto loaded = profiles::loadWithSettings(system, profilesDir, "daily");
             if (!loaded) return loaded.error();
             return loaded->events.at(0).ms;
         }},
    };
    const auto append = [](const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    };

    for (const auto& kind : kinds) {
        // Version 1 becomes the ".bak" of version 2.
        ASSERT_TRUE(kind.save(1).ok()) << kind.name;
        ASSERT_TRUE(kind.save(2).ok()) << kind.name;

        // White space after the value is still the same file.
        append(kind.path(), "\n \t\r\n");
        auto loaded = kind.load();
        ASSERT_TRUE(loaded.ok()) << kind.name << ": " << loaded.error().text();
        EXPECT_EQ(*loaded, 2) << kind.name;

        // Anything else is damage: the previous version comes back.
        append(kind.path(), "xyz");
        loaded = kind.load();
        ASSERT_TRUE(loaded.ok()) << kind.name << ": " << loaded.error().text();
        EXPECT_EQ(*loaded, 1) << kind.name;

        // A second value glued on is damage too, even a valid one.
        ASSERT_TRUE(kind.save(3).ok()) << kind.name;  // now 3, with the damaged 2 as ".bak"
        append(kind.path(), R"({"version":3})");
        EXPECT_FALSE(kind.load().ok()) << kind.name << ": both copies are damaged";
    }
}

}  // namespace
