#include "http/request_reader.h"

#include <algorithm>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

namespace http {

namespace bhttp = boost::beast::http;

HeadScanner::State HeadScanner::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (state_ != State::More) break;
        if (++raw_ > rawLimit_) {
            state_ = State::TooLarge;
            break;
        }
        if (lineLength_ < kPrefix) prefix_[lineLength_] = c;
        ++lineLength_;
        if (decided_) {
            if (!cookie_) ++counted_;
        } else if (lineLength_ == 1 && !startLine_ && (c == ' ' || c == '\t')) {
            decided_ = true;  // a folded line: part of the field before it
            cookie_ = lastWasCookie_;
            if (!cookie_) ++counted_;
        } else if (lineLength_ == kPrefix || c == '\n') {
            decided_ = true;
            cookie_ = !startLine_ && lineLength_ == kPrefix &&
                      boost::beast::iequals(std::string_view(prefix_.data(), kPrefix), "cookie:");
            if (!cookie_) counted_ += lineLength_;
        }
        if (counted_ > limit_) {
            state_ = State::TooLarge;
            break;
        }
        if (c != '\n') continue;
        // An empty line ends the head (a first line that is empty is Beast's to refuse).
        if (lineLength_ == 1 || (lineLength_ == 2 && prefix_[0] == '\r')) state_ = State::Done;
        startLine_ = false;
        lastWasCookie_ = cookie_;
        lineLength_ = 0;
        decided_ = false;
        cookie_ = false;
    }
    return state_;
}

RequestReader::RequestReader(ReadLimits limits) : limits_(limits) {
    header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits_.rawHead, UINT32_MAX)));
    body_limit(boost::none);  // the body is cut at our own limit, in take()
}

bool RequestReader::count(std::size_t bytes, boost::beast::error_code& ec) {
    headBytes_ += bytes;
    if (headBytes_ <= limits_.head) return true;
    ec = bhttp::error::header_limit;
    return false;
}

void RequestReader::on_request_impl(bhttp::verb /*method*/, boost::beast::string_view methodText,
                                    boost::beast::string_view target, int version,
                                    boost::beast::error_code& ec) {
    // "METHOD SP target SP HTTP/x.y CRLF"
    if (!count(methodText.size() + target.size() + 12, ec)) return;
    request_.method = std::string(methodText);
    request_.target = std::string(target);
    version_ = static_cast<unsigned>(version);
}

void RequestReader::on_response_impl(int, boost::beast::string_view, int,
                                     boost::beast::error_code& ec) {
    ec = bhttp::error::bad_version;  // never called for a request parser
}

void RequestReader::on_field_impl(bhttp::field name, boost::beast::string_view nameText,
                                  boost::beast::string_view value, boost::beast::error_code& ec) {
    if (name == bhttp::field::cookie) return;
    // "name: value CRLF"
    if (!count(nameText.size() + value.size() + 4, ec)) return;
    // A trailer's fields only count: nothing the agent reads may come after the body.
    if (headDone_) return;
    if (name == bhttp::field::host) ++hostCount_;
    if (name == bhttp::field::transfer_encoding) transferEncoded_ = true;
    if (name == bhttp::field::expect && boost::beast::iequals(value, "100-continue")) {
        expectsContinue_ = true;
    }
    request_.headers.add(std::string_view(nameText), std::string_view(value));
}

void RequestReader::on_header_impl(boost::beast::error_code& /*ec*/) { headDone_ = true; }

void RequestReader::on_body_init_impl(const boost::optional<std::uint64_t>& length,
                                      boost::beast::error_code& /*ec*/) {
    if (length) {
        request_.body.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(*length, limits_.body + std::uint64_t{1})));
    }
}

std::size_t RequestReader::take(std::string_view piece, boost::beast::error_code& ec) {
    const std::size_t room = limits_.body + 1 - request_.body.size();
    const std::size_t taken = std::min(room, piece.size());
    request_.body.append(piece.substr(0, taken));
    if (request_.body.size() > limits_.body) {
        // The rest stays unread; the connection closes after the reply.
        request_.bodyTruncated = true;
        ec = bhttp::error::body_limit;
    }
    return taken;
}

std::size_t RequestReader::on_body_impl(boost::beast::string_view body,
                                        boost::beast::error_code& ec) {
    return take(std::string_view(body), ec);
}

void RequestReader::on_chunk_header_impl(std::uint64_t /*size*/,
                                         boost::beast::string_view extensions,
                                         boost::beast::error_code& ec) {
    // Extensions are framing the agent has no use for: together with the head they may take no
    // more than the head limit, however many chunks carry them.
    count(extensions.size(), ec);
}

std::size_t RequestReader::on_chunk_body_impl(std::uint64_t /*remain*/,
                                              boost::beast::string_view body,
                                              boost::beast::error_code& ec) {
    return take(std::string_view(body), ec);
}

void RequestReader::on_finish_impl(boost::beast::error_code& /*ec*/) {}

}  // namespace http
