#pragma once

// Plain request and reply records that cross the line between the HTTP server and the handlers,
// so that routes, guards and endpoints are ordinary code, testable without sockets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// Where the agent listens: loopback only, one fixed port.
inline constexpr std::uint16_t kPort = 8765;
inline constexpr std::string_view kPortText = "8765";
inline constexpr std::string_view kEditorAddress = "http://127.0.0.1:8765";
// Request bodies are read into memory up to this many bytes; a longer one is refused.
inline constexpr std::size_t kMaxBodyBytes = 2097152;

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
    std::string host;  // from an absolute target, else the Host header
    Headers headers;
    std::string body;            // at most the server's body cap
    bool bodyTruncated = false;  // the body went on beyond the cap
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
};

using Handler = std::function<void(const Request&, Response&)>;

// 200 with `json` (already encoded by json::Writer) and a line feed.
void serveJSON(Response& response, std::string json);
// 200 with {"ok":true}: a change with nothing else to report.
void serveOk(Response& response);
// A plain-text refusal: the message and a line feed.
void httpError(Response& response, int status, std::string_view message);

}  // namespace http
