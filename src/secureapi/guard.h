#pragma once

#include <string_view>

#include "http/http.h"

namespace secureapi {

// The Host names the agent's own loopback address: "127.0.0.1:<port>" exactly, or
// "localhost:<port>" in any letter case.
bool allowedHost(std::string_view host, std::string_view port);

// A same-origin JSON POST that carries the current token in X-Macro-Token.
bool mutationGuard(const http::Request& request, std::string_view token, std::string_view port);

// A same-origin GET that carries the current token in X-Macro-Token: for the routes that read
// something a page of another site must never see (the screen). The rules of mutationGuard but
// the method and the media type, as a GET has no body.
bool readGuard(const http::Request& request, std::string_view token, std::string_view port);

// The media type of a Content-Type value, lower-cased, or nothing when the value does not parse
// (parameters included).
bool parseMediaType(std::string_view value, std::string& mediaType);

}  // namespace secureapi
