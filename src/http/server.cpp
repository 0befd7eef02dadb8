// The server's face: listening, accepting and shutting down. Each accepted connection is a
// Session (session.cpp); the worker pool, the reply writer and the refusals have files of their
// own.
#include "http/server.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include "http/refusals.h"
#include "http/server_impl.h"
#include "http/session.h"

namespace http {

namespace beast = boost::beast;
namespace net = boost::asio;
using Tcp = net::ip::tcp;

Server::Impl::Impl(ServerOptions o, Handler h, std::function<bool(const Request&)> off)
    : options(std::move(o)),
      handler(std::move(h)),
      offloaded(std::move(off)),
      io(options.ioThreads),
      acceptor(net::make_strand(io)),
      workers(options.coreWorkers, options.maxWorkers, options.workerIdleExit) {}

void Server::Impl::track(const std::shared_ptr<Session>& session) {
    std::lock_guard guard(lock);
    sessions[session.get()] = session;
}

void Server::Impl::forget(Session* session) {
    std::lock_guard guard(lock);
    sessions.erase(session);
    if (sessions.empty()) drained.notify_all();
}

bool Server::Impl::mayBlock(const Request& request) const {
    if (request.body.size() > options.inlineBodyLimit) return true;
    if (!offloaded) return false;
    // The route lookup is the application's code too, and nothing may escape the I/O
    // thread; a request whose lookup fails goes where its handler can fail in turn.
    try {
        return offloaded(request);
    } catch (...) {
        return true;
    }
}

void Server::Impl::run(Response& response, const Request& request) {
    // Whatever a handler throws (an int, a library's own type), it must not take the
    // connection, the I/O thread or a worker, and with them the process, down.
    try {
        handler(request, response);
    } catch (...) {
        response = Response{};
        response.status = 500;
        response.headers.set("Content-Type", "text/plain; charset=utf-8");
        response.body = "Internal Server Error\n";
    }
}

namespace {

std::atomic<std::uint64_t> processFaults{0};

}  // namespace

std::uint64_t processConnectionFaults() { return processFaults; }

std::size_t connectionCap(std::uint64_t descriptorLimit) {
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(descriptorLimit / 2, 16, kMaxConnections));
}

void runCatching(net::io_context& io, const std::function<void()>& onFault) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (...) {
            // Nothing of the failed completion is left to clean up: its handler, and the session
            // it held, were destroyed on the way out.
            if (onFault) onFault();
        }
    }
}

void Server::Impl::runIo() {
    runCatching(io, [this] {
        ++faults;
        ++processFaults;
    });
}

bool Server::Impl::makeRoom() {
    if (options.maxConnections == 0) return true;
    std::shared_ptr<Session> oldest;
    {
        std::lock_guard guard(lock);
        if (sessions.size() < options.maxConnections) return true;  // no need to look
        std::size_t open = 0;
        for (const auto& [raw, weak] : sessions) {
            auto session = weak.lock();
            if (!session || session->claimed) continue;
            ++open;
            if (session->idle() && (!oldest || session->lastUsed() < oldest->lastUsed())) {
                oldest = std::move(session);
            }
        }
        if (open < options.maxConnections) return true;
        if (!oldest) return false;
        oldest->claimed = true;
    }
    // Closed on its own strand; until then the server holds one connection over the cap.
    oldest->closeIfIdle();
    return true;
}

namespace {

// The connection's two ends, when both are IPv4 and can be told.
std::optional<ConnectionEnds> endsOf(const Tcp::socket& socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec || !peer.address().is_v4()) return std::nullopt;
    const auto local = socket.local_endpoint(ec);
    if (ec || !local.address().is_v4()) return std::nullopt;
    return ConnectionEnds{peer.address().to_v4().to_uint(), peer.port(),
                          local.address().to_v4().to_uint(), local.port()};
}

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, Tcp::socket socket) {
        if (stopping || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: wait a moment instead of spinning.
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        if (!makeRoom()) {
            // Every connection is busy with a request: the new one waits for none of them.
            beast::error_code ignored;
            socket.close(ignored);
            accept();
            return;
        }
        // Only asked when there is an application check: telling the ends costs two system calls.
        const bool admitted = !options.admit || admits(options.admit, endsOf(socket));
        auto session = std::make_shared<Session>(std::move(socket), *this);
        track(session);
        if (admitted) {
            session->start();
        } else {
            session->turnDown(options.refusalText);
        }
        accept();
    });
}

Server::Server(ServerOptions options, Handler handler,
               std::function<bool(const Request&)> offloaded)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(offloaded))) {}

Server::~Server() {
    if (!impl_->io.stopped()) {
        impl_->stopping = true;
        impl_->io.stop();
    }
}

base::Status Server::listen() {
    beast::error_code ec;
    const auto address = net::ip::make_address(impl_->options.address, ec);
    const std::string where =
        "listen tcp " + impl_->options.address + ":" + std::to_string(impl_->options.port);
    if (ec) return base::Error(where + ": " + ec.message());
    const Tcp::endpoint endpoint(address, impl_->options.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return base::Error(where + ": socket: " + ec.message());
#ifndef _WIN32
    // Lets a restarted agent take its port while old connections linger in TIME_WAIT. On
    // Windows the same option would let another program share the port, so it stays off there.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
#endif
    acceptor.bind(endpoint, ec);
    if (ec) {
        acceptor.close();
        return base::Error(where + ": bind: " + ec.message());
    }
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close();
        return base::Error(where + ": listen: " + ec.message());
    }
    impl_->listening = true;
    return {};
}

unsigned short Server::port() const {
    beast::error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

void Server::serve() {
    if (!impl_->listening) return;
    net::post(impl_->acceptor.get_executor(), [this] { impl_->accept(); });
    std::vector<std::thread> threads;
    for (int i = 1; i < impl_->options.ioThreads; ++i) {
        threads.emplace_back([this] { impl_->runIo(); });
    }
    impl_->runIo();
    for (auto& t : threads) t.join();
}

std::uint64_t Server::connectionFaults() const { return impl_->faults; }

void Server::shutdown(std::chrono::milliseconds grace) {
    auto& impl = *impl_;
    impl.stopping = true;
    net::post(impl.acceptor.get_executor(), [&impl] {
        beast::error_code ec;
        impl.acceptor.close(ec);
        impl.retry.cancel();
    });
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard guard(impl.lock);
        for (auto& [raw, weak] : impl.sessions) {
            if (auto session = weak.lock()) open.push_back(std::move(session));
        }
    }
    for (auto& session : open) session->closeIfIdle();
    open.clear();
    {
        std::unique_lock guard(impl.lock);
        impl.drained.wait_for(guard, grace, [&] { return impl.sessions.empty(); });
    }
    impl.io.stop();
}

}  // namespace http
