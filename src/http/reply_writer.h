#pragma once

// The reply writer: a Response becomes the bytes sent on the connection. The replies are written
// out by hand: one pass over our few fields costs far less than Beast's field container and
// serializer, and the health check lives on this path.

#include <string>
#include <string_view>

#include "http/http.h"

namespace http {

// A reply on its way out: the status line and fields, then the body.
struct Wire {
    std::string head;
    std::string body;
};

// The reply to a request of HTTP `version` (10 or 11). `keepAlive`: the connection stays open
// for the next request; `head`: the request was HEAD, so the body is left out (its length is
// still given). A reply that must not carry a body (1xx, 204, 304) gets no Content-Length.
Wire replyWire(Response&& response, unsigned version, bool keepAlive, bool head);

// A refusal in plain text; the connection closes after it.
Wire refusalWire(int status, std::string_view text);

}  // namespace http
