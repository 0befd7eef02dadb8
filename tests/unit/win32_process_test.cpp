// The real process calls: the system folder holds the system's own programs, and a program named
// without a full path is refused instead of being searched for in the executable's folder and
// the current folder. Windows only (run under Wine in CI).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <chrono>

#include "installpaths/paths.h"
#include "installpaths/system_program.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

TEST(Win32Processes, SystemProgramsComeFromTheSystemFolderAndBareNamesAreRefused) {
    auto platform = platform::makeNativePlatform();
    auto& system = *platform.system;

    const auto folder = system.systemFolder();
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_TRUE(installpaths::isAbsolute(*folder)) << *folder;
    const auto reg = installpaths::systemProgram(system, "reg.exe");
    ASSERT_TRUE(reg) << reg.error().text();
    const auto kind = platform::files::inspect(*reg);
    ASSERT_TRUE(kind && *kind) << *reg;
    EXPECT_EQ(**kind, platform::files::EntryKind::File) << *reg;

    // By its full path the system's reg.exe runs and answers (a key that is not there: 1).
    const auto ran = system.runProcess(*reg, {"query", "HKCU\\Software\\Quorvantile-no-such-key"},
                                       std::chrono::seconds(30));
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ(ran->exitCode, 1) << ran->output;

    struct Case {
        const char* program;
    };
    for (const Case& c : {Case{"reg.exe"}, Case{"reg"}, Case{".\\reg.exe"},
                          Case{"System32\\reg.exe"}, Case{"C:reg.exe"}}) {
        const auto run = system.runProcess(c.program, {"/?"}, std::chrono::seconds(5));
        ASSERT_FALSE(run) << c.program;
        EXPECT_EQ(run.error().text(), std::string("start ") + c.program + ": not a full path");
        const auto start = system.startProcess(c.program, {"/?"}, true, "");
        ASSERT_FALSE(start) << c.program;
        EXPECT_EQ(start.error().text(), std::string("start ") + c.program + ": not a full path");
    }
}

}  // namespace

#endif
