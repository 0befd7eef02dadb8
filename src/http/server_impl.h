#pragma once

// The server's shared state, seen by the acceptor (server.cpp) and the sessions (session.cpp)
// only: the I/O context, the open sessions, the worker pool and the application's handler.

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <boost/asio.hpp>

#include "http/server.h"
#include "http/worker_pool.h"

namespace http {

class Session;

// Runs `io` until it stops. A completion that throws ends there: the exception leaves run(), the
// completion's own state (and with it the connection it held, the last owner of a session) is
// gone, `onFault` is told, and the context runs on with everything else it holds.
void runCatching(boost::asio::io_context& io, const std::function<void()>& onFault);

struct Server::Impl {
    Impl(ServerOptions o, Handler h, std::function<bool(const Request&)> off);
    ~Impl() { workers.stop(); }

    void accept();
    // At the connection cap, closes the connection idle the longest to make room for a new one;
    // false when the cap is reached and none is idle.
    bool makeRoom();
    void track(const std::shared_ptr<Session>& session);
    void forget(Session* session);
    // Whether the request runs on the worker pool. A big body takes its handler a while to
    // decode, whatever the route, and the I/O thread must keep answering the health check.
    [[nodiscard]] bool mayBlock(const Request& request) const;
    // Runs the handler; whatever it throws becomes a 500 reply.
    void run(Response& response, const Request& request);
    // Runs the I/O context on the calling thread until it stops, through whatever a completion
    // throws (runCatching).
    void runIo();
    // A number that grows with each call: the order in which connections were last used.
    std::uint64_t nextUse() { return uses.fetch_add(1) + 1; }

    ServerOptions options;
    Handler handler;
    std::function<bool(const Request&)> offloaded;

    // Declared before the I/O context: sessions destroyed with it still unregister here.
    std::mutex lock;
    std::condition_variable drained;
    std::map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> uses{0};
    std::atomic<std::uint64_t> faults{0};
    bool listening = false;

    boost::asio::io_context io;
    // A request waiting on the worker pool has no operation pending on the I/O context; without
    // this guard the context would run out of work and never write its reply.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning{
        io.get_executor()};
    boost::asio::ip::tcp::acceptor acceptor;
    WorkerPool workers;
    boost::asio::steady_timer retry{io};
};

}  // namespace http
