#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "api/http_names.h"
#include "base/json.h"
#include "base/result.h"

namespace agent {
class Agent;
}

namespace api {

// Which requests of a route must pass the token guard before its handler runs.
enum class Guarded {
    Never,      // nothing changes through it
    Always,     // every method; the guard itself refuses anything but a POST
    UnlessGet,  // a GET only reads; every other method changes something
    OnlyPost,   // a GET only reads and other methods are refused by the handler (405)
};

// How a route runs. A route that may block (it waits on the UI thread, or writes the disk and
// flushes it) runs off the server's I/O thread, so that health checks and pings from other tabs
// keep their answers fast meanwhile.
struct RouteOptions {
    Guarded guarded = Guarded::Never;
    bool mayBlock = false;
};

// The check a guarded request must pass: the agent's MutationGuard.
using Guard = std::function<bool(const Request&)>;

// Exact-path routing; "/" takes every path without its own entry. The token guard is declared
// per route here, where the routes are registered, and applied before any handler reads the
// body: a refused request gets 403 "Forbidden" and changes nothing.
class Router {
public:
    // Without a guard every guarded request is refused.
    Router() = default;
    explicit Router(Guard guard) : guard_(std::move(guard)) {}

    void handle(std::string path, Handler handler, RouteOptions options = {});
    // The route for `path`, or the "/" route.
    const Handler* find(std::string_view path) const;
    bool mayBlock(std::string_view path) const;
    void serve(const Request& request, Response& response) const;

private:
    struct Route {
        Handler handler;
        RouteOptions options;
    };
    const Route* route(std::string_view path) const;
    bool admitted(const Route& route, const Request& request) const;

    Guard guard_;
    std::map<std::string, Route, std::less<>> routes_;
};

// What the agent serves: the route table behind the host guard.
class Api {
public:
    explicit Api(Router router) : router_(std::move(router)) {}
    void operator()(const Request& request, Response& response) const;
    bool mayBlock(const Request& request) const { return router_.mayBlock(request.path); }

private:
    Router router_;
};

Api makeAPI(agent::Agent& agent);

// The host guard: a foreign Host gets 403 "Invalid host" and nothing else runs; otherwise the
// security headers are set and `next` runs.
void onlyLocalHost(const Request& request, Response& response, const Router& next);

// The router's guard: MutationGuard with the agent's token and port.
Guard tokenGuard(const agent::Agent& agent);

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
