#include "api/routes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "agent/agent.h"
#include "agentversion/versions.h"
#include "base/embedded_files.h"
#include "fake_platform.h"

namespace {

const std::string kVersion(agentversion::kAgentVersion);

class RoutesTest : public ::testing::Test {
protected:
    testing_support::FakePlatform fake;
    agent::Agent agent{fake.platform};
    api::Api api = api::makeAPI(agent);

    void SetUp() override { agent.setApiToken(std::string(64, 'f')); }

    http::Response call(std::string method, std::string path, std::string host = "127.0.0.1:8765",
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
        http::Request request;
        request.method = std::move(method);
        request.path = std::move(path);
        request.target = request.path;
        request.host = std::move(host);
        request.headers.add("Host", request.host);
        for (auto& [k, v] : headers) request.headers.add(k, v);
        http::Response response;
        api(request, response);
        return response;
    }
};

TEST_F(RoutesTest, HealthReplyIsExactAndCrossOriginReadable) {
    auto r = call("GET", "/api/health");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body,
              "{\"service\":\"quorvantile-windows-agent\",\"name\":\"Quor Vantile\","
              "\"version\":\"" +
                  kVersion + "\",\"ready\":true}\n");
    EXPECT_EQ(r.headers.get("Content-Type"), "application/json; charset=utf-8");

    auto options = call("OPTIONS", "/api/health");
    EXPECT_EQ(options.status, 204);
    EXPECT_EQ(options.body, "");
    const std::pair<const char*, const char*> cors[] = {
        {"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Allow-Methods", "GET, OPTIONS"},
        {"Access-Control-Allow-Private-Network", "true"},
        {"Access-Control-Allow-Headers", "Accept"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Resource-Policy", "cross-origin"},
        {"X-Frame-Options", "DENY"},
    };
    for (auto [name, value] : cors) EXPECT_EQ(options.headers.get(name), value) << name;

    auto head = call("HEAD", "/api/health");
    EXPECT_EQ(head.status, 405);
    EXPECT_EQ(head.body, "Method not allowed\n");
}

// A method a route does not answer: a guarded route's guard turns it away first (403, the body
// unread); an open route, and a guarded one whose guard leaves that method alone, answer 405
// with the route's text.
TEST_F(RoutesTest, WrongMethodsGetTheGuardsOrTheRoutesAnswer) {
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"POST", "/", 405, "Method\n"},
        {"DELETE", "/agent-v17_6.svg", 405, "Method\n"},
        {"POST", "/api/status", 405, "Method\n"},
        {"get", "/api/status", 405, "Method\n"},
        {"POST", "/api/profiles", 405, "Method\n"},
        {"HEAD", "/api/boot", 405, "Method\n"},
        {"PUT", "/api/language", 405, "Method\n"},
        {"POST", "/api/build", 405, "Method not allowed\n"},
        {"HEAD", "/api/health", 405, "Method not allowed\n"},
        {"PUT", "/api/events", 403, "Forbidden\n"},
        {"GET", "/api/record", 403, "Forbidden\n"},
        {"DELETE", "/api/profiles/delete", 403, "Forbidden\n"},
        {"OPTIONS", "/api/session/open", 403, "Forbidden\n"},
    };
    for (const auto& c : cases) {
        const auto r = call(c.method, c.path);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(r.body, c.body) << c.method << " " << c.path;
        EXPECT_EQ(r.headers.get("X-Frame-Options"), "DENY") << c.method << " " << c.path;
    }
    // The methods a route answers reach it, HEAD of a file included.
    EXPECT_EQ(call("HEAD", "/").status, 200);
    EXPECT_EQ(call("GET", "/api/language").status, 200);
}

TEST(Router, RefusesAWrongMethodBeforeItsHandlerAndAPathListedTwice) {
    int calls = 0;
    const auto counting = [&calls](const http::Request&, http::Response&) { ++calls; };
    const api::Router router({{.path = "/a", .methods = api::kPost, .handler = counting},
                              {.path = "/b", .handler = counting, .wrongMethodText = "No"}});
    const auto serve = [&router](const char* method, const char* path) {
        http::Request request;
        request.method = method;
        request.path = path;
        http::Response response;
        router.serve(request, response);
        return response;
    };
    EXPECT_EQ(serve("GET", "/a").body, "Method\n");
    EXPECT_EQ(serve("POST", "/b").body, "No\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(serve("POST", "/a").status, 200);
    EXPECT_EQ(calls, 1);

    EXPECT_THROW(api::Router({{.path = "/a", .handler = counting},
                              {.path = "/a", .methods = api::kPost, .handler = counting}}),
                 std::invalid_argument);
}

// Whatever a handler throws, the reply is a 500 that still carries the security headers every
// reply past the host guard carries.
TEST(RoutesFailure, AThrowingHandlerAnswers500WithTheSecurityHeaders) {
    struct Case {
        const char* name;
        void (*fail)();
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("broken"); }},
        {"anything else", [] { throw 42; }},
    };
    for (const auto& c : cases) {
        const api::Api api(api::Router(
            {{.path = "/boom", .handler = [&c](const http::Request&, http::Response& r) {
                  r.headers.set("X-Half-Done", "1");
                  c.fail();
              }}}));
        http::Request request;
        request.method = "GET";
        request.path = "/boom";
        request.host = "127.0.0.1:8765";
        http::Response response;
        api(request, response);
        EXPECT_EQ(response.status, 500) << c.name;
        EXPECT_EQ(response.body, "Internal Server Error\n") << c.name;
        EXPECT_EQ(response.headers.get("X-Frame-Options"), "DENY") << c.name;
        EXPECT_EQ(response.headers.get("X-Content-Type-Options"), "nosniff") << c.name;
        EXPECT_FALSE(response.headers.get("Content-Security-Policy").empty()) << c.name;
        EXPECT_FALSE(response.headers.has("X-Half-Done")) << c.name;
    }
}

TEST_F(RoutesTest, BuildAndBoot) {
    auto build = call("GET", "/api/build");
    EXPECT_EQ(build.body, R"({"agent":")" + kVersion + R"(","i18n":"keyed","status":"ok","ui":")" +
                              kVersion + "\"}\n");
    EXPECT_EQ(build.headers.get("Access-Control-Allow-Origin"), "");
    EXPECT_EQ(call("POST", "/api/build").body, "Method not allowed\n");

    auto boot = call("GET", "/api/boot");
    EXPECT_EQ(boot.body,
              "{\"token\":\"" + std::string(64, 'f') + "\",\"version\":\"" + kVersion + "\"}\n");
    auto post = call("POST", "/api/boot");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.body, "Method\n");
    EXPECT_EQ(call("HEAD", "/api/boot").body, "Method\n");
}

TEST_F(RoutesTest, HostGuardRunsBeforeEverything) {
    for (const char* host :
         {"127.0.0.1", "localhost", "127.0.0.1:80", "[::1]:8765", "evil.example:8765"}) {
        for (const char* path : {"/api/health", "/", "/api/boot", "//api/./health"}) {
            auto r = call("GET", path, host);
            EXPECT_EQ(r.status, 403) << host << path;
            EXPECT_EQ(r.body, "Invalid host\n");
            EXPECT_EQ(r.headers.get("Content-Type"), "text/plain; charset=utf-8");
            EXPECT_EQ(r.headers.get("X-Frame-Options"), "") << "no security headers";
        }
    }
    for (const char* host : {"localhost:8765", "LOCALHOST:8765"}) {
        EXPECT_EQ(call("GET", "/api/health", host).status, 200) << host;
    }
}

TEST_F(RoutesTest, LookalikePathsFallToTheFileRouteAndUncleanPathsRedirect) {
    for (const char* path : {"/api/status/", "/API/STATUS", "/api/nothing", "/api/health/"}) {
        auto r = call("GET", path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body, "404 page not found\n") << path;
        EXPECT_EQ(r.headers.get("X-Macro-UI-Build"), kVersion);
    }
    struct Case {
        const char* path;
        const char* location;
    };
    const Case redirects[] = {
        {"//api/./health", "/api/health"},
        {"/api/../api/health", "/api/health"},
        {"/a//b/", "/a/b/"},
        // The decoded path goes back out escaped: a line break cannot end the Location field.
        {"/a/../\r\nSet-Cookie: x=1", "/%0D%0ASet-Cookie:%20x=1"},
        {"//한/50%", "/%ED%95%9C/50%25"},
    };
    for (const auto& c : redirects) {
        auto r = call("GET", c.path);
        EXPECT_EQ(r.status, 301) << c.path;
        EXPECT_EQ(r.headers.get("Location"), c.location);
        EXPECT_EQ(r.headers.get("X-Content-Type-Options"), "nosniff");
    }
}

TEST_F(RoutesTest, EditorFilesCarryTheirHeadersAndTypes) {
    auto root = call("GET", "/");
    EXPECT_EQ(root.status, 200);
    EXPECT_NE(root.body.find("data-ui-build=\"" + kVersion + "\""), std::string::npos);
    const std::pair<const char*, const char*> expected[] = {
        {"Cache-Control", "no-store, max-age=0, must-revalidate"},
        {"Pragma", "no-cache"},
        {"Expires", "0"},
        {"X-Macro-UI-Build", kVersion.c_str()},
        {"Content-Type", "text/html; charset=utf-8"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
    };
    for (auto [name, value] : expected) EXPECT_EQ(root.headers.get(name), value) << name;
    EXPECT_FALSE(root.headers.has("Last-Modified"));
    EXPECT_FALSE(root.headers.has("ETag"));

    auto index = call("GET", "/index.html");
    EXPECT_EQ(index.status, 301);
    EXPECT_EQ(index.headers.get("Location"), "./");

    auto svg = call("GET", "/agent-v17_6.svg");
    EXPECT_EQ(svg.status, 200);
    EXPECT_EQ(svg.headers.get("Content-Type"), "image/svg+xml");
    for (const char* missing : {"/agent-v17_5.svg", "/agent-v18.svg"}) {
        EXPECT_EQ(call("GET", missing).status, 404) << missing;
    }
}

TEST_F(RoutesTest, ByteRanges) {
    const auto* file = embedded::findWebFile("agent-v14_9.svg");
    ASSERT_NE(file, nullptr);
    const std::string whole(file->data);
    struct Case {
        const char* range;
        int status;
        std::string body;
        const char* contentRange;
    };
    const Case cases[] = {
        {"bytes=0-3", 206, whole.substr(0, 4), "bytes 0-3/179"},
        {"bytes=170-", 206, whole.substr(170), "bytes 170-178/179"},
        {"bytes=-9", 206, whole.substr(170), "bytes 170-178/179"},
        {"bytes=100-999", 206, whole.substr(100), "bytes 100-178/179"},
        {"bytes=500-", 416, "invalid range: failed to overlap\n", "bytes */179"},
        {"bytes=5-1", 416, "invalid range\n", "bytes */179"},
        {"items=0-1", 416, "invalid range\n", "bytes */179"},
        {"bytes=0-200,0-200", 200, whole, ""},
        // More than 16 ranges: the file whole, however small each range.
        {"bytes=0-0,1-1,2-2,3-3,4-4,5-5,6-6,7-7,8-8,9-9,10-10,11-11,12-12,13-13,14-14,15-15,16-16",
         200, whole, ""},
    };
    for (const auto& c : cases) {
        auto r = call("GET", "/agent-v14_9.svg", "127.0.0.1:8765", {{"Range", c.range}});
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.body, c.body) << c.range;
        EXPECT_EQ(r.headers.get("Content-Range"), c.contentRange) << c.range;
    }
    auto multi = call("GET", "/agent-v14_9.svg", "127.0.0.1:8765", {{"Range", "bytes=0-1,5-6"}});
    EXPECT_EQ(multi.status, 206);
    EXPECT_TRUE(multi.headers.get("Content-Type").starts_with("multipart/byteranges; boundary="));
    EXPECT_NE(
        multi.body.find("Content-Range: bytes 5-6/179\r\nContent-Type: image/svg+xml\r\n\r\n" +
                        whole.substr(5, 2)),
        std::string::npos);

    // Sixteen ranges are still honoured; thousands of one-byte ranges cost no more than the file.
    std::string sixteen = "bytes=0-0";
    for (int i = 1; i < 16; ++i)
        sixteen += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
    auto honoured = call("GET", "/agent-v14_9.svg", "127.0.0.1:8765", {{"Range", sixteen}});
    EXPECT_EQ(honoured.status, 206);
    EXPECT_NE(honoured.body.find("Content-Range: bytes 30-30/179"), std::string::npos);
    std::string many = "bytes=0-0";
    for (int i = 1; i < 16000; ++i) many += ",0-0";
    auto flood = call("GET", "/agent-v14_9.svg", "127.0.0.1:8765", {{"Range", many}});
    EXPECT_EQ(flood.status, 200);
    EXPECT_EQ(flood.body.size(), whole.size());
}

// Routes that write (and flush) files leave the I/O thread, so that a slow disk cannot hold up
// health checks and other tabs' pings; pure reads of memory stay inline.
TEST_F(RoutesTest, RoutesThatTouchTheDiskRunOffTheIoThread) {
    const std::pair<const char*, bool> routes[] = {
        {"/api/health", false},        {"/api/status", false},         {"/api/boot", false},
        {"/index.html", false},        {"/api/session/open", false},   {"/api/session/ping", false},
        {"/api/session/close", true},  {"/api/events", true},          {"/api/stop", true},
        {"/api/hotkeys/config", true}, {"/api/settings", true},        {"/api/language", true},
        {"/api/quit", true},           {"/api/profiles", true},        {"/api/overlay", true},
        {"/api/profiles/save", true},  {"/api/profiles/delete", true}, {"/api/record", true},
        {"/api/play", true},
    };
    for (auto [path, mayBlock] : routes) {
        http::Request request;
        request.path = path;
        EXPECT_EQ(api.mayBlock(request), mayBlock) << path;
    }
}

TEST(Payload, SizeCapAndFirstValue) {
    http::Request request;
    // A value of exactly the cap is read whole, whatever follows.
    std::string value = "\"" + std::string(http::kMaxBodyBytes - 2, 'x') + "\"";
    request.body = value + "   trailing";
    auto ok = api::payload(request);
    ASSERT_TRUE(ok.ok()) << ok.error().text();
    EXPECT_EQ(ok->get_ref<const std::string&>().size(), http::kMaxBodyBytes - 2);

    request.body = "\"" + std::string(http::kMaxBodyBytes, 'x') + "\"";
    EXPECT_EQ(api::payload(request).error().text(), "http: request body too large");
    request.body = std::string(http::kMaxBodyBytes, ' ');
    request.bodyTruncated = true;
    EXPECT_EQ(api::payload(request).error().text(), "http: request body too large");

    request = {};
    EXPECT_EQ(api::payload(request).error().text(), "EOF");
    request.body = R"({"a":1} {"b":)";
    EXPECT_TRUE(api::payload(request).ok());
}

}  // namespace
