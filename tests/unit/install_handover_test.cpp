// The handover from a running older agent, against fake programs on loopback ports.
#include "install/handover.h"

#include <gtest/gtest.h>

#include "agentversion/versions.h"
#include "install_fakes.h"

namespace {

using install_testing::FakeAgent;

const std::string kNotAnAgent =
    "8765번 포트에서 Quor Vantile 실행 도구를 확인할 수 없습니다. 작업 관리자에서 포트를 사용하는 "
    "프로그램을 확인하거나 기존 QuorvantileAgent.exe를 종료한 뒤 다시 실행해 주세요.";
const std::string kNotEnded =
    "이전 실행 도구가 종료되지 않았습니다. 작업 관리자에서 종료 후 다시 실행해 주세요";

install::HandoverSettings settingsFor(unsigned short port) {
    install::HandoverSettings settings;
    settings.agent.port = port;
    // The count of polls is the product's; only the pause between them is shortened.
    settings.quitPollInterval = std::chrono::milliseconds(10);
    return settings;
}

TEST(InstallHandover, NothingListeningMeansNothingToHandOver) {
    const install_testing::PortReservation nobody;
    EXPECT_TRUE(install::stopPreviousVersion(settingsFor(nobody.port())));
}

TEST(InstallHandover, AnAgentIsAskedToQuitWithItsTokenAndTheInstallGoesOnOnceItHasGone) {
    FakeAgent agent({});
    auto status = install::stopPreviousVersion(settingsFor(agent.port()));
    ASSERT_TRUE(status) << status.error().text();
    const auto seen = agent.requests();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/api/boot");
    EXPECT_FALSE(seen[0].headers.has("X-Macro-Token"));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].path, "/api/quit");
    EXPECT_EQ(seen[1].body, "{}");
    EXPECT_EQ(seen[1].headers.get("X-Macro-Token"), FakeAgent::kToken);
    EXPECT_EQ(seen[1].headers.get("Content-Type"), "application/json");
    EXPECT_EQ(seen[1].host, "127.0.0.1:" + std::to_string(agent.port()));
}

TEST(InstallHandover, OlderAndNewerAgentsAreAskedAlike) {
    for (const std::string version : {"2.0", "16.7.1", "99.999.x.y"}) {
        FakeAgent agent({.version = version});
        EXPECT_TRUE(install::stopPreviousVersion(settingsFor(agent.port()))) << version;
        EXPECT_EQ(agent.count("/api/quit"), 1u) << version;
    }
}

TEST(InstallHandover, AProgramThatIsNotAnAgentStopsTheInstall) {
    const std::string token32(32, 'a');
    struct Case {
        const char* what;
        FakeAgent::Behaviour behaviour;
    };
    const Case cases[] = {
        {"a page that is not JSON", {.bootBody = "<html><body>hello</body></html>"}},
        {"a 404 page", {.bootStatus = 404, .bootBody = "404 page not found\n"}},
        {"version 1.5", {.version = "1.5"}},
        {"version 100.0", {.version = "100.0"}},
        {"a 32-character token",
         {.bootBody = R"({"token":")" + token32 + R"(","version":")" +
                      std::string(agentversion::kAgentVersion) + R"("})"}},
        {"an object that does not end within 4096 bytes",
         {.bootBody = R"({"version":")" + std::string(agentversion::kAgentVersion) +
                      R"(","token":")" + std::string(64, 'a') + R"(","pad":")" +
                      std::string(5000, 'p') + "\"}"}},
    };
    for (const auto& c : cases) {
        FakeAgent program(c.behaviour);
        auto status = install::stopPreviousVersion(settingsFor(program.port()));
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().text(), kNotAnAgent) << c.what;
        EXPECT_EQ(program.count("/api/quit"), 0u) << c.what;
    }
}

TEST(InstallHandover, ARefusedQuitReportsItsStatus) {
    FakeAgent agent({.quitStatus = 403});
    auto status = install::stopPreviousVersion(settingsFor(agent.port()));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "이전 실행 도구 종료 거부: 403");
    EXPECT_EQ(agent.count("/api/boot"), 1u);
}

TEST(InstallHandover, AnAgentThatKeepsAnsweringAfterQuitIsReportedAfter35Polls) {
    FakeAgent agent({.quitStops = false});
    auto status = install::stopPreviousVersion(settingsFor(agent.port()));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), kNotEnded);
    EXPECT_EQ(agent.count("/api/quit"), 1u);
    EXPECT_EQ(agent.count("/api/boot"), 1u + 35u);
}

TEST(InstallHandover, AListenerThatNeverAnswersCountsAsNobody) {
    FakeAgent silent({.delay = std::chrono::milliseconds(900)});
    install::HandoverSettings settings = settingsFor(silent.port());
    settings.timeout = std::chrono::milliseconds(300);
    EXPECT_TRUE(install::stopPreviousVersion(settings));
}

TEST(InstallHandover, ARedirectIsTakenAsTheAnswerItself) {
    FakeAgent agent({});
    FakeAgent redirecting({.redirectTo = "http://127.0.0.1:" + std::to_string(agent.port())});
    auto status = install::stopPreviousVersion(settingsFor(redirecting.port()));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), kNotAnAgent);
    EXPECT_EQ(agent.requests().size(), 0u);
}

}  // namespace
