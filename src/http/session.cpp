// With server.cpp, the only translation units that see Boost.Beast: it compiles slowly, so
// everything else talks to the server through http::Request and http::Response.
#include "http/session.h"

#include <algorithm>
#include <utility>

#include "http/request_target.h"
#include "http/server_impl.h"

namespace http {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using Tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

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
        if (self->idle_) self->close();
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
                return self->refuse(kHeaderTooLarge);
            }
            if (ec &&
                ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
                return self->refuse(kBadRequest);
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
                    return self->refuse(kBadRequest);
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
    if (!parseTarget(request->target, *request)) return refuse(kBadRequest);
    if (!hostFieldsAcceptable(hostCount, message.version(), request->target)) {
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
    const auto& request = parser_->get();
    const bool keepAlive = request.keep_alive() && !truncated_ && !server_.stopping;
    auto wire =
        std::make_shared<Wire>(replyWire(std::move(*response), request.version(), keepAlive, head));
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

void Session::refuse(Refusal refusal) {
    auto wire = std::make_shared<Wire>(refusalWire(refusal.status, refusal.text));
    // Refused requests are mostly ones the server stopped reading part way.
    send(std::move(wire), AfterReply::DrainThenClose);
}

}  // namespace http
