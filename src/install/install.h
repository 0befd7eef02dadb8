#pragma once

// The installer role: asks, settles the install folder, hands over from a running older agent,
// copies itself there under a fresh name, carries the saved work over, starts the copy as the
// agent, waits for it to answer with this build's version, registers it and opens the editor.
// Install and update are one flow: an update installs into the current install's folder.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "install/handover.h"
#include "installpaths/paths.h"
#include "platform/platform.h"

// The build-time choice of a folder picker: only "yes" turns it on. Shipped as "no".
#ifndef QV_INSTALL_FOLDER_PROMPT
#define QV_INSTALL_FOLDER_PROMPT "no"
#endif

namespace install {

inline constexpr std::string_view kInstallFolderPrompt = QV_INSTALL_FOLDER_PROMPT;

inline constexpr std::string_view kInstallErrorCaption = "Quor Vantile 설치 오류";

struct InstallSettings {
    bool folderPrompt = kInstallFolderPrompt == "yes";
    // The remover the registration writes out; nothing when the build carries none.
    std::optional<std::string_view> remover;
    HandoverSettings handover;
    // Where the new agent must answer (the same place the handover looks).
    AgentAddress agent;
    int startAttempts = 3;
    int pollsPerStart = 18;
    std::chrono::milliseconds pollInterval{150};
    std::chrono::milliseconds pollTimeout{300};
};

// The settings of the shipped program: the fixed address, the time-outs above and the remover
// of the embedded tree.
InstallSettings shippedSettings();

struct PickedFolder {
    std::string folder;
    bool chosen = false;
};

// The folder picker; a folder not named Quorvantile gets one made inside it.
[[nodiscard]] base::Result<PickedFolder> pickInstallDir(
    platform::Dialogs& dialogs, installpaths::PathStyle style = installpaths::kNativeStyle);

// Opens the editor's address in the default browser through the system's rundll32.exe, run in
// the system folder. Nothing is reported: a browser that cannot be opened is no failure.
void openEditor(platform::System& system,
                installpaths::PathStyle style = installpaths::kNativeStyle);

// The whole flow. No error when it is done or the user declined; the caller shows an error in
// the install error box.
[[nodiscard]] base::Status install(platform::Platform& platform, const InstallSettings& settings,
                                   installpaths::PathStyle style = installpaths::kNativeStyle);

}  // namespace install
