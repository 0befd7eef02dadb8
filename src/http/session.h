#pragma once

// One connection: reads each request whole, hands it to the handler (on the I/O thread or the
// worker pool), writes the reply and then reads the next, closes, or drains after a refusal.

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/refusals.h"
#include "http/reply_writer.h"
#include "http/server.h"

namespace http {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket socket, Server::Impl& server);
    ~Session();

    void start();
    // Answers 403 with `text` before reading anything, then closes.
    void turnDown(std::string text);
    // Called at shutdown: a connection that waits for its next request is closed at once.
    void closeIfIdle();

private:
    // What becomes of the connection once a reply is out.
    enum class AfterReply { ReadNext, Close, DrainThenClose };

    void waitForRequest(bool first);
    void readHeader();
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
    std::optional<boost::beast::http::request_parser<boost::beast::http::buffer_body>> parser_;
    std::array<char, 65536> chunk_{};
    std::size_t requested_ = 0;
    std::size_t drained_ = 0;
    std::string body_;
    bool truncated_ = false;
    bool idle_ = false;
    bool closed_ = false;
    std::chrono::steady_clock::time_point requestStart_;
    std::shared_ptr<void> writing_;  // keeps the message alive while it is written
    Server::Impl& server_;
};

}  // namespace http
