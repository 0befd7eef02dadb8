#pragma once

// The load of many open editor tabs on the agent, in process: a reader asks the API for one
// route without pause until told to stop.

#include <atomic>
#include <cstdint>

#include "api/routes.h"
#include "http/http.h"

namespace bench_load {

// GETs `path` from `api` until `done`, as the editor's poll does but with no pause between
// requests; each answer 200 adds one to `answered`.
inline void readWithoutPause(const api::Api& api, const char* path, const std::atomic<bool>& done,
                             std::atomic<std::int64_t>& answered) {
    http::Request request;
    request.method = "GET";
    request.path = path;
    request.host = "127.0.0.1:8765";
    request.headers.add("Host", request.host);
    while (!done) {
        http::Response response;
        api(request, response);
        if (response.status == 200) ++answered;
    }
}

}  // namespace bench_load
