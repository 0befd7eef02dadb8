// Entry point of QuorvantileAgent: the role comes from the first argument.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/agent_process.h"
#include "install/install.h"
#include "overlay/native_text.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include "platform/x11/x11_dialogs.h"

#include <csignal>
#include <thread>
#endif

namespace {

#ifndef _WIN32
// The roles, for --help and for a first argument that names none. Windows has no console to
// print to; there the command line stays as it was.
constexpr const char* kUsage =
    "usage: QuorvantileAgent [--agent | --launch [URL] | --open | --help]\n"
    "  --agent     run the agent: the editor and API on http://127.0.0.1:8765, recording,\n"
    "              playback, the overlay and the F7/F8 hotkeys, until it is told to quit\n"
    "              (SIGINT, SIGTERM or the editor)\n"
    "  --launch    the same as --agent; the URL that started it is ignored\n"
    "  --open      open the editor in the browser and end\n"
    "  --help      print this text and end\n"
    "  (none)      install or update the agent for this user and start it\n"
    "On Linux the agent acts on the X11 desktop named by DISPLAY; with QV_DESKTOP=sim, without\n"
    "a display or under Wayland without X it acts on a simulated desktop. It says which at "
    "start.\n"
    "A DISPLAY that cannot be used (no server, no XTEST or XInput 2.1) stops the start with\n"
    "exit code 1 unless QV_DESKTOP=sim is set.\n";
#endif

// The process's exit code: 0, 1 when the agent could not run at all, 2 for an unknown argument.
int runRole(const std::vector<std::string>& args) {
    const std::string role = args.empty() ? "" : args.front();
#ifndef _WIN32
    if (role == "--help" || role == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!role.empty() && role != "--agent" && role != "--launch" && role != "--open") {
        std::fprintf(stderr, "QuorvantileAgent: unknown argument %s\n%s", role.c_str(), kUsage);
        return 2;
    }
#endif
    const bool agentRole = role == "--agent" || role == "--launch";
#ifndef _WIN32
    // The agent's SIGINT and SIGTERM are taken by a thread of its own (below); they are blocked
    // before the desktop starts threads of its own, which inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (agentRole) pthread_sigmask(SIG_BLOCK, &signals, nullptr);
#endif
    // Only the agent acts on the desktop; the other roles keep the native platform.
    platform::Desktop desktop = agentRole
                                    ? platform::chooseDesktop()
                                    : platform::Desktop{platform::makeNativePlatform(), "", ""};
    platform::Platform& platform = desktop.platform;
#ifndef _WIN32
    // The installer asks on the X display when the agent would act on it.
    if (role.empty()) (void)platform::x11::useX11Boxes(platform);
#endif
    if (agentRole && desktop.refused) {
        std::fprintf(stderr,
                     "QuorvantileAgent: %s; the agent does not start (QV_DESKTOP=sim runs it on "
                     "the simulated desktop)\n",
                     desktop.reason.c_str());
        return 1;
    }
    if (agentRole) {
        std::fprintf(stderr, "QuorvantileAgent: desktop: %s (%s)\n", desktop.name.c_str(),
                     desktop.reason.c_str());
    }
    app::AgentProcess process(platform);
    process.agent().setDesktop(desktop.name, desktop.reason);
    // Every role speaks the saved language from its first message on.
    if (auto language = overlay::readLanguage(*platform.system)) {
        process.agent().useLanguage(std::move(*language));
    }

    if (role == "--open") {
        // A browser that cannot be opened is not reported: there is nobody to tell.
        install::openEditor(*platform.system);
        return 0;
    }
    if (agentRole) {
#ifndef _WIN32
        // On Linux the agent is also stopped with SIGINT or SIGTERM; a thread of its own turns
        // them into the quit message the API sends.
        std::thread([&process, signals] {
            int received = 0;
            sigwait(&signals, &received);
            // A signal that comes before the UI thread has its queue waits for it.
            while (!process.requestQuit()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }).detach();
#endif
        if (auto ran = process.run(); !ran) {
            // The agent role shows no box; a fatal start failure ends the process with code 1.
            std::fprintf(stderr, "QuorvantileAgent: %s\n", ran.error().text().c_str());
            return 1;
        }
        return 0;
    }
    // Anything else installs or updates; a declined install ends without a box.
    if (auto installed = install::install(platform, install::shippedSettings()); !installed) {
        platform.system->messageBox(install::kInstallErrorCaption, installed.error().text());
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i) {
        const std::wstring w = __wargv[i];
        const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()),
                                          nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr,
                            nullptr);
        args.push_back(std::move(s));
    }
    return runRole(args);
}
#else
int main(int argc, char** argv) { return runRole(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
