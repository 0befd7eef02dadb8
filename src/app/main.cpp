// Entry point of QuorvantileAgent: picks the role from the first argument.
#include <string>
#include <vector>

#include "agent/runner.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#endif

namespace {

int runRole(const std::vector<std::string>& args) {
    const std::string role = args.empty() ? "" : args.front();
    if (role != "--agent" && role != "--launch") return 2;

    platform::Platform platform = platform::makeNativePlatform();
    agent::AgentProcess process(platform);
#ifndef _WIN32
    // On Linux the agent is stopped with SIGINT or SIGTERM; a thread of its own turns them into
    // the same quit message the API sends.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([&process, signals] {
        int received = 0;
        sigwait(&signals, &received);
        process.requestQuit();
    }).detach();
#endif
    return process.run();
}

}  // namespace

#ifdef _WIN32
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i) {
        const std::wstring w = __wargv[i];
        const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr,
                                          0, nullptr, nullptr);
        std::string s(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr,
                            nullptr);
        args.push_back(std::move(s));
    }
    return runRole(args);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || (args.front() != "--agent" && args.front() != "--launch")) {
        std::fprintf(stderr,
                     "usage: QuorvantileAgent --agent\n"
                     "Runs the agent on a simulated desktop; the editor is at "
                     "http://127.0.0.1:8765\n");
        return 2;
    }
    return runRole(args);
}
#endif
