#include "api/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio.hpp>

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct Reply {
    std::string head;
    std::string body;
    bool closed = false;  // the server closed the connection after it
};

class Client {
public:
    explicit Client(unsigned short port) : socket_(io_) {
        socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    }
    // A server that already closed the connection shows in the next read, not here.
    void send(std::string_view raw) {
        boost::system::error_code ignored;
        net::write(socket_, net::buffer(raw), ignored);
    }
    // Reads one response (Content-Length framed), or notes that the connection ended.
    Reply read() {
        Reply reply;
        boost::system::error_code ec;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(ec)) {
                reply.closed = true;
                return reply;
            }
        }
        reply.head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        std::size_t length = 0;
        if (auto at = reply.head.find("Content-Length: "); at != std::string::npos) {
            length = std::stoul(reply.head.substr(at + 16));
        }
        if (reply.head.find("HTTP/1.1 100") == 0) return reply;
        while (buffer_.size() < length) {
            if (!fill(ec)) {
                reply.closed = true;
                return reply;
            }
        }
        reply.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return reply;
    }
    bool closedByServer() {
        boost::system::error_code ec;
        while (fill(ec)) {
        }
        return ec == net::error::eof || ec == net::error::connection_reset;
    }

private:
    bool fill(boost::system::error_code& ec) {
        char chunk[65536];
        const std::size_t n = socket_.read_some(net::buffer(chunk), ec);
        if (ec) return false;
        buffer_.append(chunk, n);
        return true;
    }

    net::io_context io_;
    tcp::socket socket_;
    std::string buffer_;
};

class ServerTest : public ::testing::Test {
protected:
    void start(api::ServerOptions options = {}) {
        options.port = 0;
        server_ = std::make_unique<api::Server>(
            options,
            [this](const api::Request& request, api::Response& response) {
                ++calls;
                lastBodySize = request.body.size();
                lastTruncated = request.bodyTruncated;
                lastHost = request.host;
                if (request.path == "/slow") {
                    // Ends when the test lets it go, or after 600 ms.
                    slowGate_.wait_for(600ms);
                    slowFinished = true;
                }
                if (request.path == "/throw") throw std::runtime_error("boom");
                response.headers.set("Content-Type", "text/plain");
                if (request.path.starts_with("/echo")) response.headers.set("X-Echo", request.path);
                response.body = request.method + " " + request.path + "?" + request.rawQuery;
            },
            [](const api::Request& request) { return request.path == "/slow"; });
        ASSERT_TRUE(server_->listen().ok());
        port = server_->port();
        thread_ = std::thread([this] { server_->serve(); });
    }

    void TearDown() override {
        if (server_) server_->shutdown(100ms);
        if (thread_.joinable()) thread_.join();
    }

    std::string get(std::string_view path) {
        return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n\r\n";
    }

    std::promise<void> releaseSlow_;
    std::shared_future<void> slowGate_ = releaseSlow_.get_future().share();
    std::atomic<bool> slowFinished{false};
    std::unique_ptr<api::Server> server_;
    std::thread thread_;
    unsigned short port = 0;
    std::atomic<int> calls{0};
    std::atomic<std::size_t> lastBodySize{0};
    std::atomic<bool> lastTruncated{false};
    std::string lastHost;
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
                            "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                            "GET / HTTP/1.1\r\n\r\n"}) {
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
    EXPECT_EQ(lastHost, "evil.example:8765");
}

TEST_F(ServerTest, OversizedBodyIsCutAtTheCapAndTheConnectionCloses) {
    api::ServerOptions options;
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
    exact.send("POST /fits HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
               "3e8\r\n" + std::string(1000, 'y') + "\r\n0\r\n\r\n");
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
    api::ServerOptions options;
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
    api::ServerOptions options;
    options.readHeaderTimeout = 1000ms;
    start(options);
    Client late(port);
    std::this_thread::sleep_for(1000ms);  // the limit's end, give or take the timer
    late.send("GET /late HTTP/1.1\r\n");
    std::this_thread::sleep_for(500ms);   // well before the first byte's time plus the limit
    late.send("Host: h\r\n\r\n");
    EXPECT_TRUE(late.read().closed);
    EXPECT_EQ(calls, 0);
}

TEST_F(ServerTest, HandlersOnTheWorkerPoolDoNotHoldUpTheIoThreads) {
    start();
    Client slow(port);
    slow.send(get("/slow"));
    while (calls == 0) std::this_thread::sleep_for(1ms);
    Client fast(port);
    fast.send(get("/fast"));
    EXPECT_EQ(fast.read().body, "GET /fast?");
    // The slow handler is still waiting for its release when the fast reply is in.
    EXPECT_FALSE(slowFinished);
    releaseSlow_.set_value();
    EXPECT_EQ(slow.read().body, "GET /slow?");
}

TEST_F(ServerTest, AThrowingHandlerAnswers500) {
    start();
    Client client(port);
    client.send(get("/throw") + get("/after"));
    EXPECT_EQ(client.read().head.substr(0, 12), "HTTP/1.1 500");
    EXPECT_EQ(client.read().body, "GET /after?");
}

TEST_F(ServerTest, ShutdownLetsRequestsInFlightFinishWithinTheGrace) {
    start();
    Client idle(port);
    idle.send(get("/first"));
    EXPECT_EQ(idle.read().body, "GET /first?");
    Client busy(port);
    busy.send(get("/slow"));
    std::this_thread::sleep_for(100ms);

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
    api::ServerOptions options;
    options.port = 0;
    api::Server first(options, [](const api::Request&, api::Response&) {});
    ASSERT_TRUE(first.listen().ok());
    options.port = first.port();
    api::Server second(options, [](const api::Request&, api::Response&) {});
    auto status = second.listen();
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().text().starts_with("listen tcp 127.0.0.1:" +
                                                  std::to_string(options.port) + ": bind: "))
        << status.error().text();
}

}  // namespace
