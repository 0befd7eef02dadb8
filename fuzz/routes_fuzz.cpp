// Every request path through the agent's own route table: the host guard, the redirect of paths
// that are not in clean form, the exact-path lookup with its catch-all and the file route with
// its byte ranges. The agent has no token here, so no request may change anything: every
// guarded route must refuse, and nothing may fail with a 500.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "agent/agent.h"
#include "api/routes.h"
#include "fuzz_support.h"
#include "http/http.h"
#include "platform/platform.h"
#include "secureapi/guard.h"

using fuzzsupport::check;

namespace {

struct Served {
    platform::Platform platform = platform::makeNativePlatform();
    std::unique_ptr<agent::Agent> agent;
    std::unique_ptr<api::Api> api;

    Served() {
        char folder[] = "/tmp/qv-routes-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) fuzzsupport::fail("no scratch folder");
        agent = std::make_unique<agent::Agent>(platform);
        agent->setExePath(std::string(folder) + "/QuorvantileAgent");
        api = std::make_unique<api::Api>(api::makeAPI(*agent));
    }
};

Served& served() {
    static Served instance;
    return instance;
}

bool cleanForm(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    if (path.find("//") != std::string::npos) return false;
    for (std::string_view bad : {"/./", "/../"}) {
        if (path.find(bad) != std::string::npos) return false;
    }
    return !path.ends_with("/.") && !path.ends_with("/..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const char* const kMethods[] = {"GET",     "HEAD", "POST",  "PUT", "DELETE",
                                           "OPTIONS", "get",  "PATCH", ""};
    static const char* const kHosts[] = {"127.0.0.1:8765", "localhost:8765", "LOCALHOST:8765",
                                         "127.0.0.1",      "[::1]:8765",     "evil.example:8765",
                                         "localhost.:8765"};
    static const char* const kStarts[] = {"/",
                                          "/api/status",
                                          "/api/events",
                                          "/api/boot",
                                          "/api/health",
                                          "/api/build",
                                          "/api/profiles",
                                          "/api/session/open",
                                          "/api/quit",
                                          "/index.html",
                                          "/app.v17_6.js",
                                          "/QuorvantileRemove.exe",
                                          "/api/",
                                          "//",
                                          "/./",
                                          "/../",
                                          "/API/STATUS",
                                          ""};

    http::Request request;
    request.method = in.ConsumeBool() ? std::string(in.PickValueInArray(kMethods))
                                      : in.ConsumeRandomLengthString(8);
    request.host = in.ConsumeIntegral<std::uint8_t>() < 230
                       ? std::string(in.PickValueInArray(kHosts))
                       : in.ConsumeRandomLengthString(24);
    request.path = std::string(in.PickValueInArray(kStarts)) + in.ConsumeRandomLengthString(64);
    request.rawQuery = in.ConsumeBool() ? in.ConsumeRandomLengthString(16) : std::string();
    request.target = request.path;
    request.headers.add("Host", request.host);
    if (in.ConsumeBool()) request.headers.add("Range", in.ConsumeRandomLengthString(40));
    if (in.ConsumeBool()) request.headers.add("If-Range", "x");

    const std::string clean = api::cleanPath(request.path);
    check(cleanForm(clean), "a cleaned path is in clean form", clean);
    check(api::cleanPath(clean) == clean, "cleaning a clean path changes nothing", clean);
    const std::string escaped = api::escapePath(clean);
    for (const char c : escaped) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("-_.~$&+,/:;=@%").find(c) != std::string_view::npos;
        check(plain, "an escaped path holds only characters that stay inside its URL", escaped);
    }

    http::Response response;
    (*served().api)(request, response);
    check(response.status != 500, "no request fails inside a handler", request.path);

    if (!secureapi::allowedHost(request.host, "8765")) {
        check(response.status == 403 && response.body == "Invalid host\n",
              "a foreign Host gets 403 Invalid host", request.host);
        check(!response.headers.has("X-Frame-Options"),
              "a foreign Host gets none of the security headers", request.host);
        return 0;
    }
    check(response.headers.get("X-Content-Type-Options") == "nosniff",
          "every reply past the host guard is nosniff", request.path);
    check(response.headers.get("X-Frame-Options") == "DENY",
          "every reply past the host guard refuses framing", request.path);

    if (clean != request.path) {
        check(response.status == 301, "a path out of clean form is redirected", request.path);
        std::string location = escaped;
        if (!request.rawQuery.empty()) location += "?" + request.rawQuery;
        check(response.headers.get("Location") == location, "the redirect goes to the clean form",
              request.path);
        return 0;
    }
    // Nothing under /api/ changes without the token: only reads and the health check's
    // preflight succeed there. (The file route serves its read-only files to any method.)
    const bool reads =
        request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS";
    if (!reads && request.path.starts_with("/api/")) {
        check(response.status >= 300, "a request under /api/ that is not a read changes nothing",
              request.method + " " + request.path);
    }
    if (response.status == 206 && response.headers.has("Content-Range")) {
        const std::string_view range = response.headers.get("Content-Range");
        const auto dash = range.find('-');
        const auto slash = range.find('/');
        check(range.starts_with("bytes ") && dash != std::string_view::npos &&
                  slash != std::string_view::npos,
              "a partial reply names its range", range);
        const auto first =
            std::strtoull(std::string(range.substr(6, dash - 6)).c_str(), nullptr, 10);
        const auto last = std::strtoull(
            std::string(range.substr(dash + 1, slash - dash - 1)).c_str(), nullptr, 10);
        check(last >= first && response.body.size() == last - first + 1,
              "a partial reply holds exactly its range", range);
    }
    return 0;
}
