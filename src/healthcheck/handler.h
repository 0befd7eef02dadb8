#pragma once

#include <string>

#include "http/http.h"

namespace healthcheck {

// The cross-origin identity check at /api/health, bound to the version it reports.
http::Handler handler(std::string version);

}  // namespace healthcheck
