#pragma once

#include <string_view>

#include "http/http.h"

namespace http {

// Fills path, query and host of `request` from the request target: origin form ("/path?query")
// or absolute form ("http://host/path"), whose authority is the request's host whatever the Host
// header says. The path is percent-decoded. False for a target the server refuses with 400.
bool parseTarget(std::string_view target, Request& request);

}  // namespace http
