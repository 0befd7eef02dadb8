#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "api/http.h"
#include "base/json.h"
#include "base/result.h"

namespace agent {
class Agent;
}

namespace api {

inline constexpr std::string_view kPort = "8765";
inline constexpr std::size_t kMaxBodyBytes = 2097152;

// Exact-path routing; "/" takes every path without its own entry. A route that may block (it
// waits on the UI thread, or writes the disk and flushes it) runs off the server's I/O thread,
// so that health checks and pings from other tabs keep their answers fast meanwhile.
class Router {
public:
    void handle(std::string path, Handler handler, bool mayBlock = false);
    // The route for `path`, or the "/" route.
    const Handler* find(std::string_view path) const;
    bool mayBlock(std::string_view path) const;
    void serve(const Request& request, Response& response) const;

private:
    struct Route {
        Handler handler;
        bool mayBlock = false;
    };
    const Route* route(std::string_view path) const;

    std::map<std::string, Route, std::less<>> routes_;
};

// What the agent serves: the route table behind the host guard.
class Api {
public:
    explicit Api(Router router) : router_(std::move(router)) {}
    void operator()(const Request& request, Response& response) const;
    bool mayBlock(const Request& request) const {
        return router_.mayBlock(request.path);
    }

private:
    Router router_;
};

Api makeAPI(agent::Agent& agent);

// The host guard: a foreign Host gets 403 "Invalid host" and nothing else runs; otherwise the
// security headers are set and `next` runs.
void onlyLocalHost(const Request& request, Response& response, const Router& next);

// MutationGuard with the agent's token and port: endpoints that change something answer 403
// "Forbidden" when it fails, before reading the body.
bool apiGuard(const agent::Agent& agent, const Request& request);

// 200 with `json` (already encoded by json::Writer) and a line feed.
void serveJSON(Response& response, std::string json);
// 200 with {"ok":true}: a change with nothing else to report.
void serveOk(Response& response);
// A plain-text refusal: the message and a line feed.
void httpError(Response& response, int status, std::string_view message);
// Decodes the first JSON value of the body, refusing bodies whose value runs past 2 MiB.
[[nodiscard]] base::Result<json::Value> payload(const Request& request);

// Path handling shared by the router and the file route.
// A decoded path made fit for a URL again: bytes other than letters, digits and
// "-_.~$&+,/:;=@" become %XX.
std::string escapePath(std::string_view path);
std::string cleanPath(std::string_view path);
// A permanent redirect to `location`, as file servers answer.
void redirect(Response& response, std::string location, bool withBody);

}  // namespace api
