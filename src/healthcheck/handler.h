#pragma once

#include <string>

#include "api/http.h"

namespace healthcheck {

// The cross-origin identity check at /api/health, bound to the version it reports.
api::Handler Handler(std::string version);

}  // namespace healthcheck
