#pragma once

// Plain request and reply records that cross the line between the HTTP server and the handlers,
// so that routes, guards and endpoints are ordinary code, testable without sockets.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace api {

// Header fields in arrival order; names compare without regard to letter case.
class Headers {
public:
    // The first value of `name`, or "" when absent.
    std::string_view get(std::string_view name) const;
    bool has(std::string_view name) const;
    // Replaces every earlier value of `name`.
    void set(std::string_view name, std::string_view value);
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
    std::string method;  // as sent, letter case included
    std::string target;  // the request target as sent
    std::string path;    // the decoded path, without the query
    std::string rawQuery;
    std::string host;    // from an absolute target, else the Host header
    Headers headers;
    std::string body;    // at most the server's body cap
    bool bodyTruncated = false;  // the body went on beyond the cap
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
};

using Handler = std::function<void(const Request&, Response&)>;

bool equalFold(std::string_view a, std::string_view b);

}  // namespace api
