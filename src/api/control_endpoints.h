#pragma once

// /api/status, /api/events, /api/record, /api/stop, /api/play, /api/overlay,
// /api/hotkeys/config, /api/settings, /api/language and /api/quit: the run, the working macro and
// the agent's settings. The route table binds each to the agent and declares its methods and
// guard; a handler sees only requests that passed both.

#include <cstdint>
#include <optional>
#include <string_view>

#include "api/http_names.h"
#include "base/json.h"
#include "base/result.h"

namespace agent {
class Agent;
}

namespace api {

// The working macro's revision (agent::WorkingMacro), as decimal digits: on the replies of
// GET /api/status, GET and POST /api/events and POST /api/profiles/load, so that an editor knows
// which macro it shows and learns of a newer one from its status poll without a new member in
// any reply body.
inline constexpr std::string_view kRevisionHeader = "X-Macro-Revision";
// The 409 of a push or save sent from an older revision than the agent's (the body's optional
// `revision`); a body without one is never refused for it.
inline constexpr std::string_view kStaleText = "Stale";

// Sets kRevisionHeader on `response`.
void markRevision(Response& response, std::uint64_t revision);
// The optional `revision` member of a request body: a count that names a working macro.
[[nodiscard]] base::Status readRevision(const json::Value& value,
                                        std::optional<std::uint64_t>& out);

void status(agent::Agent& agent, const Request& request, Response& response);
// GET /api/diagnostics: the desktop acted on and why, the hook thread's re-installs (count, last
// reason and time in ms since 1970), its queue's high-water mark and drops, and whether the
// foreground window runs elevated (null when unknown), and the warnings of the open or last
// recording ("recording": {"warnings": [{"code", "count"}]}). Read-only: only the host guard,
// like /api/status.
void diagnostics(agent::Agent& agent, const Request& request, Response& response);
void events(agent::Agent& agent, const Request& request, Response& response);
void record(agent::Agent& agent, const Request& request, Response& response);
void stop(agent::Agent& agent, const Request& request, Response& response);
void playStart(agent::Agent& agent, const Request& request, Response& response);
void overlayStart(agent::Agent& agent, const Request& request, Response& response);
void hotkeysConfig(agent::Agent& agent, const Request& request, Response& response);
void settings(agent::Agent& agent, const Request& request, Response& response);
void language(agent::Agent& agent, const Request& request, Response& response);
void quit(agent::Agent& agent, const Request& request, Response& response);

}  // namespace api
