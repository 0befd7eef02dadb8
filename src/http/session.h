#pragma once

// One connection: reads each request whole, hands it to the handler (on the I/O thread or the
// worker pool), writes the reply and then reads the next, closes, or drains after a refusal.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include "http/refusals.h"
#include "http/reply_writer.h"
#include "http/request_reader.h"
#include "http/server.h"

namespace http {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket socket, Server::Impl& server);
    ~Session();

    void start();
    // Answers 403 with `text` before reading anything, then closes.
    void turnDown(std::string text);
    // Called at shutdown and to make room for a new connection: a connection that waits for
    // its next request is closed at once.
    void closeIfIdle();

    // Read from the accepting side to choose which connection gives way to a new one: whether
    // this one waits for a request with nothing of it read (or only drains what a refused client
    // still sends), and since when (a number that grows with every request the server
    // finishes). `claimed` marks one already chosen.
    [[nodiscard]] bool idle() const { return idle_; }
    [[nodiscard]] std::uint64_t lastUsed() const { return lastUsed_; }
    std::atomic<bool> claimed{false};

private:
    // What becomes of the connection once a reply is out.
    enum class AfterReply { ReadNext, Close, DrainThenClose };

    void waitForRequest(bool first);
    [[nodiscard]] ReadLimits limits() const;
    void readHeader();
    void scanHead(std::string_view fresh);
    void parseHead();
    void readBody();
    void dispatch();
    void respond(std::shared_ptr<Response> response, bool head);
    void refuse(Refusal refusal);
    void send(std::shared_ptr<Wire> wire, AfterReply after);
    void drainThenClose();
    void drainSome();
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<RequestReader> parser_;
    std::optional<HeadScanner> scanner_;
    // Only a connection that drains a refused request reads into this; allocated then.
    std::unique_ptr<char[]> drainBuffer_;
    std::size_t drained_ = 0;
    bool truncated_ = false;  // the request's body went on beyond the cap
    std::atomic<bool> idle_{false};
    std::atomic<std::uint64_t> lastUsed_{0};
    bool closed_ = false;
    std::chrono::steady_clock::time_point requestStart_;
    std::shared_ptr<void> writing_;  // keeps the message alive while it is written
    Server::Impl& server_;
};

}  // namespace http
