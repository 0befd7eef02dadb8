#pragma once

// The one request builder of the tests: a request as the editor's own tab sends it, with every
// header a browser adds for a same-origin fetch, all of them good. A test that checks a refusal
// spoils the one header it is about.

#include <string>

#include "http/http.h"

namespace testing_support {

inline http::Request editorRequest(std::string method, std::string path, std::string body,
                                   const std::string& token) {
    http::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.target = request.path;
    request.host = "127.0.0.1:8765";
    request.headers.add("Host", request.host);
    request.headers.add("X-Macro-Token", token);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Origin", "http://127.0.0.1:8765");
    request.headers.add("Sec-Fetch-Site", "same-origin");
    request.body = std::move(body);
    return request;
}

}  // namespace testing_support
