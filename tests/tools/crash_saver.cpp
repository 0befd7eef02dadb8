// Helper of the crash-consistency test: saves one kind of data file again and again, a new
// version every time, the way the agent saves it.
//
//   qv_crash_saver workspace|shortcut|profile FOLDER FIRST            until it is killed
//   qv_crash_saver workspace|shortcut|profile FOLDER FIRST pause N    stops inside the N-th save
//                                                                      that moves a file to ".bak"
//   qv_crash_saver workspace|shortcut|profile FOLDER FIRST count N    N saves, then exit code 0
//
// It writes "r" to standard output just before the first save, so the test can time a kill from
// there, and with `pause` writes "p" once the previous version has gone to ".bak" and the new one
// is not in place yet, then waits there to be killed: the one moment of a save that a kill timed
// from outside only hits by luck.
//
// Exit codes: 0 after `count` saves, 1 when a save failed, 2 for wrong arguments, 3 when nobody
// killed it during a pause.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "crash_versions.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "storage/backup_file.h"

namespace {

constexpr int kSaveFailed = 1;
constexpr int kUsage = 2;
constexpr int kPausedTooLong = 3;
// Long beyond any test's wait for the pause mark, so the test always kills first.
constexpr auto kLongestPause = std::chrono::seconds(120);

// The move to ".bak" that the observer stops at (1 for the first); 0 for none. The observer is
// a plain function, so it finds its count here.
int pauseAtMove = 0;
int movesToBackup = 0;

void mark(char byte) {
    std::fputc(byte, stdout);
    std::fflush(stdout);
}

void pauseBetweenRenames(const std::string& from, const std::string& to) {
    if (to != from + std::string(storage::kBackupSuffix)) return;
    if (++movesToBackup != pauseAtMove) return;
    mark('p');
    std::this_thread::sleep_for(kLongestPause);
    // Going on would finish the save the test means to interrupt.
    std::_Exit(kPausedTooLong);
}

int usage() {
    std::fprintf(stderr,
                 "usage: qv_crash_saver workspace|shortcut|profile FOLDER FIRST "
                 "[pause N | count N]\n");
    return kUsage;
}

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4 && arguments.size() != 6) return usage();
    const auto kind = crash_versions::kindNamed(arguments[1]);
    if (!kind) return usage();
    const std::string& folder = arguments[2];
    std::int64_t k = std::strtoll(arguments[3].c_str(), nullptr, 10);
    long long saves = -1;  // without `count`: until killed
    if (arguments.size() == 6) {
        const long long n = std::strtoll(arguments[5].c_str(), nullptr, 10);
        if (n <= 0) return usage();
        if (arguments[4] == "pause") {
            pauseAtMove = static_cast<int>(n);
            platform::files::setRenameObserver(pauseBetweenRenames);
        } else if (arguments[4] == "count") {
            saves = n;
        } else {
            return usage();
        }
    }
    // The real digest of this build, which names a named macro's file.
    const auto system = platform::makeNativePlatform().system;

    mark('r');
    for (long long done = 0; saves < 0 || done < saves; ++done, ++k) {
        if (auto saved = crash_versions::save(*kind, *system, folder, k); !saved) {
            std::fprintf(stderr, "save %lld failed: %s\n", static_cast<long long>(k),
                         saved.error().text().c_str());
            return kSaveFailed;
        }
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
// The wide entry point, so that a folder outside the ANSI code page arrives intact.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(base::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return run(arguments);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
