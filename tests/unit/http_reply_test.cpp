// The server's pieces that need no socket: the reply writer, the Host rule and the admission of
// a connection. The server tests drive the same paths over real connections.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "http/refusals.h"
#include "http/reply_writer.h"

namespace {

using namespace std::string_literals;

http::Response reply(int status, std::string body) {
    http::Response response;
    response.status = status;
    response.headers.set("Content-Type", "text/plain");
    response.body = std::move(body);
    return response;
}

bool hasLine(const std::string& head, const std::string& line) {
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(ReplyWriter, StatusLineLengthConnectionAndBodyFollowTheRequest) {
    struct Case {
        int status;
        unsigned version;
        bool keepAlive;
        bool head;
        const char* statusLine;
        const char* connection;  // the Connection line, or nullptr for none
        bool length;             // a Content-Length line is there
        bool body;               // the body goes out
    };
    const Case cases[] = {
        {200, 11, true, false, "HTTP/1.1 200 OK", nullptr, true, true},
        {200, 11, false, false, "HTTP/1.1 200 OK", "Connection: close", true, true},
        {200, 10, true, false, "HTTP/1.0 200 OK", "Connection: keep-alive", true, true},
        {200, 10, false, false, "HTTP/1.0 200 OK", nullptr, true, true},
        // HEAD: the length of the body it would have had, and no body.
        {200, 11, true, true, "HTTP/1.1 200 OK", nullptr, true, false},
        // Replies that carry no body have no length either.
        {204, 11, true, false, "HTTP/1.1 204 No Content", nullptr, false, false},
        {304, 11, true, false, "HTTP/1.1 304 Not Modified", nullptr, false, false},
        {101, 11, true, false, "HTTP/1.1 101 Switching Protocols", nullptr, false, false},
        {404, 11, true, false, "HTTP/1.1 404 Not Found", nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " v" + std::to_string(c.version) +
                     (c.keepAlive ? " keep-alive" : " close") + (c.head ? " HEAD" : ""));
        const auto wire = http::replyWire(reply(c.status, "hello"), c.version, c.keepAlive, c.head);
        EXPECT_EQ(wire.head.substr(0, wire.head.find("\r\n")), c.statusLine);
        EXPECT_TRUE(wire.head.ends_with("\r\n\r\n"));
        EXPECT_TRUE(hasLine(wire.head, "Content-Type: text/plain"));
        EXPECT_NE(wire.head.find("\r\nDate: "), std::string::npos);
        EXPECT_EQ(wire.head.find("\r\nConnection: ") != std::string::npos, c.connection != nullptr);
        if (c.connection) {
            EXPECT_TRUE(hasLine(wire.head, c.connection));
        }
        EXPECT_EQ(hasLine(wire.head, "Content-Length: 5"), c.length);
        EXPECT_EQ(wire.head.find("Content-Length") != std::string::npos, c.length);
        EXPECT_EQ(wire.body, c.body ? "hello" : "");
    }
}

TEST(ReplyWriter, AHandlersDateIsKeptAndLineBreaksInValuesAreBlanked) {
    auto response = reply(200, "");
    response.headers.set("Date", "Tue, 15 Dec 2026 06:17:45 GMT");
    response.headers.set("X-Note", "one\r\nSet-Cookie: two\0"s);
    const auto wire = http::replyWire(std::move(response), 11, true, false);
    EXPECT_TRUE(hasLine(wire.head, "Date: Tue, 15 Dec 2026 06:17:45 GMT"));
    EXPECT_EQ(wire.head.find("\r\nDate: ", wire.head.find("\r\nDate: ") + 1), std::string::npos);
    EXPECT_TRUE(hasLine(wire.head, "X-Note: one  Set-Cookie: two "));
    EXPECT_EQ(wire.head.find("\r\nSet-Cookie"), std::string::npos);
}

TEST(ReplyWriter, ARefusalIsPlainTextAndClosesTheConnection) {
    const auto wire = http::refusalWire(http::kMissingHost.status, http::kMissingHost.text);
    EXPECT_EQ(wire.head,
              "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Connection: close\r\nContent-Length: 45\r\n\r\n");
    EXPECT_EQ(wire.body, "400 Bad Request: missing required Host header");
}

TEST(Refusals, HostFields) {
    struct Case {
        std::size_t hostCount;
        unsigned version;
        const char* target;
        bool acceptable;
    };
    const Case cases[] = {
        {1, 11, "/", true},
        {2, 11, "/", false},
        {2, 10, "http://127.0.0.1:8765/", false},
        // HTTP/1.1 in origin form must name its host; HTTP/1.0 and absolute targets need not.
        {0, 11, "/api/health", false},
        {0, 10, "/api/health", true},
        {0, 11, "http://127.0.0.1:8765/api/health", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hostCount) + " v" + std::to_string(c.version) + " " +
                     c.target);
        EXPECT_EQ(http::hostFieldsAcceptable(c.hostCount, c.version, c.target), c.acceptable);
    }
}

TEST(Refusals, AdmissionTurnsDownUnknownEndsAndAThrowingCheck) {
    const http::ConnectionEnds ends{0x7F000001, 50000, 0x7F000001, 8765};
    const auto yes = [](const http::ConnectionEnds&) { return true; };
    const auto no = [](const http::ConnectionEnds&) { return false; };
    const auto throws = [](const http::ConnectionEnds&) -> bool {
        throw std::runtime_error("no owner");
    };
    const auto peerPort = [](const http::ConnectionEnds& e) { return e.peerPort == 50000; };
    EXPECT_TRUE(http::admits({}, ends));
    EXPECT_TRUE(http::admits({}, std::nullopt));
    EXPECT_TRUE(http::admits(yes, ends));
    EXPECT_TRUE(http::admits(peerPort, ends));
    EXPECT_FALSE(http::admits(yes, std::nullopt));
    EXPECT_FALSE(http::admits(no, ends));
    EXPECT_FALSE(http::admits(throws, ends));
}

}  // namespace
