#pragma once

// The remover: finds the installation, makes sure the folder it is about to delete really is an
// agent install folder, asks, stops a running agent, removes the autostart value and the URL
// scheme, deletes the install folder and finally the uninstall entry and the install-location
// value. It reports only through its message boxes.

#include <chrono>
#include <string>

#include "installpaths/paths.h"
#include "platform/platform.h"

namespace remover {

// Where the agent answers, and how long the remover waits for it.
struct Settings {
    std::string agentBase = "http://127.0.0.1:8765";
    std::chrono::milliseconds requestTimeout{1300};
    int quitPolls = 35;
    std::chrono::milliseconds quitPollInterval{150};
    // The "reg.exe" runs are waited for, but a hung one must not hold the remover forever.
    std::chrono::milliseconds regTimeout{30000};
};

// The install-location value as it is stored, without any test; an empty text on any failure.
std::string readPath(platform::Registry& registry);

// Asks a running agent to quit and waits a while for it to stop listening. Every failure just
// ends the attempt.
void stopAgent(const Settings& settings);

// The whole program. Needs the platform's system, registry and dialogs.
void run(platform::Platform& platform, const Settings& settings = {},
         installpaths::PathStyle style = installpaths::kNativeStyle);

}  // namespace remover
