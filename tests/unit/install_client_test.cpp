// The loopback HTTP client of the installer and the remover, against fake agents.
#include "http/client.h"

#include <gtest/gtest.h>

#include "install_fakes.h"

namespace {

using install_testing::FakeAgent;
using Clock = std::chrono::steady_clock;

std::string base(const FakeAgent& agent) {
    return "http://127.0.0.1:" + std::to_string(agent.port());
}

TEST(InstallClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    FakeAgent agent({.quitStops = false});
    const http::Client client({std::chrono::milliseconds(2000), false});
    http::ClientRequest quit;
    quit.method = "POST";
    quit.url = base(agent) + "/api/quit";
    quit.headers.set("X-Macro-Token", "abc");
    quit.headers.set("Content-Type", "application/json");
    quit.body = "{}";
    auto reply = client.send(quit);
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "{\"ok\":true}\n");

    const auto seen = agent.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].host, "127.0.0.1:" + std::to_string(agent.port()));
    EXPECT_EQ(seen[0].headers.get("X-Macro-Token"), "abc");
    EXPECT_EQ(seen[0].headers.get("Content-Type"), "application/json");
    EXPECT_FALSE(seen[0].headers.has("Origin"));
    EXPECT_FALSE(seen[0].headers.has("Sec-Fetch-Site"));
    EXPECT_EQ(seen[0].body, "{}");
}

TEST(InstallClient, ReadsNoMoreOfTheBodyThanAsked) {
    const std::string big(100000, 'x');
    FakeAgent agent({.bootBody = big});
    const http::Client client({std::chrono::milliseconds(2000), false});
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1024}, std::size_t{4096}, std::size_t{200000}}) {
        auto reply = client.get(base(agent) + "/api/boot", limit);
        ASSERT_TRUE(reply) << reply.error().text();
        EXPECT_EQ(reply->body, big.substr(0, limit)) << limit;
    }
}

TEST(InstallClient, ARequestNobodyAnswersFailsAtItsTimeOut) {
    FakeAgent silent({.delay = std::chrono::milliseconds(900)});
    const http::Client client({std::chrono::milliseconds(300), false});
    const auto start = Clock::now();
    auto reply = client.get(base(silent) + "/api/boot", 4096);
    const auto took = Clock::now() - start;
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().text().find("Timeout"), std::string::npos) << reply.error().text();
    // Not before the time-out: a failure that came early would be something else.
    EXPECT_GE(took, std::chrono::milliseconds(300));
}

TEST(InstallClient, NothingListeningIsATransportError) {
    const install_testing::PortReservation nobody;
    const http::Client client({std::chrono::milliseconds(1000), false});
    auto reply = client.get("http://127.0.0.1:" + std::to_string(nobody.port()) + "/api/boot", 10);
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().text().find("/api/boot"), std::string::npos) << reply.error().text();
}

TEST(InstallClient, RedirectsAreFollowedOnlyWhenAsked) {
    FakeAgent target({});
    FakeAgent redirecting({.redirectTo = base(target)});
    struct Case {
        bool follow;
        int status;
        std::size_t targetBoots;
    };
    for (const Case c : {Case{false, 302, 0}, Case{true, 200, 1}}) {
        const http::Client client({std::chrono::milliseconds(2000), c.follow});
        auto reply = client.get(base(redirecting) + "/api/boot", 4096);
        ASSERT_TRUE(reply) << reply.error().text();
        EXPECT_EQ(reply->status, c.status) << c.follow;
        EXPECT_EQ(target.count("/api/boot"), c.targetBoots) << c.follow;
    }
}

TEST(InstallClient, AFollowedPostRedirectBecomesAGet) {
    FakeAgent target({.quitStops = false});
    FakeAgent redirecting({.redirectTo = base(target)});
    const http::Client client({std::chrono::milliseconds(2000), true});
    http::ClientRequest quit;
    quit.method = "POST";
    quit.url = base(redirecting) + "/api/quit";
    quit.body = "{}";
    ASSERT_TRUE(client.send(quit));
    const auto seen = target.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].body, "");
}

TEST(InstallClient, ARedirectLoopStopsAfterTenRedirects) {
    install_testing::PortReservation reserved;
    const unsigned short port = reserved.port();
    reserved.release();
    auto loop = std::make_unique<FakeAgent>(
        FakeAgent::Behaviour{.redirectTo = "http://127.0.0.1:" + std::to_string(port)}, port);
    const http::Client client({std::chrono::milliseconds(3000), true});
    auto reply = client.get("http://127.0.0.1:" + std::to_string(port) + "/api/boot", 10);
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().text().find("stopped after 10 redirects"), std::string::npos)
        << reply.error().text();
    EXPECT_EQ(loop->count("/api/boot"), 11u);
}

TEST(InstallBootReply, ReadsTheFirstValueAndItsTwoTexts) {
    struct Case {
        std::string body;
        bool ok;
        std::string token;
        std::string version;
    };
    const Case cases[] = {
        {R"({"token":"t","version":"17.6.0-rc6","other":1})", true, "t", "17.6.0-rc6"},
        {R"({"TOKEN":"t"} trailing text)", true, "t", ""},
        {R"({})", true, "", ""},
        {R"({"version":17})", false, "", ""},
        {R"({"token":"t","version":"17.6)", false, "", ""},  // cut off by the read limit
        {"<html>404</html>", false, "", ""},
        {"", false, "", ""},
        {"[1,2]", false, "", ""},
    };
    for (const auto& c : cases) {
        auto reply = http::readBootReply(c.body);
        ASSERT_EQ(reply.ok(), c.ok) << c.body;
        if (!c.ok) continue;
        EXPECT_EQ(reply->token, c.token) << c.body;
        EXPECT_EQ(reply->version, c.version) << c.body;
    }
}

}  // namespace
