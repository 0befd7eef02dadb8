#pragma once

// The small HTTP/1.1 client the installer and the remover use to talk to a running agent on
// the loopback address. One connection per request, closed after it. Beast stays inside
// client.cpp, like the server's.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "http/http.h"

namespace http {

struct ClientOptions {
    // One limit for the whole exchange of a request: connecting, sending and reading the reply,
    // redirects included. Past it the request fails.
    std::chrono::milliseconds timeout{1000};
    // False: a redirect answer is taken as the answer itself. True: redirects are followed as
    // common client libraries do by default (at most 10; 301, 302 and 303 turn a POST into a
    // GET without a body; 307 and 308 repeat the request as it was).
    bool followRedirects = false;
};

struct ClientRequest {
    std::string method = "GET";
    std::string url;  // http://host[:port]/path
    Headers headers;
    std::string body;
    // Bytes of the reply body read at most; the rest is never read.
    std::size_t readLimit = std::size_t{1} << 20;
};

struct ClientReply {
    int status = 0;
    Headers headers;
    std::string body;  // at most the request's readLimit bytes
};

class Client {
public:
    explicit Client(ClientOptions options) : options_(options) {}

    // A transport failure (refused, reset, timed out, not HTTP) is an error; any status is an
    // answer.
    [[nodiscard]] base::Result<ClientReply> send(const ClientRequest& request) const;
    [[nodiscard]] base::Result<ClientReply> get(std::string url, std::size_t readLimit) const;

private:
    ClientOptions options_;
};

// What GET /api/boot tells a client about the agent that answers it. Members other than these
// two are ignored; a missing one reads as an empty text.
struct BootReply {
    std::string token;
    std::string version;
};

// Reads the first JSON value of `body` as a boot reply; what follows that value is not looked
// at, and a value cut off by a read limit fails.
[[nodiscard]] base::Result<BootReply> readBootReply(std::string_view body);

}  // namespace http
