// The lexical path rules behind every install decision, in their Windows form (drive letters,
// UNC shares, both slashes) and their Linux form. A path that passes as an installed agent must
// stay one when cleaned, cleaning must be stable, and the pieces of a path must put it back
// together.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "installpaths/installpaths.h"
#include "installpaths/paths.h"

using fuzzsupport::check;
using installpaths::PathStyle;

namespace {

bool hasLowerHexName(std::string_view name) {
    constexpr std::string_view kPrefix = "quorvantileagent-";
    if (name == "quorvantileagent.exe") return true;
    if (name.size() != kPrefix.size() + 16 + 4 || !name.starts_with(kPrefix) ||
        !name.ends_with(".exe")) {
        return false;
    }
    for (const char c : name.substr(kPrefix.size(), 16)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void checkStyle(std::string_view path, PathStyle style) {
    const std::string clean = installpaths::clean(path, style);
    check(!clean.empty(), "a cleaned path is never empty", path);
    check(installpaths::clean(clean, style) == clean, "cleaning is stable", clean);
    check(installpaths::isAbsolute(clean, style) == installpaths::isAbsolute(path, style),
          "cleaning keeps a path absolute or relative", path);
    check(installpaths::volumeName(clean, style).size() ==
              installpaths::volumeName(path, style).size(),
          "cleaning keeps the volume", path);

    const std::string folder = installpaths::folderOf(clean, style);
    const std::string last = installpaths::lastElement(clean, style);
    check(installpaths::clean(folder, style) == folder, "a path's folder is clean", folder);
    check(last.find(installpaths::separator(style)) == std::string::npos ||
              last == std::string(1, installpaths::separator(style)),
          "a last element holds no separator", last);

    const bool valid = installpaths::validInstalledExe(path, style);
    if (valid) {
        check(installpaths::isAbsolute(path, style), "an installed agent has an absolute path",
              path);
        check(installpaths::validInstalledExe(clean, style),
              "an installed agent's cleaned path is one too", clean);
        check(
            installpaths::equalFoldUnicode(installpaths::lastElement(folder, style), "Quorvantile"),
            "an installed agent lies in a Quorvantile folder", path);
        check(hasLowerHexName(installpaths::lowerAscii(last)),
              "an installed agent has one of the two names", last);
        // The new executable that an install makes beside it is valid too.
        const std::string sibling =
            installpaths::join(folder, "QuorvantileAgent-0123456789abcdef.exe", style);
        check(installpaths::validInstalledExe(sibling, style),
              "a fresh name in an install folder is valid", sibling);
    }
    (void)installpaths::looksSynced(path, style);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    checkStyle(path, PathStyle::Windows);
    checkStyle(path, PathStyle::Posix);
    return 0;
}
