#pragma once

// Fakes for the tests of the installer and the remover: a System whose process starts a test
// can answer, the registry held in memory (memory_registry.h), and a fake agent
// that answers /api/boot and /api/quit on a loopback port of its own.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agentversion/versions.h"
#include "data_files_support.h"
#include "http/server.h"
#include "installpaths/paths.h"
#include "memory_registry.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/sim/sim_dialogs.h"

namespace install_testing {

using data_testing::TempFolder;

// The tests' one in-memory registry (memory_registry.h).
using testing_support::MemoryRegistry;

// A platform made of the fakes above and the scripted boxes of the simulated desktop.
struct InstallPlatform {
    InstallPlatform() {
        auto s = std::make_unique<testing_support::TestSystem>();
        auto r = std::make_unique<MemoryRegistry>();
        auto d = std::make_unique<platform::sim::SimDialogs>();
        system = s.get();
        registry = r.get();
        dialogs = d.get();
        platform.system = std::move(s);
        platform.registry = std::move(r);
        platform.dialogs = std::move(d);
    }
    platform::Platform platform;
    testing_support::TestSystem* system;
    MemoryRegistry* registry;
    platform::sim::SimDialogs* dialogs;
};

// A loopback port held for a test: bound, never listening, so a connection to it is refused
// and no other program (another test process) can take it until it is released.
class PortReservation {
public:
    PortReservation();
    ~PortReservation();
    PortReservation(const PortReservation&) = delete;
    PortReservation& operator=(const PortReservation&) = delete;

    unsigned short port() const { return port_; }
    // Frees the port for a fake agent of the test to listen on.
    void release();

private:
    struct Socket;
    std::unique_ptr<Socket> socket_;
    unsigned short port_ = 0;
};

// A program on a loopback port that answers like an agent, or like something else. Every
// request it saw is kept.
class FakeAgent {
public:
    struct Behaviour {
        int bootStatus = 200;
        std::string bootBody;  // empty: a real agent's reply with `version` and a 64-byte token
        std::string version = std::string(agentversion::kAgentVersion);
        int quitStatus = 200;
        bool quitStops = true;               // stops listening once it has answered quit
        std::chrono::milliseconds delay{0};  // before every answer
        std::string redirectTo;              // when set, every request is answered 302 to it
    };

    static constexpr std::string_view kToken =
        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

    explicit FakeAgent(Behaviour behaviour, unsigned short port = 0) : behaviour_(behaviour) {
        http::ServerOptions options;
        options.port = port;
        server_ = std::make_unique<http::Server>(
            options, [this](const http::Request& q, http::Response& r) { answer(q, r); },
            [](const http::Request&) { return true; });
        if (!server_->listen()) throw std::runtime_error("fake agent: cannot listen");
        port_ = server_->port();
        serving_ = std::thread([this] { server_->serve(); });
    }
    ~FakeAgent() {
        stop();
        {
            std::lock_guard guard(stopperLock_);
            if (stopper_.joinable()) stopper_.join();
        }
        // The server's workers may still be inside a delayed answer: they are joined here,
        // before the requests they append to go away with the members declared after server_.
        server_.reset();
    }
    FakeAgent(const FakeAgent&) = delete;
    FakeAgent& operator=(const FakeAgent&) = delete;

    unsigned short port() const { return port_; }
    void stop() {
        std::lock_guard guard(stopLock_);
        if (!serving_.joinable()) return;
        server_->shutdown(std::chrono::milliseconds(0));
        serving_.join();
    }

    std::vector<http::Request> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }
    std::size_t count(std::string_view path) const {
        std::lock_guard guard(lock_);
        return std::count_if(requests_.begin(), requests_.end(),
                             [&](const http::Request& q) { return q.path == path; });
    }

private:
    void answer(const http::Request& q, http::Response& r) {
        {
            std::lock_guard guard(lock_);
            requests_.push_back(q);
        }
        if (behaviour_.delay.count() > 0) std::this_thread::sleep_for(behaviour_.delay);
        if (!behaviour_.redirectTo.empty()) {
            r.status = 302;
            r.headers.set("Location", behaviour_.redirectTo + q.path);
            return;
        }
        if (q.path == "/api/boot") {
            r.status = behaviour_.bootStatus;
            r.body = !behaviour_.bootBody.empty()
                         ? behaviour_.bootBody
                         : R"({"token":")" + std::string(kToken) + R"(","version":")" +
                               behaviour_.version + "\"}\n";
            return;
        }
        if (q.path == "/api/quit") {
            r.status = behaviour_.quitStatus;
            r.body = behaviour_.quitStatus == 200 ? "{\"ok\":true}\n" : "Forbidden\n";
            if (behaviour_.quitStatus == 200 && behaviour_.quitStops) {
                // Like the agent: the listener closes a moment after the answer went out.
                std::lock_guard guard(stopperLock_);
                if (!stopper_.joinable()) {
                    stopper_ = std::thread([this] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        stop();
                    });
                }
            }
            return;
        }
        r.status = 404;
        r.body = "404 page not found\n";
    }

    Behaviour behaviour_;
    std::unique_ptr<http::Server> server_;
    unsigned short port_ = 0;
    std::thread serving_;
    std::thread stopper_;
    mutable std::mutex lock_;
    std::mutex stopLock_;
    std::mutex stopperLock_;
    std::vector<http::Request> requests_;
};

}  // namespace install_testing
