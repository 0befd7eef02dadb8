#include "http/server.h"

#include "http/server_impl.h"
#include "http/session.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using Tcp = net::ip::tcp;

using Clock = std::chrono::steady_clock;

struct Reply {
    std::string head;
    std::string body;
    bool closed = false;  // the connection ended before a whole reply came (not a time-out)
};

// A plain socket client. Every send and read has a deadline, so a server that stops answering
// fails the test instead of hanging it.
class Client {
public:
    explicit Client(unsigned short port) : socket_(io_) {
        socket_.connect(Tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    }
    // Afterwards a write completes only once the server has taken most of it, rather than when
    // the kernel has parked it on our side.
    void limitSendBuffer(int bytes) {
        socket_.set_option(net::socket_base::send_buffer_size(bytes));
    }
    // False when the server took not all of it in time. A server that already closed the
    // connection may show only in the next read.
    bool send(std::string_view raw, std::chrono::milliseconds within = 5s) {
        boost::system::error_code ec;
        net::async_write(socket_, net::buffer(raw),
                         [&](boost::system::error_code e, std::size_t) { ec = e; });
        return runUntil(Clock::now() + within) && !ec;
    }
    // Reads one response (Content-Length framed), or notes that the connection ended.
    Reply read(std::chrono::milliseconds within = 5s) {
        const auto deadline = Clock::now() + within;
        Reply reply;
        boost::system::error_code ec;
        const auto ended = [&] {
            reply.closed = ec != net::error::timed_out;
            return reply;
        };
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(ec, deadline)) return ended();
        }
        reply.head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        std::size_t length = 0;
        if (auto at = reply.head.find("Content-Length: "); at != std::string::npos) {
            length = std::stoul(reply.head.substr(at + 16));
        }
        if (reply.head.find("HTTP/1.1 100") == 0) return reply;
        while (buffer_.size() < length) {
            if (!fill(ec, deadline)) return ended();
        }
        reply.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return reply;
    }
    // Reads on until the connection ends; the error says how it ended.
    boost::system::error_code readToEnd() {
        const auto deadline = Clock::now() + 5s;
        boost::system::error_code ec;
        while (fill(ec, deadline)) {
        }
        return ec;
    }
    bool closedByServer() {
        const auto ec = readToEnd();
        return ec == net::error::eof || ec == net::error::connection_reset;
    }

private:
    bool fill(boost::system::error_code& ec, Clock::time_point deadline) {
        std::size_t n = 0;
        socket_.async_read_some(net::buffer(chunk_),
                                [&](boost::system::error_code e, std::size_t got) {
                                    ec = e;
                                    n = got;
                                });
        if (!runUntil(deadline)) ec = net::error::timed_out;
        if (ec) return false;
        buffer_.append(chunk_.data(), n);
        return true;
    }
    // Runs the pending operation; false when the deadline cut it off.
    bool runUntil(Clock::time_point deadline) {
        io_.restart();
        io_.run_until(deadline);
        if (io_.stopped()) return true;
        socket_.cancel();
        io_.restart();
        io_.run();
        return false;
    }

    net::io_context io_;
    Tcp::socket socket_;
    std::array<char, 65536> chunk_{};
    std::string buffer_;
};

// Polls `condition` until it holds or a few seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + 5s;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Holds handlers until the test opens it. The fixture opens it at the end at the latest, so
// that no handler outlives its test.
class Gate {
public:
    void wait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void close() {
        std::lock_guard guard(lock_);
        open_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The server's default for bodies decoded on the I/O thread.
const std::size_t kInlineBodyLimit = http::ServerOptions{}.inlineBodyLimit;

// Routes of the test handler: "/slow" and "/worker/..." run on the worker pool; "/worker/gated"
// and "/big" with a body over the inline limit wait on the gate; "/upload" refuses a body over
// the cap; ".../throw" and ".../throw-int" throw; everything else echoes method, path and query.
class ServerTest : public ::testing::Test {
protected:
    void start(http::ServerOptions options = {}) {
        options.port = 0;
        server_ = std::make_unique<http::Server>(
            options,
            [this](const http::Request& request, http::Response& response) {
                ++calls;
                lastBodySize = request.body.size();
                lastTruncated = request.bodyTruncated;
                {
                    std::lock_guard guard(hostLock_);  // handlers run on several threads
                    lastHost_ = request.host;
                }
                if (request.path == "/slow") {
                    // Ends when the test lets it go, or after 600 ms.
                    slowGate_.wait_for(600ms);
                    slowFinished = true;
                }
                if (request.path == "/worker/gated") {
                    ++gated;
                    gate_.wait();
                }
                if (request.path == "/big" && request.body.size() > kInlineBodyLimit) {
                    ++gated;
                    gate_.wait();
                }
                if (request.path == "/upload" && request.bodyTruncated) {
                    return http::httpError(response, 400, "request body too large");
                }
                if (request.path.ends_with("/throw")) throw std::runtime_error("boom");
                if (request.path.ends_with("/throw-int")) throw 42;
                response.headers.set("Content-Type", "text/plain");
                if (request.path.starts_with("/echo")) response.headers.set("X-Echo", request.path);
                response.body = request.method + " " + request.path + "?" + request.rawQuery;
            },
            [](const http::Request& request) {
                return request.path == "/slow" || request.path.starts_with("/worker/");
            });
        ASSERT_TRUE(server_->listen().ok());
        port = server_->port();
        thread_ = std::thread([this] { server_->serve(); });
    }

    void TearDown() override {
        gate_.open();
        if (server_) server_->shutdown(100ms);
        if (thread_.joinable()) thread_.join();
    }

    std::string get(std::string_view path) {
        return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n";
    }
    std::string post(std::string_view path, const std::string& body) {
        return "POST " + std::string(path) +
               " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    std::promise<void> releaseSlow_;
    std::shared_future<void> slowGate_ = releaseSlow_.get_future().share();
    std::atomic<bool> slowFinished{false};
    Gate gate_;
    std::atomic<int> gated{0};  // handlers that reached the gate
    std::unique_ptr<http::Server> server_;
    std::thread thread_;
    unsigned short port = 0;
    std::atomic<int> calls{0};
    std::atomic<std::size_t> lastBodySize{0};
    std::atomic<bool> lastTruncated{false};
    std::string lastHost() {
        std::lock_guard guard(hostLock_);
        return lastHost_;
    }

private:
    std::mutex hostLock_;
    std::string lastHost_;
};

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    start();
    Client client(port);
    client.send(get("/a?x=1") + get("/b%20c"));
    EXPECT_EQ(client.read().body, "GET /a?x=1");
    EXPECT_EQ(client.read().body, "GET /b c?");
    client.send(get("/c"));
    EXPECT_EQ(client.read().body, "GET /c?");
}

TEST_F(ServerTest, HeadGetsTheLengthButNoBody) {
    start();
    Client client(port);
    client.send("HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n" + get("/y"));
    auto head = client.read();
    // "HEAD /x?" would be 8 bytes: the length is announced, but the next 8 bytes on the wire
    // already belong to the following response.
    EXPECT_NE(head.head.find("Content-Length: 8"), std::string::npos) << head.head;
    EXPECT_EQ(head.body.substr(0, 5), "HTTP/");
}

TEST_F(ServerTest, AFieldValueCannotSplitTheReply) {
    start();
    Client client(port);
    client.send(get("/echo%0D%0ASet-Cookie:%20x=1%0A%0D%0A") + get("/after"));
    const auto reply = client.read();
    EXPECT_NE(reply.head.find("\r\nX-Echo: /echo  Set-Cookie: x=1   \r\n"), std::string::npos)
        << reply.head;
    EXPECT_EQ(reply.head.find("\r\nSet-Cookie"), std::string::npos);
    EXPECT_EQ(client.read().body, "GET /after?");
}

TEST_F(ServerTest, MalformedRequestsGet400AndTheServerCarriesOn) {
    start();
    for (const char* raw : {"NOT HTTP AT ALL\r\n\r\n", "GET /%zz HTTP/1.1\r\nHost: h\r\n\r\n",
                            "GET / HTTP/1.1\r\nBad Header\r\n\r\n", "GET / HTTP/1.1\r\n\r\n"}) {
        Client client(port);
        client.send(raw);
        auto reply = client.read();
        EXPECT_EQ(reply.head.substr(0, 12), "HTTP/1.1 400") << raw;
        EXPECT_TRUE(client.closedByServer()) << raw;
    }
    Client client(port);
    client.send(get("/ok"));
    EXPECT_EQ(client.read().body, "GET /ok?");
}

TEST_F(ServerTest, AbsoluteTargetNamesTheHost) {
    start();
    Client client(port);
    client.send("GET http://evil.example:8765/p?q HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n");
    EXPECT_EQ(client.read().body, "GET /p?q");
    EXPECT_EQ(lastHost(), "evil.example:8765");
}

TEST_F(ServerTest, OversizedBodyIsCutAtTheCapAndTheConnectionCloses) {
    http::ServerOptions options;
    options.bodyCap = 1000;
    start(options);
    Client client(port);
    const std::string body(5000, 'x');
    client.send("POST /big HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\n\r\n" + body);
    auto reply = client.read();
    EXPECT_EQ(reply.body, "POST /big?");
    EXPECT_TRUE(lastTruncated);
    EXPECT_EQ(lastBodySize, 1001u);
    EXPECT_TRUE(client.closedByServer());

    Client exact(port);
    exact.send(
        "POST /fits HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3e8\r\n" +
        std::string(1000, 'y') + "\r\n0\r\n\r\n");
    EXPECT_EQ(exact.read().body, "POST /fits?");
    EXPECT_FALSE(lastTruncated);
    EXPECT_EQ(lastBodySize, 1000u);
}

TEST_F(ServerTest, ExpectContinueIsAnswered) {
    start();
    Client client(port);
    client.send("POST /e HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.read().head.substr(0, 12), "HTTP/1.1 100");
    client.send("{}");
    EXPECT_EQ(client.read().body, "POST /e?");
    EXPECT_EQ(lastBodySize, 2u);
}

TEST_F(ServerTest, SlowAndTruncatedClientsTimeOutWithoutBlockingOthers) {
    http::ServerOptions options;
    options.readHeaderTimeout = 1000ms;
    options.readTimeout = 1500ms;
    start(options);

    Client slowHead(port);
    slowHead.send("GET /never HTTP/1.1\r\nHost: h\r\n");
    Client slowBody(port);
    slowBody.send("POST /never HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\nabc");

    const auto started = std::chrono::steady_clock::now();
    Client other(port);
    other.send(get("/fast"));
    EXPECT_EQ(other.read().body, "GET /fast?");
    // Answered well before either unfinished request timed out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);

    EXPECT_TRUE(slowHead.closedByServer());
    EXPECT_TRUE(slowBody.closedByServer());
    EXPECT_EQ(calls, 1);  // neither unfinished request reached the handler
}

// The head limit of a new connection runs from the moment it was accepted, not from its first
// byte: a client that waits before it starts gets no extra time.
TEST_F(ServerTest, ANewConnectionsHeadLimitRunsFromTheConnection) {
    http::ServerOptions options;
    options.readHeaderTimeout = 1000ms;
    start(options);
    Client late(port);
    std::this_thread::sleep_for(1000ms);  // the limit's end, give or take the timer
    late.send("GET /late HTTP/1.1\r\n");
    std::this_thread::sleep_for(500ms);  // well before the first byte's time plus the limit
    late.send("Host: h\r\n\r\n");
    EXPECT_TRUE(late.read().closed);
    EXPECT_EQ(calls, 0);
}

TEST_F(ServerTest, HandlersOnTheWorkerPoolDoNotHoldUpTheIoThreads) {
    start();
    Client slow(port);
    slow.send(get("/slow"));
    ASSERT_TRUE(eventually([&] { return calls == 1; }));
    Client fast(port);
    fast.send(get("/fast"));
    EXPECT_EQ(fast.read().body, "GET /fast?");
    // The slow handler is still waiting for its release when the fast reply is in.
    EXPECT_FALSE(slowFinished);
    releaseSlow_.set_value();
    EXPECT_EQ(slow.read().body, "GET /slow?");
}

// Whatever a handler throws, on the I/O thread or on a worker, the client gets a 500 and the
// connection and the server go on.
TEST_F(ServerTest, AThrowingHandlerAnswers500AndTheServerCarriesOn) {
    start();
    for (const char* path : {"/throw", "/throw-int", "/worker/throw", "/worker/throw-int"}) {
        Client client(port);
        client.send(get(path) + get("/after"));
        const auto failed = client.read();
        EXPECT_EQ(failed.head.substr(0, 12), "HTTP/1.1 500") << path;
        EXPECT_EQ(failed.body, "Internal Server Error\n") << path;
        EXPECT_EQ(client.read().body, "GET /after?") << path;
    }
}

// A client may still be sending a request the server has refused. Closing the socket with that
// data unread would answer it with a reset, and a reset destroys a reply the client has not read
// yet (on Windows; on Linux the reply survives, so the test watches for the reset instead): the
// client reads the whole refusal and the server's orderly end, and its further writes are taken.
TEST_F(ServerTest, AClientStillSendingGetsTheRefusalAndNoReset) {
    http::ServerOptions options;
    options.headerLimit = std::size_t{64} * 1024;
    start(options);
    const std::string piece(std::size_t{256} * 1024, 'x');
    // `start` and `thenBytes` more go out before the reply is read; the server reads only part.
    struct Case {
        std::string start;
        std::size_t thenBytes;
        std::string statusLine;
        std::string body;
    };
    const std::size_t upload = options.bodyCap + 5 * piece.size();
    const std::vector<Case> cases = {
        {"POST /upload HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(upload) +
             "\r\n\r\n",
         options.bodyCap + piece.size(), "HTTP/1.1 400 Bad Request\r\n",
         "request body too large\n"},
        {"GET / HTTP/1.1\r\nBad Header\r\n\r\n", piece.size(), "HTTP/1.1 400 Bad Request\r\n",
         "400 Bad Request"},
        {"GET / HTTP/1.1\r\nHost: h\r\nX-Long: ", piece.size(),
         "HTTP/1.1 431 Request Header Fields Too Large\r\n", "431 Request Header Fields Too Large"},
    };
    for (const auto& c : cases) {
        const auto name = c.statusLine + c.body;
        Client client(port);
        client.limitSendBuffer(64 * 1024);
        bool taken = client.send(c.start);
        for (std::size_t n = 0; n < c.thenBytes && taken; n += piece.size()) {
            taken = client.send(piece);
        }
        const auto reply = client.read();
        EXPECT_EQ(reply.head.substr(0, c.statusLine.size()), c.statusLine) << name;
        EXPECT_EQ(reply.body, c.body) << name;
        const auto end = client.readToEnd();
        EXPECT_EQ(end, net::error::make_error_code(net::error::eof))
            << name << ": " << end.message();
        // The rest of the upload, after the server's last word.
        for (int i = 0; i < 4 && taken; ++i) taken = client.send(piece);
        EXPECT_TRUE(taken) << name;
    }
}

// Handlers that wait (a record, play or overlay start waits up to 3 s on the UI thread) must not
// keep other offloaded requests, such as a stop, waiting behind them.
TEST_F(ServerTest, WaitingHandlersDoNotHoldUpOtherOffloadedRequests) {
    http::ServerOptions options;
    options.workerIdleExit = 1ms;  // the second round meets workers that come and go
    start(options);
    constexpr int kWaiting = 16;
    for (int round = 1; round <= 2; ++round) {
        std::vector<std::unique_ptr<Client>> waiting;
        for (int i = 0; i < kWaiting; ++i) {
            waiting.push_back(std::make_unique<Client>(port));
            waiting.back()->send(get("/worker/gated"));
        }
        ASSERT_TRUE(eventually([&] { return gated == round * kWaiting; })) << gated;
        Client other(port);
        other.send(get("/worker/other"));
        EXPECT_EQ(other.read().body, "GET /worker/other?") << "round " << round;
        gate_.open();
        for (auto& client : waiting) EXPECT_EQ(client->read().body, "GET /worker/gated?");
        gate_.close();
    }
}

// A big body takes its handler a while to decode, whatever the route; the health check must
// keep answering meanwhile.
TEST_F(ServerTest, ABigBodyIsHandledOffTheIoThread) {
    start();
    Client upload(port);
    upload.send(post("/big", std::string(kInlineBodyLimit + 1, 'x')));
    ASSERT_TRUE(eventually([&] { return gated == 1; }));
    Client health(port);
    health.send(get("/health"));
    EXPECT_EQ(health.read().body, "GET /health?");
    gate_.open();
    EXPECT_EQ(upload.read().body, "POST /big?");
}

TEST_F(ServerTest, ShutdownLetsRequestsInFlightFinishWithinTheGrace) {
    start();
    Client idle(port);
    idle.send(get("/first"));
    EXPECT_EQ(idle.read().body, "GET /first?");
    Client busy(port);
    busy.send(get("/slow"));
    ASSERT_TRUE(eventually([&] { return calls == 2; }));

    auto reply = std::async(std::launch::async, [&] { return busy.read(); });
    const auto started = std::chrono::steady_clock::now();
    server_->shutdown(2000ms);
    thread_.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_EQ(reply.get().body, "GET /slow?");
    EXPECT_TRUE(idle.closedByServer());
    server_.reset();
}

TEST(ServerListen, ASecondServerOnTheSamePortFailsWithTheSystemsMessage) {
    http::ServerOptions options;
    options.port = 0;
    http::Server first(options, [](const http::Request&, http::Response&) {});
    ASSERT_TRUE(first.listen().ok());
    options.port = first.port();
    http::Server second(options, [](const http::Request&, http::Response&) {});
    auto status = second.listen();
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().text().starts_with(
        "listen tcp 127.0.0.1:" + std::to_string(options.port) + ": bind: "))
        << status.error().text();
}

}  // namespace

namespace {

// A connection the application turns down gets 403 with the refusal text before anything is
// read, and nothing it sent reaches a handler; the ends it is judged by are the real ones.
TEST(ServerAdmit, ATurnedDownConnectionGets403AndNothingItSentIsHandled) {
    std::atomic<int> handled{0};
    std::atomic<bool> admitNext{false};
    std::mutex lock;
    std::vector<http::ConnectionEnds> judged;
    http::ServerOptions options;
    options.port = 0;
    options.refusalText = "Forbidden: not you";
    options.admit = [&](const http::ConnectionEnds& ends) {
        std::lock_guard guard(lock);
        judged.push_back(ends);
        return admitNext.load();
    };
    http::Server server(options, [&](const http::Request&, http::Response& response) {
        ++handled;
        response.body = "served";
    });
    ASSERT_TRUE(server.listen().ok());
    const unsigned short port = server.port();
    std::thread serving([&] { server.serve(); });

    {
        Client refused(port);
        ASSERT_TRUE(refused.send(
            "POST /api/play HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nContent-Length: 2\r\n\r\n{}"));
        const Reply reply = refused.read();
        EXPECT_TRUE(reply.head.starts_with("HTTP/1.1 403 ")) << reply.head;
        EXPECT_EQ(reply.body, "Forbidden: not you");
        EXPECT_TRUE(refused.closedByServer());
    }
    admitNext = true;
    {
        Client admitted(port);
        ASSERT_TRUE(admitted.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n"));
        const Reply reply = admitted.read();
        EXPECT_TRUE(reply.head.starts_with("HTTP/1.1 200 ")) << reply.head;
        EXPECT_EQ(reply.body, "served");
        // Judged once per connection, not per request.
        ASSERT_TRUE(admitted.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n"));
        EXPECT_EQ(admitted.read().body, "served");
    }
    EXPECT_EQ(handled.load(), 2);
    server.shutdown(1s);
    serving.join();

    std::lock_guard guard(lock);
    ASSERT_EQ(judged.size(), 2u);
    for (const auto& ends : judged) {
        EXPECT_EQ(ends.peerAddress, 0x7F000001u);
        EXPECT_EQ(ends.localAddress, 0x7F000001u);
        EXPECT_EQ(ends.localPort, port);
        EXPECT_NE(ends.peerPort, 0);
    }
    EXPECT_NE(judged[0].peerPort, judged[1].peerPort);
}

}  // namespace

namespace {

// Heads and bodies that once ended the process or held memory without bound. Each gets its
// answer (or its close), nothing throws where only the server could catch it, and the server
// serves the next connection.
TEST_F(ServerTest, NoHeadOrFramingEndsTheServer) {
    start();
    const std::string head = "POST /f HTTP/1.1\r\nHost: h\r\n";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string raw;
        const char* statusLine;  // "" when the request is served
    };
    const std::vector<Case> cases = {
        // Beast's own field container keeps a length in 16 bits and throws beyond it.
        {"a 65,534-byte field",
         "GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(65534, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"a 70,000-byte field name",
         "GET / HTTP/1.1\r\nHost: h\r\n" + std::string(70000, 'n') + ": v\r\n\r\n", "HTTP/1.1 431"},
        {"a 70,000-byte target", "GET /" + std::string(70000, 't') + " HTTP/1.1\r\nHost: h\r\n\r\n",
         "HTTP/1.1 431"},
        {"many fields past the limit together",
         [] {
             std::string raw = "GET / HTTP/1.1\r\nHost: h\r\n";
             for (int i = 0; i < 700; ++i)
                 raw += "X-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
             return raw + "\r\n";
         }(),
         "HTTP/1.1 431"},
        {"a fold carrying a field past the limit",
         "GET / HTTP/1.1\r\nHost: h\r\nX-Fold: a\r\n " + std::string(66000, 'b') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"a head just under the limit",
         "GET / HTTP/1.1\r\nHost: h\r\nX-Fits: " + std::string(65000, 'a') + "\r\n\r\n", ""},
        // The browser sends every cookie of 127.0.0.1, whichever port set it: 80 KB of them.
        {"80 KB of cookies",
         "GET /c HTTP/1.1\r\nHost: h\r\nCookie: " +
             [] {
                 std::string cookies;
                 for (int i = 0; i < 20; ++i)
                     cookies += "c" + std::to_string(i) + "=" + std::string(4000, 'v') + "; ";
                 return cookies;
             }() +
             "\r\n\r\n",
         ""},
        // Beast itself refuses a folded value beyond 4 KB.
        {"a folded cookie field", "GET /c HTTP/1.1\r\nHost: h\r\nCookie: a=1\r\n b=2\r\n\r\n", ""},
        {"cookies over the raw head limit",
         "GET /c HTTP/1.1\r\nHost: h\r\nCookie: " + std::string(http::kRawHeadLimitBytes, 'c') +
             "\r\n\r\n",
         "HTTP/1.1 431"},
        {"a chunk size line with an extension that never ends",
         chunked + "1;" + std::string(std::size_t{300} * 1024, 'a'), "HTTP/1.1 400"},
        {"chunk extensions past the head limit together",
         [&] {
             std::string raw = chunked;
             for (int i = 0; i < 100; ++i) raw += "1;ext=" + std::string(1000, 'e') + "\r\nx\r\n";
             return raw + "0\r\n\r\n";
         }(),
         "HTTP/1.1 400"},
        {"a trailer that never ends",
         chunked + "1\r\nx\r\n0\r\nX-T: " + std::string(std::size_t{300} * 1024, 't'),
         "HTTP/1.1 400"},
        {"a chunked body within limits", chunked + "3;name=value\r\nabc\r\n0\r\nX-T: 1\r\n\r\n",
         ""},
    };
    for (const auto& c : cases) {
        Client client(port);
        client.limitSendBuffer(64 * 1024);
        client.send(c.raw, 10s);  // a refused client is drained; the rest may not be taken
        const auto reply = client.read(10s);
        if (*c.statusLine == '\0') {
            EXPECT_TRUE(reply.head.starts_with("HTTP/1.1 200")) << c.name << ": " << reply.head;
        } else {
            EXPECT_TRUE(reply.head.starts_with(c.statusLine)) << c.name << ": " << reply.head;
        }
        Client next(port);
        next.send(get("/after"));
        EXPECT_EQ(next.read().body, "GET /after?") << c.name;
    }
    EXPECT_EQ(server_->connectionFaults(), 0u);
}

// The server reads no cookie and hands none to the handler; every other field arrives.
TEST_F(ServerTest, CookiesAreNotHandedOn) {
    http::Headers seen;
    std::mutex lock;
    http::ServerOptions options;
    options.port = 0;
    http::Server server(options, [&](const http::Request& request, http::Response& response) {
        std::lock_guard guard(lock);
        seen = request.headers;
        response.body = "ok";
    });
    ASSERT_TRUE(server.listen().ok());
    std::thread serving([&] { server.serve(); });
    {
        Client client(server.port());
        client.send(
            "GET / HTTP/1.1\r\nHost: h\r\nCookie: a=1\r\nX-After: 2\r\ncookie: b=2\r\n\r\n");
        EXPECT_EQ(client.read().body, "ok");
    }
    server.shutdown(1s);
    serving.join();
    std::lock_guard guard(lock);
    EXPECT_FALSE(seen.has("Cookie"));
    EXPECT_EQ(seen.get("X-After"), "2");
    EXPECT_EQ(seen.get("Host"), "h");
}

// A body whose length only a coding other than chunked could tell cannot be framed: 400, and
// the connection closes. Chunked last is framing the server reads.
TEST_F(ServerTest, ATransferEncodingNotEndingInChunkedIsRefused) {
    start();
    struct Case {
        const char* codings;
        bool served;
    };
    for (const auto& c :
         {Case{"gzip", false}, Case{"chunked, gzip", false}, Case{"identity", false},
          Case{"gzip, chunked", true}, Case{"Chunked", true}}) {
        Client client(port);
        client.send(std::string("POST /te HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: ") + c.codings +
                    "\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
        const auto reply = client.read();
        if (c.served) {
            EXPECT_EQ(reply.body, "POST /te?") << c.codings;
            // Looked at before the next request goes out: its handler sets the size too.
            EXPECT_EQ(lastBodySize, 3u) << c.codings;
            client.send(get("/after"));
            EXPECT_EQ(client.read().body, "GET /after?") << c.codings;
        } else {
            EXPECT_TRUE(reply.head.starts_with("HTTP/1.1 400")) << c.codings << ": " << reply.head;
            EXPECT_TRUE(client.closedByServer()) << c.codings;
        }
    }
}

// At the connection cap, a new connection takes the place of the one idle the longest: the
// oldest kept-alive connections are closed, the newest still serve.
TEST_F(ServerTest, AtTheCapTheOldestIdleConnectionGivesWay) {
    http::ServerOptions options;
    options.maxConnections = 8;
    start(options);
    std::vector<std::unique_ptr<Client>> hoard;
    for (int i = 0; i < 20; ++i) {
        hoard.push_back(std::make_unique<Client>(port));
        hoard.back()->send(get("/hoard"));
        ASSERT_EQ(hoard.back()->read().body, "GET /hoard?") << i;
    }
    Client editor(port);
    editor.send(get("/editor"));
    EXPECT_EQ(editor.read().body, "GET /editor?");
    // The first ones were closed to make room; the last seven are still served.
    EXPECT_TRUE(hoard.front()->closedByServer());
    for (std::size_t i = hoard.size() - 7; i < hoard.size(); ++i) {
        hoard[i]->send(get("/again"));
        EXPECT_EQ(hoard[i]->read().body, "GET /again?") << i;
    }
}

// When every connection at the cap is busy with a request, the new one is closed unread and the
// busy ones finish.
TEST_F(ServerTest, AtTheCapWithNoneIdleTheNewConnectionIsClosed) {
    http::ServerOptions options;
    options.maxConnections = 4;
    start(options);
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<Client>(port));
        busy.back()->send(get("/worker/gated"));
    }
    ASSERT_TRUE(eventually([&] { return gated == 4; }));
    Client late(port);
    late.send(get("/late"));
    EXPECT_TRUE(late.read().closed);
    gate_.open();
    for (auto& client : busy) EXPECT_EQ(client->read().body, "GET /worker/gated?");
    EXPECT_EQ(calls, 4);
}

TEST(ServerConnectionCap, HalfTheDescriptorsWithinBounds) {
    struct Case {
        std::uint64_t descriptors;
        std::size_t cap;
    };
    for (const auto& c : {Case{0, 16}, Case{20, 16}, Case{256, 128}, Case{1024, 512},
                          Case{1u << 20, http::kMaxConnections}}) {
        EXPECT_EQ(http::connectionCap(c.descriptors), c.cap) << c.descriptors;
    }
}

// A connection waiting for its request holds no buffer for a body: thousands of idle
// connections must not cost tens of kilobytes each.
TEST(ServerSession, AnIdleConnectionIsSmall) {
    EXPECT_LT(sizeof(http::Session), std::size_t{2048});
}

// What a completion throws on the I/O thread (the parser, the server's own code) ends that
// completion and the connection it held; it is counted, and the context runs on.
TEST(ServerRunLoop, AThrowingCompletionIsCountedAndTheRestRuns) {
    net::io_context io;
    auto guard = net::make_work_guard(io);
    int faults = 0;
    int ran = 0;
    auto connection = std::make_shared<int>(1);
    std::weak_ptr<int> watch = connection;
    net::post(io, [held = std::move(connection)] { throw std::length_error("field too large"); });
    net::post(io, [&] { ++ran; });
    net::post(io, [] { throw 42; });
    net::post(io, [&] {
        ++ran;
        guard.reset();
    });
    std::thread running([&] { http::runCatching(io, [&] { ++faults; }); });
    running.join();  // returns once the context has run out of work
    EXPECT_EQ(faults, 2);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(watch.expired());
}

}  // namespace

namespace {

// Refused connections drain what their clients still send for a while; a flood of them (from
// another account) must not hold the connection cap against the agent's own user.
TEST(ServerAdmit, DrainingRefusedConnectionsGiveWayAtTheCap) {
    std::atomic<int> judged{0};
    http::ServerOptions options;
    options.port = 0;
    options.maxConnections = 4;
    options.admit = [&](const http::ConnectionEnds&) { return ++judged > 4; };
    http::Server server(
        options, [](const http::Request&, http::Response& response) { response.body = "served"; });
    ASSERT_TRUE(server.listen().ok());
    std::thread serving([&] { server.serve(); });
    {
        std::vector<std::unique_ptr<Client>> refused;
        for (int i = 0; i < 4; ++i) {
            refused.push_back(std::make_unique<Client>(server.port()));
            EXPECT_TRUE(refused.back()->read().head.starts_with("HTTP/1.1 403 ")) << i;
        }
        Client own(server.port());
        ASSERT_TRUE(own.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n"));
        EXPECT_EQ(own.read().body, "served");
    }
    server.shutdown(1s);
    serving.join();
}

}  // namespace
