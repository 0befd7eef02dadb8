// The server's own request parsing: the head scanner and the request reader (Beast's framing of
// the start line, the fields and Content-Length or chunked bodies), driven the way a connection
// drives them: bytes arrive in pieces into a buffer with the connection's maximum, requests
// follow each other on one connection, and a request the server would refuse ends it. Nothing
// may throw, no limit may be passed, no cookie may reach a handler.
//
// The first byte of an input chooses the size of the pieces; the rest is the bytes sent, or a
// recipe for a large input (fuzz_support.h), so that heads and chunk lines past the limits are
// reached.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>

#include "fuzz_support.h"
#include "http/request_reader.h"

using fuzzsupport::check;

namespace {

namespace bhttp = boost::beast::http;

constexpr std::size_t kReadPiece = 65536;

// Test-sized limits, so that the fuzzer meets them with small inputs too, and the server's own.
struct Connection {
    http::ReadLimits limits;
    std::string_view wire;
    std::size_t sent = 0;
    std::size_t piece = 1;
    boost::beast::flat_buffer buffer;

    std::string_view unscanned(std::size_t from) const {
        const auto data = buffer.data();
        return {static_cast<const char*>(data.data()) + from, data.size() - from};
    }
    // Moves the next piece of the wire into the buffer, as far as its maximum lets it; false when
    // nothing more could come (the wire is all sent, or the buffer is full).
    bool receive() {
        if (sent == wire.size() || buffer.size() >= buffer.max_size()) return false;
        const std::size_t n =
            std::min({piece, wire.size() - sent, kReadPiece, buffer.max_size() - buffer.size()});
        auto room = buffer.prepare(n);
        std::copy_n(wire.data() + sent, n, static_cast<char*>(room.data()));
        buffer.commit(n);
        sent += n;
        return true;
    }
};

// One request on the connection; false when the connection ends with it.
bool serveOne(Connection& c) {
    http::HeadScanner scanner(c.limits);
    c.buffer.max_size(std::max(c.buffer.size(), c.limits.rawHead + kReadPiece));
    auto state = scanner.feed(c.unscanned(0));
    while (state == http::HeadScanner::State::More) {
        const std::size_t before = c.buffer.size();
        if (!c.receive()) return false;  // the client stopped part way: closed unanswered
        state = scanner.feed(c.unscanned(before));
    }
    if (state == http::HeadScanner::State::TooLarge) return false;  // 431

    http::RequestReader reader(c.limits);
    boost::beast::error_code ec;
    while (!reader.is_header_done()) {
        const std::size_t used = reader.put(c.buffer.data(), ec);
        c.buffer.consume(used);
        if (ec == bhttp::error::need_more) {
            if (!c.receive()) return false;
            continue;
        }
        if (ec) return false;  // 400 or 431
    }
    if (reader.transferEncoded() && !reader.chunked()) return false;  // 400

    // The body: what waits in the buffer is only a chunk line or a trailer.
    c.buffer.max_size(std::max(c.buffer.size(), c.limits.head));
    reader.eager(true);
    while (!reader.is_done()) {
        const std::size_t used = reader.put(c.buffer.data(), ec);
        c.buffer.consume(used);
        if (ec == bhttp::error::body_limit && reader.bodyCut()) break;
        // In the middle of a body Beast asks for more by taking nothing, as its read loop knows.
        if (!ec && used == 0) ec = bhttp::error::need_more;
        if (ec == bhttp::error::need_more) {
            if (c.receive()) continue;
            if (c.buffer.size() >= c.buffer.max_size()) return false;  // 400: a line too long
            reader.put_eof(ec);
            return false;
        }
        if (ec) return false;
    }

    const http::Request& request = reader.request();
    check(request.body.size() <= c.limits.body + 1, "the body stays within the cap",
          std::to_string(request.body.size()));
    check(request.bodyTruncated == (request.body.size() > c.limits.body),
          "a body is marked cut exactly when it went beyond the cap");
    std::size_t kept = request.method.size() + request.target.size();
    for (const auto& [name, value] : request.headers.fields()) {
        check(!boost::beast::iequals(name, "cookie"), "no cookie reaches a handler", name);
        kept += name.size() + value.size();
    }
    check(kept <= c.limits.head, "the fields kept stay within the head limit",
          std::to_string(kept));
    check(c.buffer.size() <= c.limits.rawHead + 2 * kReadPiece, "the buffer keeps its maximum",
          std::to_string(c.buffer.size()));
    return !request.bodyTruncated && reader.keep_alive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string wire =
        fuzzsupport::expand(data + 1, size - 1, http::kRawHeadLimitBytes + 4 * kReadPiece);
    Connection c;
    // Small limits on odd piece sizes, the server's own on even ones.
    if (data[0] & 1U) c.limits = http::ReadLimits{512, 4096, 1024};
    c.wire = wire;
    c.piece = 1 + (static_cast<std::size_t>(data[0]) * 131) % 8192;
    try {
        for (int requests = 0; requests < 16 && serveOne(c); ++requests) {
        }
    } catch (const std::exception& error) {
        fuzzsupport::fail("the parser threw", error.what());
    } catch (...) {
        fuzzsupport::fail("the parser threw");
    }
    return 0;
}
