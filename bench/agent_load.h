#pragma once

// What the benches that load the agent share: a recording started as the API's claim starts
// one, and the load of many open editor tabs, in process: a reader asks the API for one route
// without pause until told to stop.

#include <atomic>
#include <cstdint>

#include "agent/agent.h"
#include "agent_probe.h"
#include "api/routes.h"
#include "http/http.h"
#include "input/recorder.h"
#include "timeline/timeline.h"

namespace bench_load {

// Starts (or restarts) a recording of the working macro, as startRecord's claim does.
inline void beginRecording(agent::Agent& agent) {
    agent::AgentProbe(agent).beginRecording(input::RecordClock::now());
}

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
