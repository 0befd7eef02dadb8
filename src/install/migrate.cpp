#include "install/migrate.h"

#include <algorithm>
#include <array>

#include "install/new_file.h"
#include "platform/files.h"

namespace install {

namespace {

constexpr std::string_view kWorkspaceFile = "workspace.json";
constexpr std::string_view kWorkspaceScreenFile = "workspace.screen.json";
constexpr std::string_view kProfilesFolder = "profiles";
constexpr std::string_view kJsonExtension = ".json";

// The extension from the last "." of the name, letter case kept.
std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

base::Status copyFileIfMissing(platform::System& system, const std::string& source,
                               const std::string& target) {
    auto existing = platform::files::inspect(target);
    if (existing && *existing) return {};
    auto in = platform::files::openRead(source);
    if (!in) {
        if (in.error().is(base::ErrorKind::NotFound)) return {};
        return in.error();
    }
    auto placed =
        placeNewFile(system, target, platform::files::Permission::PrivateData,
                     [&](platform::files::File& out) -> base::Status {
                         std::array<char, 1 << 16> buffer{};
                         for (;;) {
                             auto n = in->read(buffer);
                             if (!n) return n.error();
                             if (*n == 0) return {};
                             if (auto w = out.write(std::string_view(buffer.data(), *n)); !w) {
                                 return w;
                             }
                         }
                     });
    if (!placed) return placed.error();
    return {};
}

base::Status migrateWorkspace(platform::System& system, std::string_view from, std::string_view to,
                              installpaths::PathStyle style) {
    const std::string source = installpaths::clean(from, style);
    const std::string target = installpaths::clean(to, style);
    if (installpaths::lowerAscii(source) == installpaths::lowerAscii(target)) return {};

    // The working macro with the screen it was made on beside it. The named macros' screens
    // lie beside them as "*.screen.json" and come along with the rest of the folder.
    for (const std::string_view file : {kWorkspaceFile, kWorkspaceScreenFile}) {
        if (auto copied = copyFileIfMissing(system, installpaths::join(source, file, style),
                                            installpaths::join(target, file, style));
            !copied) {
            return copied;
        }
    }

    const std::string sourceProfiles = installpaths::join(source, kProfilesFolder, style);
    auto entries = platform::files::listFolder(sourceProfiles);
    if (!entries) return entries.error();
    if (!*entries) return {};
    const std::string targetProfiles = installpaths::join(target, kProfilesFolder, style);
    if (auto made = platform::files::createFolders(targetProfiles); !made) return made;

    auto list = std::move(**entries);
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : list) {
        if (entry.kind == platform::files::EntryKind::Folder) continue;
        if (extension(entry.name) != kJsonExtension) continue;
        if (auto copied =
                copyFileIfMissing(system, installpaths::join(sourceProfiles, entry.name, style),
                                  installpaths::join(targetProfiles, entry.name, style));
            !copied) {
            return copied;
        }
    }
    return {};
}

}  // namespace install
