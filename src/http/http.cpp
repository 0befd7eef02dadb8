#include "http/http.h"

#include <algorithm>

#include "base/utf.h"

namespace http {

std::string_view Headers::get(std::string_view name) const {
    for (const auto& [key, value] : fields_) {
        if (base::equalFoldAscii(key, name)) return value;
    }
    return {};
}

bool Headers::has(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const auto& field) { return base::equalFoldAscii(field.first, name); });
}

void Headers::set(std::string_view name, std::string_view value) {
    remove(name);
    add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
    fields_.emplace_back(std::string(name), std::string(value));
}

void Headers::remove(std::string_view name) {
    std::erase_if(fields_,
                  [&](const auto& field) { return base::equalFoldAscii(field.first, name); });
}

void serveJSON(Response& response, std::string json) {
    response.headers.set("Content-Type", "application/json; charset=utf-8");
    response.status = 200;
    response.body = std::move(json);
    response.body += '\n';
}

void serveOk(Response& response) { serveJSON(response, R"({"ok":true})"); }

void httpError(Response& response, int status, std::string_view message) {
    response.headers.remove("Content-Length");
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.headers.set("X-Content-Type-Options", "nosniff");
    response.status = status;
    response.body = std::string(message) + "\n";
}

}  // namespace http
