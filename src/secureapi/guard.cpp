#include "secureapi/guard.h"

#include <set>
#include <string>

#include "base/utf.h"

namespace secureapi {

namespace {

bool loopbackAuthority(std::string_view value, std::string_view scheme, std::string_view port) {
    const std::string exact = std::string(scheme) + "127.0.0.1:" + std::string(port);
    const std::string named = std::string(scheme) + "localhost:" + std::string(port);
    return value == exact || base::equalFoldAscii(value, named);
}

// HTTP's optional whitespace is a space or a tab, nothing else: a value wrapped in vertical tabs
// or form feeds is not "application/json" (a browser would not treat it as such either).
bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

std::string_view consumeToken(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && isTokenChar(s[n])) ++n;
    const auto token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// A token or a quoted string; false when neither is there.
bool consumeValue(std::string_view& s, std::string& value) {
    if (s.empty()) return false;
    if (s.front() != '"') {
        const auto token = consumeToken(s);
        value = token;
        return !token.empty();
    }
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // A quoted pair: the backslash stands for the character after it, quote included.
        if (c == '\\' && i + 1 < s.size() && s[i + 1] != '\r' && s[i + 1] != '\n') {
            value += s[++i];
        } else if (c == '\r' || c == '\n') {
            return false;
        } else {
            value += c;
        }
    }
    return false;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool allowedHost(std::string_view host, std::string_view port) {
    return loopbackAuthority(host, "", port);
}

bool parseMediaType(std::string_view value, std::string& mediaType) {
    const std::size_t semicolon = value.find(';');
    mediaType = lower(trim(value.substr(0, semicolon)));

    std::string_view rest = mediaType;
    if (consumeToken(rest).empty()) return false;
    if (!rest.empty()) {
        if (rest.front() != '/') return false;
        rest.remove_prefix(1);
        if (consumeToken(rest).empty() || !rest.empty()) return false;
    }

    std::set<std::string> seen;
    std::string_view params = semicolon == std::string_view::npos ? "" : value.substr(semicolon);
    for (;;) {
        params = trimLeft(params);
        if (params.empty()) break;
        std::string_view cursor = params;
        if (cursor.front() != ';') return false;
        cursor = trimLeft(cursor.substr(1));
        const auto name = lower(consumeToken(cursor));
        if (name.empty()) {
            if (trim(params) == ";") break;  // a trailing semicolon is tolerated
            return false;
        }
        cursor = trimLeft(cursor);
        if (cursor.empty() || cursor.front() != '=') return false;
        cursor = trimLeft(cursor.substr(1));
        std::string parameterValue;
        if (!consumeValue(cursor, parameterValue)) return false;
        if (!seen.insert(name).second) return false;
        params = cursor;
    }
    return true;
}

namespace {

// The host, the token, the Origin and Sec-Fetch-Site: what every guarded request must pass.
bool sameOriginWithToken(const http::Request& request, std::string_view token,
                         std::string_view port) {
    if (!allowedHost(request.host, port)) return false;
    if (token.empty()) return false;
    if (request.headers.get("X-Macro-Token") != token) return false;
    const auto origin = request.headers.get("Origin");
    if (!origin.empty() && !loopbackAuthority(origin, "http://", port)) return false;
    const auto fetchSite = request.headers.get("Sec-Fetch-Site");
    if (!fetchSite.empty() && fetchSite != "same-origin") return false;
    return true;
}

}  // namespace

bool mutationGuard(const http::Request& request, std::string_view token, std::string_view port) {
    if (request.method != "POST") return false;
    std::string mediaType;
    if (!parseMediaType(request.headers.get("Content-Type"), mediaType) ||
        mediaType != "application/json") {
        return false;
    }
    return sameOriginWithToken(request, token, port);
}

bool readGuard(const http::Request& request, std::string_view token, std::string_view port) {
    return request.method == "GET" && sameOriginWithToken(request, token, port);
}

}  // namespace secureapi
