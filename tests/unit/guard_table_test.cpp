// Every route that changes something, asked by every kind of request a web page or a stray
// program could forge, through the API as a browser tab would reach it: the token guard must
// turn each one away before its handler runs, and nothing may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "editor_request.h"
#include "agent_probe.h"
#include "agent/agent.h"
#include "api/routes.h"
#include "base/json.h"
#include "data_files_support.h"
#include "fake_platform.h"
#include "install/registration.h"
#include "platform/registry.h"
#include "profiles/profiles.h"
#include "sessions/tracker.h"
#include "shortcuts/settings.h"
#include "timeline/timeline.h"

namespace {

using namespace std::chrono_literals;

// Lower-case hex as the agent makes its tokens, so that a change of letter case is a change.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kSessionId = "tab-000000000001";

struct Reply {
    int status = 0;
    std::string body;

    bool operator==(const Reply&) const = default;
};

void PrintTo(const Reply& reply, std::ostream* out) {
    *out << reply.status << " \"" << reply.body << "\"";
}

const Reply kForbidden{403, "Forbidden\n"};

// Thread messages as they reach the UI thread's queue. A delayed quit posts from a task of its
// own, so the log takes a lock.
class PostLog {
public:
    void add(std::uint32_t message) {
        std::lock_guard guard(lock_);
        messages_.push_back(message);
    }
    std::vector<std::uint32_t> all() const {
        std::lock_guard guard(lock_);
        return messages_;
    }
    bool contains(std::uint32_t message) const {
        std::lock_guard guard(lock_);
        return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::uint32_t> messages_;
};

// Everything a refused request must leave as it was.
struct Observed {
    std::string events;  // as the API writes them
    shortcuts::Config startShortcut;
    std::string language;
    bool autoStart = false;
    agent::Mode mode = agent::Mode::Idle;
    std::size_t openTabs = 0;
    std::vector<std::uint32_t> posts;
    std::optional<std::string> runValue;
    // Every folder (with a trailing "/") and file under the scratch folder, with its bytes: the
    // data folder, the language file's folder and, on Linux, the registry file.
    std::map<std::string, std::string> files;

    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* out) {
    *out << "{events " << o.events << ", startShortcut " << shortcuts::encode(o.startShortcut)
         << ", language " << o.language << ", autoStart " << o.autoStart << ", mode "
         << agent::modeName(o.mode) << ", openTabs " << o.openTabs << ", posts [";
    for (const auto message : o.posts) *out << " " << message;
    *out << " ], runValue " << o.runValue.value_or("(none)") << ", files [";
    for (const auto& [path, bytes] : o.files) *out << " " << path << " (" << bytes.size() << " B)";
    *out << " ]}";
}

std::optional<std::string> runValue(platform::Registry& registry) {
    platform::RegistryHandle handle = 0;
    if (registry.openKey(install::kRunKey, platform::kKeyRead, handle) != 0) return std::nullopt;
    platform::RegistryKey key(registry, handle);
    std::vector<std::uint8_t> data(4096);
    auto size = static_cast<std::uint32_t>(data.size());
    std::uint32_t type = 0;
    if (registry.queryValue(key.get(), install::kRunValue, &type, data.data(), &size) != 0) {
        return std::nullopt;
    }
    return platform::registryTextValue(std::span(data.data(), size));
}

std::map<std::string, std::string> filesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = std::filesystem::relative(entry.path(), folder).generic_string();
        if (entry.is_directory()) {
            files[path + "/"] = "";
        } else {
            files[path] = data_testing::readText(entry.path().string());
        }
    }
    return files;
}

// An agent with its data, its language file and (on Linux) its registry in a scratch folder,
// served by the build's own backend. It holds what a request let through would change: a
// macro, a saved macro "x" that differs from it, and an open tab.
class World {
public:
    World() {
#ifndef _WIN32
        // The simulated registry picks its file when the platform is made. No other thread
        // reads the environment meanwhile: a world is made before its agent starts any.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        setenv("QV_SIM_REGISTRY", (folder / "registry.json").c_str(), 1);
#endif
        platform = platform::makeNativePlatform();
        auto system = std::make_unique<testing_support::TestSystem>();
        system->env["XDG_CONFIG_HOME"] = folder / "config";
        system->env["APPDATA"] = folder / "config";
        platform.system = std::move(system);
        // This thread plays the UI thread.
        auto queue = std::make_unique<platform::sim::SimMessageQueue>();
        queue->createQueue();
        const std::uint32_t uiThread = queue->currentThreadId();
        queue->observePosts([this](std::uint32_t, const platform::Message& posted) {
            posts.add(posted.message);
            // The UI thread runs a start's task as soon as it is posted, on a desktop where
            // every start can be set up, so that a valid request succeeds at once instead of
            // running into its time-out.
            if (posted.message == agent::kMsgRunTask) agent->uiTasks().run(posted);
        });
        platform.messages = std::move(queue);

        agent = std::make_unique<agent::Agent>(platform);
        agent->attachStartSide(&desktop);
        agent->setApiToken(kToken);
        agent->uiTasks().attach(uiThread);
        agent->setExePath(installpaths::join(folder / "Quorvantile", "QuorvantileAgent.exe"));
        agent::AgentProbe(*agent).setEvents(
            {timeline::Event{.type = "click", .x = 1, .y = 2, .button = "left"}});
        EXPECT_TRUE(profiles::saveWithSettings(*platform.system, agent->paths().profilesDir, "x",
                                               {timeline::Event{.type = "wait", .ms = 50}},
                                               std::nullopt)
                        .ok());
        EXPECT_TRUE(agent->tabs().open(kSessionId, sessions::Clock::now()).ok());
        api = std::make_unique<api::Api>(api::makeAPI(*agent));
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        // On Windows the Run value is the user's real one: an autostart this agent switched on
        // points into the scratch folder and must not outlive it; any other is left alone.
        if (runValue(*platform.registry) == "\"" + agent->exePath() + "\" --agent") {
            (void)install::setRunKey(*platform.registry, agent->exePath(), false);
        }
    }

    Reply send(const http::Request& request) const {
        http::Response response;
        (*api)(request, response);
        return Reply{response.status, response.body};
    }

    Observed observe() {
        Observed o;
        {
            json::Writer w;
            timeline::writeTimeline(w, agent::AgentProbe(*agent).events());
            o.events = w.take();
            o.startShortcut = agent->startShortcut();
            o.language = agent->language();
            o.autoStart = agent::AgentProbe(*agent).autoStart();
            o.mode = agent->mode();
        }
        o.openTabs = agent->tabs().count();
        o.posts = posts.all();
        // Read before the listing: reading the registry may leave its lock file behind.
        o.runValue = runValue(*platform.registry);
        o.files = filesUnder(folder.str());
        return o;
    }

    data_testing::TempFolder folder;
    PostLog posts;
    platform::Platform platform;
    // The UI thread's half of the starts, on a desktop where each of them can be set up.
    struct ReadyDesktop final : agent::StartSide {
        base::Status setUp(agent::Mode, std::uint64_t) override { return {}; }
        void tearDown(std::uint64_t) override {}
    } desktop;
    std::unique_ptr<agent::Agent> agent;
    std::unique_ptr<api::Api> api;
};

struct Route {
    std::string body;  // valid for the route
    // A method that must not change anything, and how it is turned away. GET reads
    // /api/events and /api/language, so PUT stands in there; /api/language leaves every method
    // but POST to its handler, which refuses it.
    std::string wrongMethod = "GET";
    Reply wrongMethodReply = kForbidden;
    // The method of the valid request; a GET route reads (the reading guard) and takes its
    // point in the query.
    std::string method = "POST";
    std::string query;
};

struct Kind {
    std::string name;
    // Spoils a valid request in this one way; returns how the route must answer it, or nothing
    // when the spoiling does not matter to the route (the media type of a GET, which has no
    // body): then only that nothing changed is checked.
    std::function<std::optional<Reply>(http::Request&, const Route&)> spoil;
};

// What the editor's own tab sends: every header a browser adds, all of them good.
http::Request validRequest(const std::string& path, const Route& route) {
    auto request = testing_support::editorRequest(route.method, path, route.body, kToken);
    request.rawQuery = route.query;
    if (!route.query.empty()) request.target += "?" + route.query;
    return request;
}

std::string inOtherCase(std::string text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Whether a page on another origin may read a route's GET reply.
struct Exposure {
    int status = 0;
    std::optional<std::string> allowOrigin;

    bool operator==(const Exposure&) const = default;
};

void PrintTo(const Exposure& e, std::ostream* out) {
    *out << e.status << " Access-Control-Allow-Origin " << e.allowOrigin.value_or("(none)");
}

Exposure exposure(const World& world, const char* path) {
    http::Request r;
    r.method = "GET";
    r.path = path;
    r.host = "127.0.0.1:8765";
    http::Response response;
    (*world.api)(r, response);
    Exposure e{response.status, std::nullopt};
    if (response.headers.has("Access-Control-Allow-Origin")) {
        e.allowOrigin = std::string(response.headers.get("Access-Control-Allow-Origin"));
    }
    return e;
}

// Every guarded route of the table, with a request that it accepts. The test walks the table the
// agent serves: a guarded route without a row here fails it.
const std::map<std::string, Route> kGuardedRoutes = {
    {"/api/events", {R"({"events":[{"type":"move","x":5,"y":6}]})", "PUT"}},
    {"/api/pixel", {"", "POST", kForbidden, "GET", "x=1&y=1"}},
    {"/api/record", {"{}"}},
    {"/api/stop", {"{}"}},
    {"/api/play", {R"({"repeat":1,"speed":1,"countdown":0})"}},
    {"/api/overlay", {"{}"}},
    {"/api/hotkeys/config", {R"({"mode":"record","repeat":5,"speed":2.5,"countdown":0})"}},
    {"/api/settings", {R"({"autostart":true})"}},
    {"/api/language", {R"({"lang":"en"})", "PUT", Reply{405, "Method\n"}}},
    {"/api/quit", {"{}"}},
    {"/api/session/open", {R"({"id":"tab-000000000001"})"}},
    {"/api/session/ping", {R"({"id":"tab-000000000001"})"}},
    {"/api/session/close", {R"({"id":"tab-000000000001"})"}},
    {"/api/profiles/save", {R"({"name":"x"})"}},
    {"/api/profiles/read", {R"({"name":"x"})"}},
    {"/api/profiles/load", {R"({"name":"x"})"}},
    {"/api/profiles/delete", {R"({"name":"x"})"}},
    {"/api/screen", {R"({"made_on":null})", "PUT"}},
    {"/api/screen/profile", {R"({"name":"x"})"}},
};

// The routes served without the token. Each is asked below with every method and no token, and
// must change nothing; a route that changes something belongs in the table above, with a guard.
const std::set<std::string> kOpenRoutes = {
    "/",           "/api/build",       "/api/boot",     "/api/health",
    "/api/status", "/api/diagnostics", "/api/profiles",
};

TEST(GuardTable, EveryGuardedRouteRefusesEveryForgedRequestAndChangesNothing) {
    const Kind kinds[] = {
        {"no token",
         [](http::Request& r, const Route&) -> std::optional<Reply> {
             r.headers.remove("X-Macro-Token");
             return kForbidden;
         }},
        {"token in other letter case",
         [](http::Request& r, const Route&) -> std::optional<Reply> {
             r.headers.set("X-Macro-Token", inOtherCase(kToken));
             return kForbidden;
         }},
        {"short token",
         [](http::Request& r, const Route&) -> std::optional<Reply> {
             r.headers.set("X-Macro-Token", kToken.substr(0, kToken.size() - 1));
             return kForbidden;
         }},
        {"wrong method",
         [](http::Request& r, const Route& route) -> std::optional<Reply> {
             r.method = route.wrongMethod;
             return route.wrongMethodReply;
         }},
        // What a plain HTML form or a no-cors fetch can send without asking first.
        {"text/plain",
         [](http::Request& r, const Route& route) -> std::optional<Reply> {
             r.headers.set("Content-Type", "text/plain");
             if (route.method == "GET") return std::nullopt;
             return kForbidden;
         }},
        {"foreign origin",
         [](http::Request& r, const Route&) -> std::optional<Reply> {
             r.headers.set("Origin", "http://evil.example");
             return kForbidden;
         }},
        {"cross-site fetch",
         [](http::Request& r, const Route&) -> std::optional<Reply> {
             r.headers.set("Sec-Fetch-Site", "cross-site");
             return kForbidden;
         }},
    };

    World world;
    std::set<std::string> served;
    for (const auto& row : world.api->router().routes()) {
        served.insert(row.path);
        if (row.guarded == api::Guarded::Never) continue;
        const auto found = kGuardedRoutes.find(row.path);
        if (found == kGuardedRoutes.end()) {
            ADD_FAILURE() << row.path << " is guarded but has no request in kGuardedRoutes";
            continue;
        }
        const auto& [path, route] = *found;
        // The untouched request goes through on an agent of its own, so every refusal below is
        // the guard's doing and not the handler's.
        {
            const World fresh;
            const Reply accepted = fresh.send(validRequest(path, route));
            EXPECT_EQ(accepted.status, 200) << path << " / valid request: " << accepted.body;
        }
        for (const auto& kind : kinds) {
            http::Request request = validRequest(path, route);
            const std::optional<Reply> expected = kind.spoil(request, route);
            const Observed before = world.observe();
            const Reply reply = world.send(request);
            if (expected) EXPECT_EQ(reply, *expected) << path << " / " << kind.name;
            EXPECT_EQ(world.observe(), before) << path << " / " << kind.name;
        }
    }
    for (const auto& [path, route] : kGuardedRoutes) {
        EXPECT_TRUE(served.contains(path)) << path << " is in kGuardedRoutes but not served";
    }
    // A quit is posted 100 ms after its reply, later than the checks above can see: give one
    // that slipped through time to arrive.
    const auto deadline = std::chrono::steady_clock::now() + 300ms;
    while (!world.posts.contains(agent::kMsgQuit) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(world.posts.all(), std::vector<std::uint32_t>{}) << "a refused request posted";

    // The token hand-out must stay Unreadable from other origins; the health probe is there for
    // them.
    EXPECT_EQ(exposure(world, "/api/boot"), (Exposure{200, std::nullopt}));
    EXPECT_EQ(exposure(world, "/api/health"), (Exposure{200, "*"}));
}

// The routes without a guard, asked by a stray page with every method and a body that would be
// valid for a guarded route, must leave everything as it was.
TEST(GuardTable, EveryOpenRouteChangesNothingWhateverItIsSent) {
    World world;
    for (const auto& row : world.api->router().routes()) {
        if (row.guarded != api::Guarded::Never) continue;
        if (!kOpenRoutes.contains(row.path)) {
            ADD_FAILURE() << row.path << " is served without the token but is not in kOpenRoutes";
        }
        for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS"}) {
            http::Request request;
            request.method = method;
            request.path = row.path;
            request.host = "127.0.0.1:8765";
            request.headers.add("Host", request.host);
            request.headers.add("Content-Type", "application/json");
            request.body = R"({"events":[],"lang":"en","name":"x","id":"tab-000000000001"})";
            const Observed before = world.observe();
            (void)world.send(request);
            EXPECT_EQ(world.observe(), before) << row.path << " / " << method;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + 300ms;
    while (!world.posts.contains(agent::kMsgQuit) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(world.posts.all(), std::vector<std::uint32_t>{}) << "an open route posted";
}

}  // namespace
