#include "healthcheck/handler.h"

#include "http/http.h"
#include "base/json.h"

namespace healthcheck {

http::Handler handler(std::string version) {
    return [version = std::move(version)](const http::Request& request, http::Response& response) {
        // Readable from the product's web site on another origin, including from a public page
        // asking a private address (Private Network Access).
        response.headers.set("Access-Control-Allow-Origin", "*");
        response.headers.set("Access-Control-Allow-Methods", "GET, OPTIONS");
        response.headers.set("Access-Control-Allow-Private-Network", "true");
        response.headers.set("Access-Control-Allow-Headers", "Accept");
        response.headers.set("Cache-Control", "no-store");
        response.headers.set("Cross-Origin-Resource-Policy", "cross-origin");
        if (request.method == "OPTIONS") {
            response.status = 204;
            return;
        }
        if (request.method != "GET") {
            http::httpError(response, 405, "Method not allowed");
            return;
        }
        json::Writer w;
        w.beginObject();
        w.key("service").string("quorvantile-windows-agent");
        w.key("name").string("Quor Vantile");
        w.key("version").string(version);
        w.key("ready").boolean(true);
        w.endObject();
        response.headers.set("Content-Type", "application/json; charset=utf-8");
        response.status = 200;
        response.body = w.take() + "\n";
    };
}

}  // namespace healthcheck
