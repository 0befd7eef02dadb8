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

#include <csignal>
#include <thread>
#endif

namespace {

// The process's exit code: 0, or 1 when the agent could not run at all.
int runRole(const std::vector<std::string>& args) {
    platform::Platform platform = platform::makeNativePlatform();
    app::AgentProcess process(platform);
    // Every role speaks the saved language from its first message on.
    if (auto language = overlay::readLanguage(*platform.system)) {
        process.agent().useLanguage(std::move(*language));
    }

    const std::string role = args.empty() ? "" : args.front();
    if (role == "--open") {
        // A browser that cannot be opened is not reported: there is nobody to tell.
        install::openEditor(*platform.system);
        return 0;
    }
    if (role == "--agent" || role == "--launch") {
#ifndef _WIN32
        // On Linux the agent is also stopped with SIGINT or SIGTERM; a thread of its own turns
        // them into the quit message the API sends.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
