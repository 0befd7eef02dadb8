#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/http_names.h"
#include "base/json.h"
#include "base/result.h"

namespace agent {
class Agent;
}

namespace sessions {
class Tracker;
}

namespace api {

// Which requests of a route must pass the token guard before its handler runs.
enum class Guarded {
    Never,      // nothing changes through it
    Always,     // every method; the guard itself refuses anything but a POST
    UnlessGet,  // a GET only reads; every other method changes something
    OnlyPost,   // a GET only reads; other methods are not guarded and get the route's 405
    Reading,    // every method, by the reading guard, which refuses anything but a GET: what
                // the route reads (the screen) is for the editor's own tab alone
};

// The methods a route answers, as a set of bits. Methods compare as sent: "get" is not GET.
using Methods = unsigned;
inline constexpr Methods kGet = 1U << 0U;
inline constexpr Methods kHead = 1U << 1U;
inline constexpr Methods kPost = 1U << 2U;
inline constexpr Methods kOptions = 1U << 3U;
bool allows(Methods methods, std::string_view method);

// The text of the 405 a method outside a route's set gets, unless the route names another.
inline constexpr std::string_view kWrongMethodText = "Method";

// One row of the route table.
struct Route {
    std::string path;
    Methods methods = kGet;
    Guarded guarded = Guarded::Never;
    // A route that may block (it waits on the UI thread, or writes the disk and flushes it) runs
    // off the server's I/O thread, so that health checks and pings from other tabs keep their
    // answers fast meanwhile.
    bool mayBlock = false;
    Handler handler;
    std::string_view wrongMethodText = kWrongMethodText;
};

// The check a guarded request must pass: the agent's secureapi::mutationGuard, or for the
// routes that read, its secureapi::readGuard.
using Guard = std::function<bool(const Request&)>;

// Exact-path routing over one table; "/" takes every path without its own row. For each request
// the router applies, in this order: the clean-path redirect, the token guard where the route
// declares it (403 "Forbidden", before any handler reads the body, so a refused request changes
// nothing), the route's methods (405), and only then the handler.
class Router {
public:
    // Without a guard every guarded request is refused. A path listed twice is a mistake in the
    // table and throws std::invalid_argument.
    explicit Router(std::vector<Route> routes) : Router(Guard(), std::move(routes)) {}
    Router(Guard guard, std::vector<Route> routes)
        : Router(std::move(guard), Guard(), std::move(routes)) {}
    Router(Guard guard, Guard readGuard, std::vector<Route> routes);

    // The rows served, in table order.
    const std::vector<Route>& routes() const { return routes_; }
    bool mayBlock(std::string_view path) const;
    void serve(const Request& request, Response& response) const;

private:
    // The row for `path`, or the "/" row.
    const Route* route(std::string_view path) const;
    bool admitted(const Route& route, const Request& request) const;

    Guard guard_;
    Guard readGuard_;
    std::vector<Route> routes_;
    std::map<std::string, std::size_t, std::less<>> rowByPath_;
};

// What the agent serves: the route table behind the host guard.
class Api {
public:
    explicit Api(Router router) : router_(std::move(router)) {}
    void operator()(const Request& request, Response& response) const;
    bool mayBlock(const Request& request) const { return router_.mayBlock(request.path); }
    const Router& router() const { return router_; }

private:
    Router router_;
};

// Every route the agent serves: the one table of paths, methods, guards and handlers. Sessions
// are kept by `tracker`.
std::vector<Route> routeTable(agent::Agent& agent, sessions::Tracker& tracker);

// The route table with the agent's own session tracker and token guard.
Api makeAPI(agent::Agent& agent);

// The host guard: a foreign Host gets 403 "Invalid host" and nothing else runs; otherwise the
// security headers are set and `next` runs.
void onlyLocalHost(const Request& request, Response& response, const Router& next);

// The router's guard: secureapi::mutationGuard with the agent's token and port.
Guard tokenGuard(const agent::Agent& agent);
// The router's guard of the routes that read: secureapi::readGuard with the same.
Guard readingGuard(const agent::Agent& agent);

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
