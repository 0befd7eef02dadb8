// The two guards in front of the API: the Host check every request passes and the check of a
// request that changes something (method, Host, token, Content-Type, Origin, Sec-Fetch-Site).
// The decisions are compared with the rules written out here; header values come from a list of
// the values browsers and attackers send, or are anything at all.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "http/http.h"
#include "secureapi/guard.h"

using fuzzsupport::check;

namespace {

constexpr std::string_view kPort = "8765";
const std::string kToken(64, 'a');

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool hostOracle(std::string_view host) {
    return host == "127.0.0.1:8765" || asciiLower(host) == "localhost:8765";
}

bool originOracle(std::string_view origin) {
    return origin.empty() || origin == "http://127.0.0.1:8765" ||
           asciiLower(origin) == "http://localhost:8765";
}

std::string pick(FuzzedDataProvider& in, std::initializer_list<const char*> values) {
    const std::uint8_t choice = in.ConsumeIntegral<std::uint8_t>();
    if (choice < 200) {
        auto it = values.begin();
        std::advance(it, choice % values.size());
        return *it;
    }
    return in.ConsumeRandomLengthString(80);
}

std::string nameCase(FuzzedDataProvider& in, std::string name) {
    if (!in.ConsumeBool()) return name;
    for (auto& c : name) {
        if (in.ConsumeBool() && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (in.ConsumeBool() && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    http::Request request;
    request.method = pick(in, {"POST", "post", "GET", "PUT", "DELETE", "OPTIONS", "POST "});
    request.host = pick(
        in, {"127.0.0.1:8765", "localhost:8765", "LOCALHOST:8765", "LocalHost:8765", "127.0.0.1",
             "localhost", "127.0.0.1:80", "[::1]:8765", "localhost.:8765", "127.0.0.1.:8765",
             "evil.example:8765", "127.0.0.1:8765 ", " 127.0.0.1:8765", "127.0.0.1:08765",
             "localhoſt:8765", "0x7f.0.0.1:8765", "127.1:8765", "2130706433:8765"});
    request.headers.add(nameCase(in, "Host"), request.host);

    // Every guarded header, sometimes missing, sometimes twice (the first value counts).
    struct Header {
        const char* name;
        std::initializer_list<const char*> values;
    };
    const Header headers[] = {
        {"X-Macro-Token",
         {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa ", ""}},
        {"Content-Type",
         {"application/json", "Application/JSON; charset=UTF-8", "application/json;charset=utf-8",
          "text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
          "application/json-patch+json", "application/json; charset", "application/json;;",
          "application/json; a=1; a=2", "application/json; x=\"q\\\"uoted\"", " application/json ",
          "application /json", "application/json, text/plain", ""}},
        {"Origin",
         {"http://127.0.0.1:8765", "http://LOCALHOST:8765", "https://127.0.0.1:8765",
          "http://127.0.0.1", "null", "http://127.0.0.1:8765.evil.example", "http://localhost:8766",
          "http://127.0.0.1:8765/", ""}},
        {"Sec-Fetch-Site", {"same-origin", "same-site", "cross-site", "none", "Same-Origin", ""}},
    };
    for (const auto& header : headers) {
        const std::uint8_t copies = in.ConsumeIntegralInRange<std::uint8_t>(0, 2);
        for (std::uint8_t i = 0; i < copies; ++i) {
            request.headers.add(nameCase(in, header.name), pick(in, header.values));
        }
    }
    const std::string token = in.ConsumeBool() ? kToken : in.ConsumeRandomLengthString(70);

    check(secureapi::allowedHost(request.host, kPort) == hostOracle(request.host),
          "AllowedHost follows the two allowed forms", request.host);

    std::string mediaType;
    const std::string contentType(request.headers.get("Content-Type"));
    const bool parsed = secureapi::parseMediaType(contentType, mediaType);
    if (parsed) {
        check(mediaType == asciiLower(mediaType), "a media type comes out in lower case",
              mediaType);
        check(mediaType.find_first_of(" \t\r\n;,\"") == std::string::npos,
              "a media type is one token or a type/subtype pair", mediaType);
    }

    const bool admitted = secureapi::mutationGuard(request, token, kPort);
    const bool expected = request.method == "POST" && hostOracle(request.host) && !token.empty() &&
                          request.headers.get("X-Macro-Token") == token && parsed &&
                          mediaType == "application/json" &&
                          originOracle(request.headers.get("Origin")) &&
                          (request.headers.get("Sec-Fetch-Site").empty() ||
                           request.headers.get("Sec-Fetch-Site") == "same-origin");
    check(admitted == expected, "MutationGuard follows its seven rules",
          request.method + " " + request.host + " " + contentType);
    if (admitted) {
        std::string_view type = contentType;
        while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
            type.remove_prefix(1);
        const std::string lowered = asciiLower(type.substr(0, 17));
        check(lowered.starts_with("application/json") &&
                  (lowered.size() == 16 || lowered[16] == ';' || lowered[16] == ' ' ||
                   lowered[16] == '\t'),
              "an admitted request says application/json", contentType);
    }
    return 0;
}
