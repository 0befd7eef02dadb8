#include "storage/data_files.h"

#include <mutex>

#include "agent/agent.h"
#include "installpaths/app_path.h"
#include "installpaths/paths.h"
#include "shortcuts/settings.h"
#include "storage/storage.h"

namespace storage {

namespace {

constexpr std::string_view kAutoSaveFailed = "매크로 자동 저장 실패";
constexpr std::string_view kShortcutLoadFailed = "단축키 실행 설정을 불러오지 못했어요";

}  // namespace

std::string dataLocation(agent::Agent& agent) {
    // exePath is written once before the HTTP server starts and only read afterwards.
    const std::string& exe = agent.state.exePath;
    if (!exe.empty()) return installpaths::folderOf(exe);
    return installpaths::folderOf(installpaths::appPath(agent.platform()));
}

std::string workspaceFile(agent::Agent& agent) {
    return installpaths::join(dataLocation(agent), "workspace.json");
}

std::string profilesDir(agent::Agent& agent) {
    return installpaths::join(dataLocation(agent), "profiles");
}

std::string shortcutConfigFile(agent::Agent& agent) {
    return installpaths::join(dataLocation(agent), "shortcut-config.json");
}

void persistActive(agent::Agent& agent) {
    // Held for the whole save so that two saves never interleave their renames; stateLock
    // nests inside it only for the copy.
    std::lock_guard saving(agent.workspaceSaveLock);
    timeline::Timeline copy;
    {
        std::lock_guard guard(agent.state.stateLock);
        copy = agent.state.events;
    }
    if (auto saved = Save(workspaceFile(agent), copy); !saved) {
        agent.markErr(base::wrap(kAutoSaveFailed, saved.error()));
    }
}

void installWorkspacePersister(agent::Agent& agent) {
    agent.setWorkspacePersister([&agent] { persistActive(agent); });
}

void loadWorkspaceAtStart(agent::Agent& agent) {
    auto loaded = Load(workspaceFile(agent));
    if (!loaded) {
        agent.markErr(loaded.error());
        return;
    }
    std::lock_guard guard(agent.state.stateLock);
    agent.state.events = std::move(*loaded);
}

void loadStartShortcutAtStart(agent::Agent& agent) {
    auto loaded = shortcuts::Load(shortcutConfigFile(agent));
    if (!loaded) {
        agent.markErr(base::wrap(kShortcutLoadFailed, loaded.error()));
        return;
    }
    std::lock_guard guard(agent.state.stateLock);
    agent.state.startShortcut = *loaded;
}

}  // namespace storage
