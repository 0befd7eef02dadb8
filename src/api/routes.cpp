#include "api/routes.h"

#include <stdexcept>
#include <vector>

#include "agent/agent.h"
#include "agentversion/versions.h"
#include "api/control_endpoints.h"
#include "api/endpoints.h"
#include "api/profile_endpoints.h"
#include "api/screen_endpoints.h"
#include "api/session_endpoints.h"
#include "base/hex.h"
#include "healthcheck/handler.h"
#include "secureapi/guard.h"

namespace api {

bool allows(Methods methods, std::string_view method) {
    struct Named {
        std::string_view name;
        Methods bit;
    };
    static constexpr Named kNames[] = {
        {"GET", kGet}, {"HEAD", kHead}, {"POST", kPost}, {"OPTIONS", kOptions}};
    for (const auto& named : kNames) {
        if (method == named.name) return (methods & named.bit) != 0;
    }
    return false;
}

Router::Router(Guard guard, Guard readGuard, std::vector<Route> routes)
    : guard_(std::move(guard)), readGuard_(std::move(readGuard)), routes_(std::move(routes)) {
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        if (!rowByPath_.emplace(routes_[i].path, i).second) {
            throw std::invalid_argument("route listed twice: " + routes_[i].path);
        }
    }
}

const Route* Router::route(std::string_view path) const {
    if (auto it = rowByPath_.find(path); it != rowByPath_.end()) return &routes_[it->second];
    if (auto it = rowByPath_.find("/"); it != rowByPath_.end()) return &routes_[it->second];
    return nullptr;
}

bool Router::admitted(const Route& route, const Request& request) const {
    bool guarded = false;
    switch (route.guarded) {
        case Guarded::Never: guarded = false; break;
        case Guarded::Always: guarded = true; break;
        case Guarded::UnlessGet: guarded = request.method != "GET"; break;
        case Guarded::OnlyPost: guarded = request.method == "POST"; break;
        case Guarded::Reading: return readGuard_ && readGuard_(request);
    }
    return !guarded || (guard_ && guard_(request));
}

bool Router::mayBlock(std::string_view path) const {
    const Route* r = route(path);
    return r != nullptr && r->mayBlock;
}

void Router::serve(const Request& request, Response& response) const {
    // A path that is not in clean form is sent to its clean form before any route sees it.
    if (const std::string clean = cleanPath(request.path); clean != request.path) {
        // The path arrived percent-decoded; it goes back out escaped, so that whatever it holds
        // (a line break included) stays part of one URL.
        std::string location = escapePath(clean);
        if (!request.rawQuery.empty()) location += "?" + request.rawQuery;
        redirect(response, std::move(location),
                 request.method == "GET" || request.method == "HEAD");
        return;
    }
    const Route* r = route(request.path);
    if (r == nullptr) {
        httpError(response, 404, "404 page not found");
        return;
    }
    if (!admitted(*r, request)) {
        httpError(response, 403, "Forbidden");
        return;
    }
    if (!allows(r->methods, request.method)) {
        httpError(response, 405, r->wrongMethodText);
        return;
    }
    r->handler(request, response);
}

void Api::operator()(const Request& request, Response& response) const {
    onlyLocalHost(request, response, router_);
}

namespace {

void setSecurityHeaders(Response& response) {
    response.headers.set("X-Content-Type-Options", "nosniff");
    response.headers.set("Cache-Control", "no-store");
    response.headers.set("X-Frame-Options", "DENY");
    response.headers.set("Referrer-Policy", "no-referrer");
    response.headers.set("Content-Security-Policy",
                         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' "
                         "data:; connect-src 'self'; frame-ancestors 'none'");
}

}  // namespace

void onlyLocalHost(const Request& request, Response& response, const Router& next) {
    if (!secureapi::allowedHost(request.host, http::kPortText)) {
        httpError(response, 403, "Invalid host");
        return;
    }
    setSecurityHeaders(response);
    // Every reply past the host guard carries the security headers, a failed handler's too; and
    // nothing a handler throws may take the connection or the agent down with it.
    try {
        next.serve(request, response);
    } catch (...) {
        response = Response{};
        setSecurityHeaders(response);
        httpError(response, 500, "Internal Server Error");
    }
}

Guard tokenGuard(const agent::Agent& agent) {
    // The token is fixed before the server starts, so it is read without a lock.
    return [&agent](const Request& request) {
        return secureapi::mutationGuard(request, agent.apiToken(), http::kPortText);
    };
}

Guard readingGuard(const agent::Agent& agent) {
    return [&agent](const Request& request) {
        return secureapi::readGuard(request, agent.apiToken(), http::kPortText);
    };
}

base::Result<json::Value> payload(const Request& request) {
    const std::string_view body = std::string_view(request.body).substr(0, http::kMaxBodyBytes);
    auto value = json::parseFirst(body);
    // Whatever the decoder makes of a value cut off at the cap, the real reason is the size.
    if (!value && value.error().is(base::ErrorKind::EndOfInput) &&
        (request.bodyTruncated || request.body.size() > http::kMaxBodyBytes)) {
        return base::Error("http: request body too large");
    }
    return value;
}

std::string escapePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("-_.~$&+,/:;=@").find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            base::appendHex(out, byte, base::kHexUpper);
        }
    }
    return out;
}

std::string cleanPath(std::string_view path) {
    if (path.empty()) return "/";
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view part = path.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string clean;
    for (auto part : parts) {
        clean += '/';
        clean += part;
    }
    if (clean.empty()) return "/";
    // A trailing slash names a folder and is kept.
    if (path.back() == '/') clean += '/';
    return clean;
}

void redirect(Response& response, std::string location, bool withBody) {
    response.status = 301;
    response.headers.set("Location", location);
    if (withBody) {
        response.headers.set("Content-Type", "text/html; charset=utf-8");
        std::string escaped;
        for (char c : location) {
            switch (c) {
                case '<': escaped += "&lt;"; break;
                case '>': escaped += "&gt;"; break;
                case '&': escaped += "&amp;"; break;
                case '"': escaped += "&#34;"; break;
                case '\'': escaped += "&#39;"; break;
                default: escaped += c;
            }
        }
        response.body = "<a href=\"" + escaped + "\">Moved Permanently</a>.\n\n";
    }
}

std::vector<Route> routeTable(agent::Agent& agent, sessions::Tracker& tracker) {
    using Control = void (*)(agent::Agent&, const Request&, Response&);
    const auto bind = [&agent](Control handler) -> Handler {
        return [&agent, handler](const Request& q, Response& r) { handler(agent, q, r); };
    };
    // A route that changes something takes the guard and a case in the guard-table test, which
    // walks this table. Whatever saves a file (the workspace through stopAll, the F7 settings,
    // the Run value, the language, the saved macros) or waits on the UI thread may block; pure
    // copies of memory stay on the I/O thread.
    return {
        // The editor's files. Today's pages only GET them; HEAD is what a file server answers.
        {.path = "/", .methods = kGet | kHead, .handler = fileHandler()},
        {.path = "/api/build", .handler = buildHandler(), .wrongMethodText = "Method not allowed"},
        {.path = "/api/boot", .handler = bootHandler(agent)},
        // Probed cross-origin: OPTIONS answers the browser's preflight.
        {.path = "/api/health",
         .methods = kGet | kOptions,
         .handler = healthcheck::handler(std::string(agentversion::kAgentVersion)),
         .wrongMethodText = "Method not allowed"},
        {.path = "/api/status", .handler = bind(status)},
        {.path = "/api/diagnostics", .handler = bind(diagnostics)},
        // What the screen shows is the user's: only the editor's own tab may read it.
        {.path = "/api/pixel",
         .guarded = Guarded::Reading,
         .mayBlock = true,
         .handler = pixelHandler(agent)},
        {.path = "/api/events",
         .methods = kGet | kPost,
         .guarded = Guarded::UnlessGet,
         .mayBlock = true,
         .handler = bind(events)},
        {.path = "/api/record",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(record)},
        {.path = "/api/stop",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(stop)},
        {.path = "/api/play",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(playStart)},
        {.path = "/api/overlay",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(overlayStart)},
        {.path = "/api/hotkeys/config",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(hotkeysConfig)},
        {.path = "/api/settings",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(settings)},
        {.path = "/api/language",
         .methods = kGet | kPost,
         .guarded = Guarded::OnlyPost,
         .mayBlock = true,
         .handler = bind(language)},
        {.path = "/api/quit",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = bind(quit)},
        {.path = "/api/session/open",
         .methods = kPost,
         .guarded = Guarded::Always,
         .handler = sessionHandler(agent, tracker, "open")},
        {.path = "/api/session/ping",
         .methods = kPost,
         .guarded = Guarded::Always,
         .handler = sessionHandler(agent, tracker, "ping")},
        // Closing the last tab stops whatever runs, which saves the workspace.
        {.path = "/api/session/close",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = sessionHandler(agent, tracker, "close")},
        // Only the list of saved macros is open: it names them and changes nothing.
        {.path = "/api/profiles", .mayBlock = true, .handler = profileListHandler(agent)},
        {.path = "/api/profiles/save",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = profileSaveHandler(agent)},
        {.path = "/api/profiles/read",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = profileReadHandler(agent)},
        {.path = "/api/profiles/load",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = profileLoadHandler(agent)},
        {.path = "/api/profiles/delete",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = profileDeleteHandler(agent)},
        // GET compares the screens; POST changes the working macro's and writes its file.
        {.path = "/api/screen",
         .methods = kGet | kPost,
         .guarded = Guarded::UnlessGet,
         .mayBlock = true,
         .handler = screenHandler(agent)},
        {.path = "/api/screen/profile",
         .methods = kPost,
         .guarded = Guarded::Always,
         .mayBlock = true,
         .handler = profileScreenHandler(agent)},
    };
}

Api makeAPI(agent::Agent& agent) {
    return Api(Router(tokenGuard(agent), readingGuard(agent), routeTable(agent, agent.tabs())));
}

}  // namespace api
