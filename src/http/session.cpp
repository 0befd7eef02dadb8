// With server.cpp and request_reader.cpp, the only translation units that see Boost.Beast: it
// compiles slowly, so everything else talks to the server through http::Request and
// http::Response.
#include "http/session.h"

#include <algorithm>
#include <utility>

#include <boost/beast/http/read.hpp>

#include "http/request_target.h"
#include "http/server_impl.h"

namespace http {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using Tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Beast reads at most this much at a time into a connection's buffer.
constexpr std::size_t kReadPiece = 65536;
// What a refused request still sends is read in pieces of this size and dropped.
constexpr std::size_t kDrainPiece = 16384;

bool isBeastError(const beast::error_code& ec) {
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category();
}

}  // namespace

Session::Session(Tcp::socket socket, Server::Impl& server)
    : stream_(std::move(socket)), server_(server) {}

Session::~Session() { server_.forget(this); }

void Session::start() {
    net::dispatch(stream_.get_executor(),
                  [self = shared_from_this()] { self->waitForRequest(true); });
}

void Session::turnDown(std::string text) {
    net::dispatch(stream_.get_executor(), [self = shared_from_this(), text = std::move(text)] {
        // Whatever the client already sent is drained and dropped unparsed.
        self->refuse(Refusal{kTurnedDownStatus, text});
    });
}

void Session::closeIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        if (self->idle_) return self->close();
        // Its next request came first: it stays, and may be chosen again later.
        self->claimed = false;
    });
}

void Session::close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ec;
    stream_.socket().shutdown(Tcp::socket::shutdown_send, ec);
    stream_.close();
}

void Session::waitForRequest(bool first) {
    if (server_.stopping) return close();
    lastUsed_ = server_.nextUse();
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

ReadLimits Session::limits() const {
    return ReadLimits{server_.options.headerLimit, server_.options.rawHeaderLimit,
                      server_.options.bodyCap};
}

void Session::readHeader() {
    parser_.emplace(limits());
    scanner_.emplace(limits());
    // The buffer holds the head until its end has come, and at most one read beyond it: the
    // most a connection ever keeps unparsed.
    buffer_.max_size(std::max(buffer_.size(), server_.options.rawHeaderLimit + kReadPiece));
    stream_.expires_at(requestStart_ + server_.options.readHeaderTimeout);
    const auto data = buffer_.data();
    scanHead(std::string_view(static_cast<const char*>(data.data()), data.size()));
}

void Session::scanHead(std::string_view fresh) {
    switch (scanner_->feed(fresh)) {
        case HeadScanner::State::TooLarge: return refuse(kHeaderTooLarge);
        case HeadScanner::State::Done: return parseHead();
        case HeadScanner::State::More: break;
    }
    const std::size_t before = buffer_.size();
    if (before >= buffer_.max_size()) return refuse(kHeaderTooLarge);
    const std::size_t room = std::min(kReadPiece, buffer_.max_size() - before);
    stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this(), before](
                                                       beast::error_code ec, std::size_t n) {
        // The client ended or went silent part way through a head: nothing to answer.
        if (ec) return self->close();
        self->buffer_.commit(n);
        const auto data = self->buffer_.data();
        self->scanHead(std::string_view(static_cast<const char*>(data.data()) + before, n));
    });
}

void Session::parseHead() {
    // The whole head is in the buffer: Beast parses it without reading.
    bhttp::async_read_header(
        stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
                return self->refuse(kHeaderTooLarge);
            }
            if (ec && isBeastError(ec) && ec != bhttp::error::end_of_stream &&
                ec != bhttp::error::partial_message) {
                return self->refuse(kBadRequest);
            }
            if (ec) return self->close();
            // A coding other than chunked last leaves the body's length unknown: the request
            // cannot be framed, and whatever follows it on the connection cannot either.
            if (self->parser_->transferEncoded() && !self->parser_->chunked()) {
                return self->refuse(kBadRequest);
            }
            if (self->parser_->expectsContinue() && !self->parser_->is_done()) {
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
    // The body goes straight into the request as it is parsed; what waits in the buffer is only
    // a chunk-size line or a trailer not yet ended, and those count against the head limit.
    buffer_.max_size(std::max(buffer_.size(), server_.options.headerLimit));
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec == bhttp::error::body_limit && self->parser_->bodyCut()) ec = {};
                          if (ec) {
                              if (isBeastError(ec) && ec != bhttp::error::partial_message) {
                                  return self->refuse(kBadRequest);
                              }
                              return self->close();
                          }
                          self->dispatch();
                      });
}

void Session::dispatch() {
    stream_.expires_never();  // handlers take as long as they take; the write has its own limit
    truncated_ = parser_->bodyCut();
    auto request = std::make_shared<Request>(std::move(parser_->request()));
    request->host = std::string(request->headers.get("Host"));
    if (!parseTarget(request->target, *request)) return refuse(kBadRequest);
    if (!hostFieldsAcceptable(parser_->hostCount(), parser_->httpVersion(), request->target)) {
        return refuse(kMissingHost);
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
    const bool keepAlive = parser_->keep_alive() && !truncated_ && !server_.stopping;
    auto wire = std::make_shared<Wire>(
        replyWire(std::move(*response), parser_->httpVersion(), keepAlive, head));
    AfterReply after = AfterReply::ReadNext;
    // A body over the cap was left unread: the client may still be sending it.
    if (!keepAlive) after = truncated_ ? AfterReply::DrainThenClose : AfterReply::Close;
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
                         if (ec || after == AfterReply::Close) return self->close();
                         if (after == AfterReply::DrainThenClose) return self->drainThenClose();
                         self->waitForRequest(false);
                     });
}

void Session::drainThenClose() {
    beast::error_code ec;
    stream_.socket().shutdown(Tcp::socket::shutdown_send, ec);
    buffer_.clear();
    drained_ = 0;
    // Draining is a courtesy to a client already answered: a flood of refused connections (from
    // another account, say) must not hold the connection cap, so a draining one may give way too.
    lastUsed_ = server_.nextUse();
    idle_ = true;
    if (!drainBuffer_) drainBuffer_ = std::make_unique<char[]>(kDrainPiece);
    stream_.expires_after(kDrainTime);
    drainSome();
}

void Session::drainSome() {
    // Ends with the client's own close, the time limit (which closes the socket) or the byte
    // budget, whichever comes first.
    stream_.async_read_some(net::buffer(drainBuffer_.get(), kDrainPiece),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->drained_ += n;
                                if (ec || self->drained_ >= kDrainBytes) return self->close();
                                self->drainSome();
                            });
}

void Session::refuse(Refusal refusal) {
    auto wire = std::make_shared<Wire>(refusalWire(refusal.status, refusal.text));
    // Refused requests are mostly ones the server stopped reading part way.
    send(std::move(wire), AfterReply::DrainThenClose);
}

}  // namespace http
