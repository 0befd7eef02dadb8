#include "install/handover.h"

#include <thread>

#include "agentversion/versions.h"
#include "http/client.h"

namespace install {

namespace {

constexpr std::string_view kNotAnAgent =
    "8765번 포트에서 Quor Vantile 실행 도구를 확인할 수 없습니다. 작업 관리자에서 포트를 사용하는 "
    "프로그램을 확인하거나 기존 QuorvantileAgent.exe를 종료한 뒤 다시 실행해 주세요.";
constexpr std::string_view kQuitFailed = "이전 실행 도구 종료 실패";
constexpr std::string_view kQuitRefused = "이전 실행 도구 종료 거부: ";
constexpr std::string_view kNotEnded =
    "이전 실행 도구가 종료되지 않았습니다. 작업 관리자에서 종료 후 다시 실행해 주세요";

constexpr std::size_t kTokenBytes = 64;

}  // namespace

base::Status stopPreviousVersion(const HandoverSettings& settings) {
    const http::Client client(http::ClientOptions{settings.timeout, false});
    const std::string bootUrl = settings.agent.url("/api/boot");

    // Nobody answering means nobody to hand over from.
    auto boot = client.get(bootUrl, kBootReadLimit);
    if (!boot) return {};
    // The status is not looked at: only what the body says about its sender counts.
    auto reply = http::readBootReply(boot->body);
    if (!reply || !agentversion::supported(reply->version) || reply->token.size() != kTokenBytes) {
        return base::Error(std::string(kNotAnAgent));
    }

    http::ClientRequest quit;
    quit.method = "POST";
    quit.url = settings.agent.url("/api/quit");
    quit.headers.set("X-Macro-Token", reply->token);
    quit.headers.set("Content-Type", "application/json");
    quit.body = "{}";
    quit.readLimit = 0;
    auto answered = client.send(quit);
    if (!answered) return base::wrap(kQuitFailed, answered.error());
    if (answered->status != 200) {
        return base::Error(std::string(kQuitRefused) + std::to_string(answered->status));
    }

    // The agent closes its listener shortly after it has answered; the first unanswered poll
    // means the port is free.
    for (int poll = 0; poll < settings.quitPolls; ++poll) {
        std::this_thread::sleep_for(settings.quitPollInterval);
        if (!client.get(bootUrl, 0)) return {};
    }
    return base::Error(std::string(kNotEnded));
}

}  // namespace install
