#pragma once

// The plain HTTP values every endpoint speaks, by their short names inside `api`.

#include "http/http.h"

namespace api {

using http::Handler;
using http::httpError;
using http::Request;
using http::Response;
using http::serveJSON;
using http::serveOk;

}  // namespace api
