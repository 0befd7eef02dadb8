#include "editor_request.h"
#include "secureapi/guard.h"

#include <gtest/gtest.h>

namespace {

const std::string kToken(64, 'a');

http::Request goodPost() {
    http::Request r = testing_support::editorRequest("POST", "", "", kToken);
    // Only what the guard reads for a token check: no browser headers.
    r.headers.remove("Origin");
    r.headers.remove("Sec-Fetch-Site");
    return r;
}

TEST(AllowedHost, OnlyTheAgentsOwnLoopbackAuthority) {
    struct Case {
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:8765", true},       {"localhost:8765", true},   {"LOCALHOST:8765", true},
        {"LocalHost:8765", true},       {"127.0.0.1", false},       {"localhost", false},
        {"127.0.0.1:80", false},        {"[::1]:8765", false},      {"evil.example:8765", false},
        {"127.0.0.1:8765 ", false},     {"127.0.0.01:8765", false}, {"", false},
        {"localhost:8765.evil", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secureapi::allowedHost(c.host, "8765"), c.allowed) << c.host;
}

TEST(MutationGuard, AcceptsAProgramsPostWithoutBrowserHeaders) {
    EXPECT_TRUE(secureapi::mutationGuard(goodPost(), kToken, "8765"));
}

TEST(MutationGuard, RefusesEachBrokenCondition) {
    struct Case {
        const char* name;
        std::function<void(http::Request&)> change;
        bool allowed;
    };
    const Case cases[] = {
        {"GET", [](auto& r) { r.method = "GET"; }, false},
        {"PUT", [](auto& r) { r.method = "PUT"; }, false},
        {"lower-case post", [](auto& r) { r.method = "post"; }, false},
        {"foreign host", [](auto& r) { r.host = "evil.example:8765"; }, false},
        {"localhost host", [](auto& r) { r.host = "LocalHost:8765"; }, true},
        {"token case", [](auto& r) { r.headers.set("X-Macro-Token", std::string(64, 'A')); },
         false},
        {"token short", [](auto& r) { r.headers.set("X-Macro-Token", std::string(63, 'a')); },
         false},
        {"token trailing blank",
         [](auto& r) { r.headers.set("X-Macro-Token", std::string(64, 'a') + " "); }, false},
        {"token missing", [](auto& r) { r.headers.remove("X-Macro-Token"); }, false},
        {"token header name case",
         [](auto& r) {
             r.headers.remove("X-Macro-Token");
             r.headers.add("x-macro-token", std::string(64, 'a'));
         },
         true},
        {"json with charset",
         [](auto& r) { r.headers.set("Content-Type", "Application/JSON; charset=UTF-8"); }, true},
        {"json trailing semicolon",
         [](auto& r) { r.headers.set("Content-Type", "application/json;"); }, true},
        {"text/plain", [](auto& r) { r.headers.set("Content-Type", "text/plain"); }, false},
        {"application/json wrapped in vertical tabs",
         [](auto& r) { r.headers.set("Content-Type", "\vapplication/json\v"); }, false},
        {"application/json wrapped in spaces and tabs",
         [](auto& r) { r.headers.set("Content-Type", " \tapplication/json\t "); }, true},
        {"json-patch",
         [](auto& r) { r.headers.set("Content-Type", "application/json-patch+json"); }, false},
        {"no content type", [](auto& r) { r.headers.remove("Content-Type"); }, false},
        {"broken parameter",
         [](auto& r) { r.headers.set("Content-Type", "application/json; charset"); }, false},
        {"quoted parameter with an escaped quote",
         [](auto& r) { r.headers.set("Content-Type", R"(application/json; a="x\"y")"); }, true},
        {"unterminated quoted parameter",
         [](auto& r) { r.headers.set("Content-Type", R"(application/json; a="x\")"); }, false},
        {"duplicate parameter",
         [](auto& r) { r.headers.set("Content-Type", "application/json; a=1; A=2"); }, false},
        {"origin loopback", [](auto& r) { r.headers.set("Origin", "http://127.0.0.1:8765"); },
         true},
        {"origin LOCALHOST", [](auto& r) { r.headers.set("Origin", "http://LOCALHOST:8765"); },
         true},
        {"origin https", [](auto& r) { r.headers.set("Origin", "https://127.0.0.1:8765"); }, false},
        {"origin no port", [](auto& r) { r.headers.set("Origin", "http://127.0.0.1"); }, false},
        {"origin null", [](auto& r) { r.headers.set("Origin", "null"); }, false},
        {"origin other site", [](auto& r) { r.headers.set("Origin", "https://example.com"); },
         false},
        {"same-origin", [](auto& r) { r.headers.set("Sec-Fetch-Site", "same-origin"); }, true},
        {"same-site", [](auto& r) { r.headers.set("Sec-Fetch-Site", "same-site"); }, false},
        {"cross-site", [](auto& r) { r.headers.set("Sec-Fetch-Site", "cross-site"); }, false},
        {"none", [](auto& r) { r.headers.set("Sec-Fetch-Site", "none"); }, false},
    };
    for (const auto& c : cases) {
        auto request = goodPost();
        c.change(request);
        EXPECT_EQ(secureapi::mutationGuard(request, kToken, "8765"), c.allowed) << c.name;
    }
    // An agent without a token admits nobody, not even a request that sends none.
    auto noToken = goodPost();
    noToken.headers.set("X-Macro-Token", "");
    EXPECT_FALSE(secureapi::mutationGuard(noToken, "", "8765"));
}

// The reading guard holds a GET to the same rules but the media type.
TEST(ReadGuard, AdmitsOnlyASameOriginGetWithTheToken) {
    struct Case {
        const char* name;
        std::function<void(http::Request&)> change;
        bool allowed;
    };
    const Case cases[] = {
        {"the editor's GET", [](auto&) {}, true},
        {"a program's GET without browser headers",
         [](auto& r) {
             r.headers.remove("Origin");
             r.headers.remove("Sec-Fetch-Site");
             r.headers.remove("Content-Type");
         },
         true},
        {"any content type", [](auto& r) { r.headers.set("Content-Type", "text/plain"); }, true},
        {"POST", [](auto& r) { r.method = "POST"; }, false},
        {"HEAD", [](auto& r) { r.method = "HEAD"; }, false},
        {"lower-case get", [](auto& r) { r.method = "get"; }, false},
        {"foreign host", [](auto& r) { r.host = "evil.example:8765"; }, false},
        {"token missing", [](auto& r) { r.headers.remove("X-Macro-Token"); }, false},
        {"token case", [](auto& r) { r.headers.set("X-Macro-Token", std::string(64, 'A')); },
         false},
        {"origin other site", [](auto& r) { r.headers.set("Origin", "http://evil.example"); },
         false},
        {"origin null", [](auto& r) { r.headers.set("Origin", "null"); }, false},
        {"cross-site", [](auto& r) { r.headers.set("Sec-Fetch-Site", "cross-site"); }, false},
    };
    for (const auto& c : cases) {
        auto request = testing_support::editorRequest("GET", "/api/pixel", "", kToken);
        c.change(request);
        EXPECT_EQ(secureapi::readGuard(request, kToken, "8765"), c.allowed) << c.name;
    }
    auto noToken = testing_support::editorRequest("GET", "/api/pixel", "", "");
    EXPECT_FALSE(secureapi::readGuard(noToken, "", "8765"));
}

}  // namespace
