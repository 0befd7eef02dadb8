#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/http.h"
#include "base/result.h"

namespace http {

// The two ends of an accepted connection; IPv4 addresses as numbers (127.0.0.1 is 0x7F000001).
struct ConnectionEnds {
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
    std::uint32_t localAddress = 0;
    std::uint16_t localPort = 0;
};

// The head limit: the start line and every field the agent reads, together, in bytes as sent.
// Below 65,535, so that no single field can come near the 16-bit lengths of the libraries a
// field passes through (Beast's own field container throws beyond them; the server keeps fields
// in plain strings instead). A longer head gets 431.
inline constexpr std::size_t kHeadLimitBytes = 65535;
// Cookie fields are not kept and do not count against the head limit: the agent reads no
// cookie, and any page of 127.0.0.1, on any port, can set cookies that the browser then sends
// with every request to the agent (cookies are not separated by port). A browser keeps up to
// 180 cookies of 4 KB for one host; the whole head as sent, cookies included, may take this much.
inline constexpr std::size_t kRawHeadLimitBytes = std::size_t{1} << 20;
// A browser opens at most six connections to one host per profile; 512 leaves room for every tab
// and every local program of the user many times over, while each connection's buffers (a few KB
// idle, up to the raw head limit while a head comes in) stay far below what a desktop has.
inline constexpr std::size_t kMaxConnections = 512;
// The cap for a process that may hold `descriptorLimit` descriptors: half of them, at most
// kMaxConnections and at least 16. The other half is for the files, pipes and the display
// connection the agent opens itself.
[[nodiscard]] std::size_t connectionCap(std::uint64_t descriptorLimit);

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = kPort;  // 0 picks a free port (tests)
    std::chrono::milliseconds readHeaderTimeout{5000};
    std::chrono::milliseconds readTimeout{10000};  // the whole request, head and body
    std::chrono::milliseconds writeTimeout{30000};
    std::chrono::milliseconds idleTimeout{30000};  // between requests of a kept-alive connection
    std::size_t bodyCap = kMaxBodyBytes;           // bytes read into Request::body at most
    // The head limit (the start line and the fields, Cookie fields aside) and the limit of the
    // whole head as sent, cookies included.
    std::size_t headerLimit = kHeadLimitBytes;
    std::size_t rawHeaderLimit = kRawHeadLimitBytes;
    // Connections open at once. At the cap, a new connection takes the place of the one idle the
    // longest (one waiting for a request, nothing of it read), so that the editor's own request
    // is served however many connections others hold open; when none is idle, the new one is
    // closed unread. Every connection costs a descriptor, and at the cap the process must still
    // have descriptors for its files: connectionCap() derives it from the descriptor limit.
    std::size_t maxConnections = kMaxConnections;
    // One I/O thread: on a two-core machine a second one mostly adds context switches and
    // stretches the latency tail (measured with bench/health_wrk.sh).
    int ioThreads = 1;
    // Handlers that may block (waits on the UI thread, flushed disk writes) run on a worker pool
    // that starts a thread whenever a request finds no idle one, so that any number can wait at
    // once without holding up the I/O thread or each other. `maxWorkers` only guards against a
    // runaway client (beyond it requests queue); idle threads beyond `coreWorkers` end after
    // `workerIdleExit`.
    std::size_t coreWorkers = 4;
    std::size_t maxWorkers = 256;
    std::chrono::milliseconds workerIdleExit{10000};
    // A request with a bigger body goes to the worker pool whatever its route: decoding it takes
    // long enough to hold up every other connection if done on the I/O thread.
    std::size_t inlineBodyLimit = std::size_t{64} * 1024;
    // Asked once for each accepted connection, on the I/O thread, before anything is read from
    // it: a connection it turns down gets 403 with `refusalText` and is closed unread. Unset,
    // every connection is served. A connection that is not IPv4 is turned down too.
    std::function<bool(const ConnectionEnds&)> admit;
    std::string refusalText = "Forbidden";
};

// The HTTP/1.1 server of the agent. Each request is read whole (head within the head time-out,
// body up to the cap within the request time-out) and handed to `handler` as a plain Request.
class Server {
public:
    // `offloaded` says which requests run on the worker pool instead of the I/O thread (besides
    // those with a body over `inlineBodyLimit`).
    Server(ServerOptions options, Handler handler,
           std::function<bool(const Request&)> offloaded = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens. The error text carries the system's message.
    [[nodiscard]] base::Status listen();
    // The bound port, after a successful listen.
    [[nodiscard]] unsigned short port() const;
    // Serves until shutdown; returns at once when listen did not succeed.
    void serve();
    // Stops accepting, closes idle connections, lets requests in flight finish for up to
    // `grace`, then closes everything. serve() returns afterwards. Safe from any thread.
    void shutdown(std::chrono::milliseconds grace);
    // Connections ended because something threw where nothing else caught it (the parser or the
    // server's own code on the I/O thread): each such connection is closed and the server goes
    // on. Safe from any thread.
    [[nodiscard]] std::uint64_t connectionFaults() const;

    struct Impl;  // the Asio side, in server_impl.h, seen by server.cpp and session.cpp only

private:
    std::unique_ptr<Impl> impl_;
};

// The connection faults of every server of this process, for the diagnostics reply: the agent
// writes no log, and it runs one server.
[[nodiscard]] std::uint64_t processConnectionFaults();

}  // namespace http
