#pragma once

// The server's shared state, seen by the acceptor (server.cpp) and the sessions (session.cpp)
// only: the I/O context, the open sessions, the worker pool and the application's handler.

#include <atomic>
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

struct Server::Impl {
    Impl(ServerOptions o, Handler h, std::function<bool(const Request&)> off);
    ~Impl() { workers.stop(); }

    void accept();
    void track(const std::shared_ptr<Session>& session);
    void forget(Session* session);
    // Whether the request runs on the worker pool. A big body takes its handler a while to
    // decode, whatever the route, and the I/O thread must keep answering the health check.
    [[nodiscard]] bool mayBlock(const Request& request) const;
    // Runs the handler; whatever it throws becomes a 500 reply.
    void run(Response& response, const Request& request);

    ServerOptions options;
    Handler handler;
    std::function<bool(const Request&)> offloaded;

    // Declared before the I/O context: sessions destroyed with it still unregister here.
    std::mutex lock;
    std::condition_variable drained;
    std::map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<bool> stopping{false};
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
