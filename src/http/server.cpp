// The only translation unit that sees Boost.Beast: it compiles slowly, so everything else talks
// to the server through http::Request and http::Response.
#include "http/server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/hex.h"

namespace http {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// "Tue, 15 Dec 2026 06:17:45 GMT", without the C library's locale or thread-unsafe gmtime.
std::string httpDate() {
    const auto now = std::chrono::system_clock::now();
    const auto days = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(now - days)};
    const std::chrono::weekday wd{days};
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %d %02d:%02d:%02d GMT", kDays[wd.c_encoding()],
                  static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

// The date changes once a second; formatting it for every reply is wasted work.
std::string cachedHttpDate() {
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    if (now != second) {
        second = now;
        text = httpDate();
    }
    return text;
}

// A field value never carries a line break or NUL: a line break would end the field and let the
// rest of the value pose as fields (or a body) of their own.
void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    for (const char c : value) out += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    out += "\r\n";
}

// A reply on its way out: the status line and fields, then the body.
struct Wire {
    std::string head;
    std::string body;
};

void appendStatusLine(std::string& out, unsigned version, int status) {
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += bhttp::obsolete_reason(static_cast<bhttp::status>(status));
    out += "\r\n";
}

bool percentDecode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = base::hexValue(in[i + 1]);
        const int lo = base::hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Fills path, query and host from the request target. False for a target the server refuses.
bool parseTarget(std::string_view target, Request& request) {
    std::string_view rest = target;
    if (target.empty()) return false;
    if (target.front() != '/') {
        // Absolute form: its authority is the request's host, whatever the Host header says.
        std::string_view scheme;
        if (target.size() > 7 && equalFold(target.substr(0, 7), "http://")) {
            scheme = target.substr(0, 7);
        } else if (target.size() > 8 && equalFold(target.substr(0, 8), "https://")) {
            scheme = target.substr(0, 8);
        } else {
            return false;
        }
        rest = target.substr(scheme.size());
        const auto end = rest.find_first_of("/?");
        request.host = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
        if (rest.front() == '?') {
            request.rawQuery = std::string(rest.substr(1));
            return percentDecode("/", request.path);
        }
    }
    const auto question = rest.find('?');
    if (question != std::string_view::npos)
        request.rawQuery = std::string(rest.substr(question + 1));
    return percentDecode(rest.substr(0, question), request.path);
}

// A client may still be sending a request we refused (a body over the cap, a broken head).
// Closing the socket with its data unread makes the kernel answer with a reset, and a reset
// costs the client our reply: Windows throws away received data the client has not read yet,
// and a reply still queued on our side is never sent. So the connection is half-closed after
// the refusal, and what still comes in is read and dropped for a short while. The byte budget,
// a few times the body cap, takes an ordinary oversized upload whole, yet a client that keeps
// streaming cannot keep the I/O thread busy for the whole second.
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr std::size_t kDrainBytes = 8 << 20;

// Runs the handlers that may block. They are plain blocking code: a record, play or overlay
// start waits up to 3 s for the UI thread, so each waiting handler holds a thread. With a fixed
// number of threads, that many waiting starts would hold back every stop, quit or events
// request behind them. So a task that finds no idle worker starts one. The waits are bounded and
// every task belongs to an open connection, which keeps the count small in practice; `maxWorkers`
// only guards against a runaway client (beyond it, tasks queue). Workers beyond `coreWorkers`
// end after `workerIdleExit` without work. No thread is ever detached: ended ones are joined by
// the next post, and stop joins the rest.
class WorkerPool {
public:
    explicit WorkerPool(const ServerOptions& options)
        : core_(options.coreWorkers),
          max_(std::max<std::size_t>(options.maxWorkers, 1)),
          idleExit_(options.workerIdleExit) {}
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    // Lets running tasks finish, drops queued ones and joins every worker. Posts after it are
    // dropped.
    void stop();

private:
    void work();

    const std::size_t core_;
    const std::size_t max_;
    const std::chrono::milliseconds idleExit_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::map<std::thread::id, std::thread> workers_;
    std::vector<std::thread> ended_;  // workers that left for want of work, still to be joined
    std::size_t idle_ = 0;            // workers waiting for a task
    bool stopping_ = false;
};

void WorkerPool::post(std::function<void()> task) {
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
        ended.swap(ended_);
        // An idle worker already woken for an earlier task still counts as idle until it takes
        // that task, hence the comparison with the queue length rather than idle_ > 0.
        if (tasks_.size() > idle_ && workers_.size() < max_) {
            try {
                std::thread worker([this] { work(); });
                const auto id = worker.get_id();
                workers_.emplace(id, std::move(worker));
            } catch (const std::system_error&) {
                // Out of threads: the task stays queued for a worker that frees up, or for a
                // later post that manages to start one.
            }
        } else {
            wake_.notify_one();
        }
    }
    // A worker that has ended is past its last use of the lock, so this join returns at once.
    for (auto& worker : ended) worker.join();
}

void WorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    std::map<std::thread::id, std::thread> workers;
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        dropped.swap(tasks_);
        workers.swap(workers_);
        ended.swap(ended_);
    }
    wake_.notify_all();
    for (auto& [id, worker] : workers) worker.join();
    for (auto& worker : ended) worker.join();
    // `dropped` goes last, outside the lock: its tasks own connections whose ends unregister
    // from the server.
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        const bool hasWork =
            wake_.wait_for(guard, idleExit_, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (stopping_) return;
        if (!hasWork) {
            if (workers_.size() <= core_) continue;
            const auto self = workers_.find(std::this_thread::get_id());
            ended_.push_back(std::move(self->second));
            workers_.erase(self);
            return;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        guard.unlock();
        task();
        task = nullptr;  // what the task holds is released outside the lock
        guard.lock();
    }
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Server::Impl& server);
    ~Session();

    void start();
    // Answers 403 with `text` before reading anything, then closes.
    void turnDown(std::string text);
    // Called at shutdown: a connection that waits for its next request is closed at once.
    void closeIfIdle();

private:
    // What becomes of the connection once a reply is out.
    enum class AfterReply { readNext, close, drainThenClose };

    void waitForRequest(bool first);
    void readHeader();
    void readBody();
    void dispatch();
    void respond(std::shared_ptr<Response> response, bool head);
    void refuse(bhttp::status status, std::string_view text);
    void send(std::shared_ptr<Wire> wire, AfterReply after);
    void drainThenClose();
    void drainSome();
    void close();

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> parser_;
    std::array<char, 65536> chunk_{};
    std::size_t requested_ = 0;
    std::size_t drained_ = 0;
    std::string body_;
    bool truncated_ = false;
    bool idle_ = false;
    bool closed_ = false;
    Clock::time_point requestStart_;
    std::shared_ptr<void> writing_;  // keeps the message alive while it is written
    Server::Impl& server_;
};

struct Server::Impl {
    Impl(ServerOptions o, Handler h, std::function<bool(const Request&)> off)
        : options(std::move(o)),
          handler(std::move(h)),
          offloaded(std::move(off)),
          io(options.ioThreads),
          acceptor(net::make_strand(io)),
          workers(options) {}

    ~Impl() { workers.stop(); }

    void accept();
    void track(const std::shared_ptr<Session>& session) {
        std::lock_guard guard(lock);
        sessions[session.get()] = session;
    }
    void forget(Session* session) {
        std::lock_guard guard(lock);
        sessions.erase(session);
        if (sessions.empty()) drained.notify_all();
    }
    // Whether the application lets this connection in; nothing that throws escapes, and a
    // connection whose ends cannot be told is not let in.
    [[nodiscard]] bool admits(const tcp::socket& socket) const {
        if (!options.admit) return true;
        beast::error_code ec;
        const auto peer = socket.remote_endpoint(ec);
        if (ec || !peer.address().is_v4()) return false;
        const auto local = socket.local_endpoint(ec);
        if (ec || !local.address().is_v4()) return false;
        try {
            return options.admit(ConnectionEnds{peer.address().to_v4().to_uint(), peer.port(),
                                                local.address().to_v4().to_uint(), local.port()});
        } catch (...) {
            return false;
        }
    }
    // Whether the request runs on the worker pool. A big body takes its handler a while to
    // decode, whatever the route, and the I/O thread must keep answering the health check.
    [[nodiscard]] bool mayBlock(const Request& request) const {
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
    void run(Response& response, const Request& request) {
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

    ServerOptions options;
    Handler handler;
    std::function<bool(const Request&)> offloaded;

    // Declared before the I/O context: sessions destroyed with it still unregister here.
    std::mutex lock;
    std::condition_variable drained;
    std::map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<bool> stopping{false};
    bool listening = false;

    net::io_context io;
    // A request waiting on the worker pool has no operation pending on the I/O context; without
    // this guard the context would run out of work and never write its reply.
    net::executor_work_guard<net::io_context::executor_type> keepRunning{io.get_executor()};
    tcp::acceptor acceptor;
    WorkerPool workers;
    net::steady_timer retry{io};
};

Session::Session(tcp::socket socket, Server::Impl& server)
    : stream_(std::move(socket)), server_(server) {}

Session::~Session() { server_.forget(this); }

void Session::start() {
    net::dispatch(stream_.get_executor(),
                  [self = shared_from_this()] { self->waitForRequest(true); });
}

void Session::turnDown(std::string text) {
    net::dispatch(stream_.get_executor(), [self = shared_from_this(), text = std::move(text)] {
        // Whatever the client already sent is drained and dropped unparsed.
        self->refuse(bhttp::status::forbidden, text);
    });
}

void Session::closeIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        if (self->idle_) self->close();
    });
}

void Session::close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
}

void Session::waitForRequest(bool first) {
    if (server_.stopping) return close();
    // A fresh connection's request limits run from the moment it was accepted; a kept-alive one
    // may stay silent for the idle time-out, and its limits run from its next request's first
    // byte.
    if (first || buffer_.size() > 0) requestStart_ = Clock::now();
    if (buffer_.size() > 0) return readHeader();
    stream_.expires_after(first ? server_.options.readHeaderTimeout : server_.options.idleTimeout);
    idle_ = true;
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), first](
                                                       beast::error_code ec, std::size_t n) {
        self->idle_ = false;
        if (ec) return self->close();
        self->buffer_.commit(n);
        if (!first) self->requestStart_ = Clock::now();
        self->readHeader();
    });
}

void Session::readHeader() {
    body_.clear();
    truncated_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.headerLimit));
    parser_->body_limit(boost::none);  // the body is read in pieces up to our own cap
    stream_.expires_at(requestStart_ + server_.options.readHeaderTimeout);
    bhttp::async_read_header(
        stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == bhttp::error::header_limit) {
                return self->refuse(bhttp::status::request_header_fields_too_large,
                                    "431 Request Header Fields Too Large");
            }
            if (ec &&
                ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
                return self->refuse(bhttp::status::bad_request, "400 Bad Request");
            }
            if (ec) return self->close();
            const auto& header = self->parser_->get();
            if (beast::iequals(header[bhttp::field::expect], "100-continue") &&
                !self->parser_->is_done()) {
                auto interim = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
                self->writing_ = interim;
                net::async_write(self->stream_, net::buffer(*interim),
                                 [self](beast::error_code ec2, std::size_t) {
                                     if (ec2) return self->close();
                                     self->readBody();
                                 });
                return;
            }
            self->readBody();
        });
}

void Session::readBody() {
    stream_.expires_at(requestStart_ + server_.options.readTimeout);
    if (parser_->is_done()) return dispatch();
    if (body_.size() > server_.options.bodyCap) {
        // The rest stays unread; the connection closes after the reply.
        truncated_ = true;
        return dispatch();
    }
    requested_ = std::min(chunk_.size(), server_.options.bodyCap + 1 - body_.size());
    auto& body = parser_->get().body();
    body.data = chunk_.data();
    body.size = requested_;
    body.more = true;
    bhttp::async_read(
        stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == bhttp::error::need_buffer) ec = {};
            if (ec) {
                if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                    ec != bhttp::error::partial_message) {
                    return self->refuse(bhttp::status::bad_request, "400 Bad Request");
                }
                return self->close();
            }
            const auto got = self->requested_ - self->parser_->get().body().size;
            self->body_.append(self->chunk_.data(), got);
            self->readBody();
        });
}

void Session::dispatch() {
    stream_.expires_never();  // handlers take as long as they take; the write has its own limit
    const auto& message = parser_->get();
    auto request = std::make_shared<Request>();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    std::size_t hostCount = 0;
    for (const auto& field : message) {
        request->headers.add(field.name_string(), field.value());
        if (field.name() == bhttp::field::host) ++hostCount;
    }
    request->host = std::string(message[bhttp::field::host]);
    request->body = std::move(body_);
    request->bodyTruncated = truncated_;
    if (!parseTarget(request->target, *request)) {
        return refuse(bhttp::status::bad_request, "400 Bad Request");
    }
    if (hostCount > 1 ||
        (hostCount == 0 && message.version() >= 11 && request->target.front() == '/')) {
        return refuse(bhttp::status::bad_request, "400 Bad Request: missing required Host header");
    }

    const bool head = request->method == "HEAD";
    if (server_.mayBlock(*request)) {
        server_.workers.post([self = shared_from_this(), request, head] {
            auto response = std::make_shared<Response>();
            self->server_.run(*response, *request);
            net::post(self->stream_.get_executor(),
                      [self, response, head] { self->respond(response, head); });
        });
        return;
    }
    auto response = std::make_shared<Response>();
    server_.run(*response, *request);
    respond(response, head);
}

void Session::respond(std::shared_ptr<Response> response, bool head) {
    const auto& request = parser_->get();
    const bool keepAlive = request.keep_alive() && !truncated_ && !server_.stopping;
    const bool bodyless =
        response->status == 204 || response->status == 304 || response->status < 200;

    // The reply is written out by hand: one pass over our few fields costs far less than
    // Beast's field container and serializer, and the health check lives on this path.
    auto wire = std::make_shared<Wire>();
    std::string& out = wire->head;
    out.reserve(512);
    appendStatusLine(out, request.version(), response->status);
    for (const auto& [name, value] : response->headers.fields()) appendField(out, name, value);
    if (!response->headers.has("Date")) appendField(out, "Date", cachedHttpDate());
    if (request.version() >= 11 && !keepAlive) appendField(out, "Connection", "close");
    if (request.version() == 10 && keepAlive) appendField(out, "Connection", "keep-alive");
    if (!bodyless) appendField(out, "Content-Length", std::to_string(response->body.size()));
    out += "\r\n";
    if (!head && !bodyless) wire->body = std::move(response->body);
    AfterReply after = AfterReply::readNext;
    // A body over the cap was left unread: the client may still be sending it.
    if (!keepAlive) after = truncated_ ? AfterReply::drainThenClose : AfterReply::close;
    send(std::move(wire), after);
}

void Session::send(std::shared_ptr<Wire> wire, AfterReply after) {
    writing_ = wire;
    stream_.expires_after(server_.options.writeTimeout);
    const std::array<net::const_buffer, 2> buffers{net::buffer(wire->head),
                                                   net::buffer(wire->body)};
    net::async_write(stream_, buffers,
                     [self = shared_from_this(), after](beast::error_code ec, std::size_t) {
                         self->writing_.reset();
                         if (ec || after == AfterReply::close) return self->close();
                         if (after == AfterReply::drainThenClose) return self->drainThenClose();
                         self->waitForRequest(false);
                     });
}

void Session::drainThenClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    buffer_.clear();
    drained_ = 0;
    stream_.expires_after(kDrainTime);
    drainSome();
}

void Session::drainSome() {
    // Ends with the client's own close, the time limit (which closes the socket) or the byte
    // budget, whichever comes first.
    stream_.async_read_some(net::buffer(chunk_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->drained_ += n;
                                if (ec || self->drained_ >= kDrainBytes) return self->close();
                                self->drainSome();
                            });
}

void Session::refuse(bhttp::status status, std::string_view text) {
    auto wire = std::make_shared<Wire>();
    appendStatusLine(wire->head, 11, static_cast<int>(status));
    appendField(wire->head, "Content-Type", "text/plain; charset=utf-8");
    appendField(wire->head, "Connection", "close");
    appendField(wire->head, "Content-Length", std::to_string(text.size()));
    wire->head += "\r\n";
    wire->body = std::string(text);
    // Refused requests are mostly ones the server stopped reading part way.
    send(std::move(wire), AfterReply::drainThenClose);
}

void Server::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: wait a moment instead of spinning.
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        const bool admitted = admits(socket);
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
    const tcp::endpoint endpoint(address, impl_->options.port);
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
        threads.emplace_back([this] { impl_->io.run(); });
    }
    impl_->io.run();
    for (auto& t : threads) t.join();
}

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
