#pragma once

// The request parser of the server: Beast's framing (the start line, the fields, bodies by
// Content-Length or chunked) feeding the server's own Request, with the server's own limits.
// Beast's field container keeps each field's length in 16 bits and throws on a longer one, so
// the fields are kept here instead, in plain strings: no input can make the parser throw.
// Seen by the session and the framing fuzz target only: it brings Boost.Beast with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/beast/http/basic_parser.hpp>

#include "http/http.h"
#include "http/server.h"

namespace http {

struct ReadLimits {
    std::size_t head = kHeadLimitBytes;
    std::size_t rawHead = kRawHeadLimitBytes;
    std::size_t body = kMaxBodyBytes;  // bytes kept at most; one more marks the body as cut
};

// Watches a head come in, before it is whole: Beast reads the fields only once the head has
// ended, so without this a head over the limit would be read up to the raw limit before the 431.
// Counts the bytes of the start line and of every field line but a Cookie one (a folded line
// goes with the field it continues) against the head limit, and every byte against the raw
// limit. Stops at the empty line that ends the head.
class HeadScanner {
public:
    enum class State { More, Done, TooLarge };
    explicit HeadScanner(const ReadLimits& limits)
        : limit_(limits.head), rawLimit_(limits.rawHead) {}
    // Looks at the next bytes of the connection; once Done or TooLarge, the rest is not looked at.
    State feed(std::string_view bytes);

private:
    static constexpr std::size_t kPrefix = 7;  // "cookie:"

    std::size_t limit_;
    std::size_t rawLimit_;
    std::size_t counted_ = 0;
    std::size_t raw_ = 0;
    State state_ = State::More;
    bool startLine_ = true;
    std::size_t lineLength_ = 0;
    std::array<char, kPrefix> prefix_{};
    bool decided_ = false;  // whether the current line is known to be a cookie's or not
    bool cookie_ = false;
    bool lastWasCookie_ = false;
};

class RequestReader final : public boost::beast::http::basic_parser<true> {
public:
    explicit RequestReader(ReadLimits limits);

    // The request as read so far: method, target and fields once the head is done, the body
    // as it comes. The path, query and host are the session's to fill in.
    Request& request() { return request_; }
    [[nodiscard]] unsigned httpVersion() const { return version_; }
    [[nodiscard]] std::size_t hostCount() const { return hostCount_; }
    // A Transfer-Encoding field was sent. Whether it ends in "chunked" is Beast's chunked().
    [[nodiscard]] bool transferEncoded() const { return transferEncoded_; }
    [[nodiscard]] bool expectsContinue() const { return expectsContinue_; }
    // The body went on beyond the limit: the request holds its first `body + 1` bytes, and the
    // parse stopped with error::body_limit.
    [[nodiscard]] bool bodyCut() const { return request_.bodyTruncated; }

private:
    void on_request_impl(boost::beast::http::verb method, boost::beast::string_view methodText,
                         boost::beast::string_view target, int version,
                         boost::beast::error_code& ec) override;
    void on_response_impl(int code, boost::beast::string_view reason, int version,
                          boost::beast::error_code& ec) override;
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, boost::beast::error_code& ec) override;
    void on_header_impl(boost::beast::error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                           boost::beast::error_code& ec) override;
    std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions,
                              boost::beast::error_code& ec) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view body,
                                   boost::beast::error_code& ec) override;
    void on_finish_impl(boost::beast::error_code& ec) override;

    // Counts `bytes` of head against the limit; false (and `ec` set) beyond it.
    bool count(std::size_t bytes, boost::beast::error_code& ec);
    std::size_t take(std::string_view piece, boost::beast::error_code& ec);

    ReadLimits limits_;
    Request request_;
    unsigned version_ = 11;
    std::size_t headBytes_ = 0;
    std::size_t hostCount_ = 0;
    bool headDone_ = false;  // fields after the head are a chunked body's trailer
    bool transferEncoded_ = false;
    bool expectsContinue_ = false;
};

}  // namespace http
