#pragma once

// The numbered versions that the crash test's saver writes, one after another. Each version
// can be told from its content alone, so that after a kill the test knows which version it
// found and can check that every byte of it is there. The saver and the test save and load
// each kind of data file through the same functions below, the product's own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "installpaths/paths.h"
#include "platform/platform.h"
#include "profiles/profiles.h"
#include "storage/screen_file.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"
#include "timeline/timeline.h"

namespace crash_versions {

inline constexpr std::string_view kProfileName = "크래시 시험 macro";

// Between 1 and 2,000 actions, so that saves take noticeably different times.
inline timeline::Timeline workspace(std::int64_t k) {
    const auto count = static_cast<std::size_t>(1 + (k * 7919) % 2000);
    timeline::Timeline events(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = events[i];
        e.type = i % 2 == 0 ? "wait" : "text";
        e.ms = static_cast<std::int64_t>(i);
        e.text = i % 2 == 0 ? "" : "v" + std::to_string(k);
        e.delayMs = k;  // the version number
    }
    return events;
}

inline std::optional<std::int64_t> workspaceNumber(const timeline::Timeline& events) {
    if (events.empty()) return std::nullopt;
    return events.front().delayMs;
}

inline timeline::Timeline profileEvents(std::int64_t k) {
    timeline::Timeline events = workspace(k);
    events.resize(std::min(events.size(), 1 + static_cast<std::size_t>(k % 300)));
    return events;
}

inline profiles::Settings profileSettings(std::int64_t k) {
    return {{"clickRepeat", static_cast<double>(1 + k % 10000)},
            {"profileMode", static_cast<double>(k % 2)}};
}

// Never equal to the defaults (always continuous), so a fall-back to them is caught.
inline shortcuts::Config shortcut(std::int64_t k) {
    return shortcuts::Config{k % 2 == 0 ? "click" : "record", 1 + (k / 1600) % 10000,
                             static_cast<double>(1 + k % 100) / 10.0, (k / 100) % 16, true};
}

inline std::int64_t shortcutNumber(const shortcuts::Config& c) {
    const auto speedStep = static_cast<std::int64_t>(std::lround(c.speed * 10)) - 1;
    return ((c.repeat - 1) * 16 + c.countdown) * 100 + speedStep;
}

// The screen a macro was made on, its number in the screen's size: width and height run
// through 1..200000 each.
inline storage::MadeOnScreen screen(std::int64_t k) {
    const auto width = static_cast<std::int32_t>(1 + k % 200000);
    const auto height = static_cast<std::int32_t>(1 + (k / 200000) % 200000);
    return storage::MadeOnScreen{{0, 0, width, height},
                                 {{0, 0, width, height}, {-1280, 0, 1280, 1024}}};
}

inline std::int64_t screenNumber(const storage::MadeOnScreen& madeOn) {
    return (madeOn.screen.width - 1) + std::int64_t{200000} * (madeOn.screen.height - 1);
}

// The data files a kill may interrupt: the working macro, the F7 settings, a named macro and
// the side file of the screen the working macro was made on.
enum class FileKind { Workspace, Shortcut, Profile, Screen };

// The saver's word for each kind.
inline std::string_view name(FileKind kind) {
    switch (kind) {
        case FileKind::Workspace: return "workspace";
        case FileKind::Shortcut: return "shortcut";
        case FileKind::Profile: return "profile";
        case FileKind::Screen: return "screen";
    }
    return "";
}

inline std::optional<FileKind> kindNamed(std::string_view word) {
    for (const FileKind kind :
         {FileKind::Workspace, FileKind::Shortcut, FileKind::Profile, FileKind::Screen}) {
        if (name(kind) == word) return kind;
    }
    return std::nullopt;
}

inline std::string workspaceFile(const std::string& folder) {
    return installpaths::join(folder, "workspace.json");
}
inline std::string shortcutFile(const std::string& folder) {
    return installpaths::join(folder, "shortcut-config.json");
}
inline std::string profilesFolder(const std::string& folder) {
    return installpaths::join(folder, "profiles");
}

// The file of `kind` under the test's folder; its ".bak" and the temporary files of its saves
// sit beside it.
inline base::Result<std::string> mainFile(FileKind kind, platform::System& system,
                                          const std::string& folder) {
    switch (kind) {
        case FileKind::Workspace: return workspaceFile(folder);
        case FileKind::Shortcut: return shortcutFile(folder);
        case FileKind::Profile:
            return profiles::filename(system, profilesFolder(folder), kProfileName);
        case FileKind::Screen: return storage::screenFileFor(workspaceFile(folder));
    }
    return base::Error("unknown file kind");
}

// Saves version `k` of `kind` the way the agent does.
inline base::Status save(FileKind kind, platform::System& system, const std::string& folder,
                         std::int64_t k) {
    switch (kind) {
        case FileKind::Workspace: return storage::save(workspaceFile(folder), workspace(k));
        case FileKind::Shortcut: return shortcuts::save(shortcutFile(folder), shortcut(k));
        case FileKind::Profile:
            return profiles::saveWithSettings(system, profilesFolder(folder), kProfileName,
                                              profileEvents(k), profileSettings(k));
        case FileKind::Screen:
            return storage::saveScreenFile(storage::screenFileFor(workspaceFile(folder)),
                                           screen(k));
    }
    return base::Error("unknown file kind");
}

// Loads `kind` the way the agent does; the number of the version found when it is one complete
// saved version, else what is wrong with it (a load error, an empty macro, the defaults, a
// version with parts of another).
inline base::Result<std::int64_t> loadedVersion(FileKind kind, platform::System& system,
                                                const std::string& folder) {
    switch (kind) {
        case FileKind::Workspace: {
            auto loaded = storage::load(workspaceFile(folder));
            if (!loaded) return base::wrap("Load failed", loaded.error());
            const auto k = workspaceNumber(*loaded);
            if (!k) return base::Error("Load gave an empty macro");
            if (*loaded != workspace(*k)) {
                return base::Error("version " + std::to_string(*k) + " is not complete");
            }
            return *k;
        }
        case FileKind::Shortcut: {
            auto loaded = shortcuts::load(shortcutFile(folder));
            if (!loaded) return base::wrap("Load failed", loaded.error());
            const auto k = shortcutNumber(*loaded);
            if (*loaded != shortcut(k)) {
                return base::Error("the loaded settings are not a saved version (defaults?)");
            }
            return k;
        }
        case FileKind::Profile: {
            auto loaded = profiles::loadWithSettings(system, profilesFolder(folder), kProfileName);
            if (!loaded) return base::wrap("LoadWithSettings failed", loaded.error());
            const auto k = workspaceNumber(loaded->events);
            if (!k || loaded->events != profileEvents(*k) ||
                loaded->settings != profileSettings(*k)) {
                return base::Error("the loaded macro is not one complete saved version");
            }
            return *k;
        }
        case FileKind::Screen: {
            auto loaded = storage::loadScreenFile(storage::screenFileFor(workspaceFile(folder)));
            if (!loaded) return base::wrap("Load failed", loaded.error());
            if (!*loaded) return base::Error("Load found no screen");
            const auto k = screenNumber(**loaded);
            if (**loaded != screen(k)) {
                return base::Error("version " + std::to_string(k) + " is not complete");
            }
            return k;
        }
    }
    return base::Error("unknown file kind");
}

}  // namespace crash_versions
