#pragma once

// An agent whose UI thread runs its message loop on a thread of its own, as in the real
// process: starts post to it and wait for its answer, the playback task ends with a post, and a
// test plays the user and the browser from its own thread. Built on the neutral fakes and the
// simulated input, hooks and windows, so it runs against the Windows build too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor_request.h"
#include "agent_probe.h"
#include "agent/agent.h"
#include "api/routes.h"
#include "app/agent_process.h"
#include "app/ui_thread.h"
#include "data_files_support.h"
#include "fake_platform.h"

namespace testing_support {

// One queue for the UI thread, posted to from any thread.
class LoopQueue final : public platform::MessageQueue {
public:
    static constexpr std::uint32_t kUiThread = 77;
    // Ends the loop without the agent's shutdown; never posted by the agent.
    static constexpr std::uint32_t kEndLoop = 0x0012;
    // Goes through the loop behind everything posted before it; not kept in `posted`.
    static constexpr std::uint32_t kMarker = platform::kWmApp + 0x7F;
    // Keeps the UI thread busy from the moment it reaches it until `release`, as a long save on
    // that thread would; not kept in `posted`.
    static constexpr std::uint32_t kHold = platform::kWmApp + 0x7E;

    std::uint32_t currentThreadId() override { return kUiThread; }
    void createQueue() override {}
    bool postThreadMessage(std::uint32_t thread, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t) override {
        if (thread != kUiThread) return false;
        {
            std::lock_guard guard(lock_);
            queue_.push_back({0, message, wParam, 0});
            if (message != kMarker && message != kHold) posted_.push_back(message);
            ++counts_[message];
        }
        ready_.notify_all();
        return true;
    }
    bool getMessage(platform::Message& out) override {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return !queue_.empty(); });
        out = queue_.front();
        queue_.pop_front();
        return out.message != kEndLoop;
    }
    // Window messages and anything else the agent does not know go here; markers are counted,
    // holds keep the loop here until released.
    void dispatchMessage(const platform::Message& message) override {
        if (message.message == kHold) {
            std::unique_lock guard(lock_);
            const auto reached = ++holdsReached_;
            ready_.notify_all();
            ready_.wait(guard, [&] { return holdsReleased_ >= reached; });
            return;
        }
        if (message.message != kMarker) return;
        {
            std::lock_guard guard(lock_);
            ++dispatched_;
        }
        ready_.notify_all();
    }

    std::vector<std::uint32_t> posted() const {
        std::lock_guard guard(lock_);
        return posted_;
    }
    // Queues a hold behind everything posted so far.
    void hold() { (void)postThreadMessage(kUiThread, kHold, 0, 0); }
    // Waits (at most 10 s) until the loop has reached its `count`-th hold in all and stays
    // there: whatever the UI thread did before it is visible to the caller.
    bool waitHeld(std::size_t count) {
        std::unique_lock guard(lock_);
        return ready_.wait_for(guard, std::chrono::seconds(10),
                               [&] { return holdsReached_ >= count; });
    }
    // Lets the oldest hold still in force go.
    void release() {
        {
            std::lock_guard guard(lock_);
            ++holdsReleased_;
        }
        ready_.notify_all();
    }
    // Lets every hold go, those queued included: a test that failed half-way still ends.
    void releaseAll() {
        {
            std::lock_guard guard(lock_);
            holdsReleased_ = SIZE_MAX;
        }
        ready_.notify_all();
    }
    std::size_t postedCount(std::uint32_t message) const {
        std::lock_guard guard(lock_);
        return countOf(message);
    }
    // Waits (at most 10 s) until `message` has been posted `count` times in all.
    bool waitForPosts(std::uint32_t message, std::size_t count) {
        std::unique_lock guard(lock_);
        return ready_.wait_for(guard, std::chrono::seconds(10),
                               [&] { return countOf(message) >= count; });
    }
    // Posts a marker behind everything posted so far and waits (at most 10 s) until the loop
    // has dispatched it: everything before it has been handled.
    bool settle() {
        std::unique_lock guard(lock_);
        const auto target = dispatched_ + 1;
        queue_.push_back({0, kMarker, 0, 0});
        ready_.notify_all();
        return ready_.wait_for(guard, std::chrono::seconds(10),
                               [&] { return dispatched_ >= target; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::deque<platform::Message> queue_;
    std::vector<std::uint32_t> posted_;
    std::map<std::uint32_t, std::size_t> counts_;
    std::size_t dispatched_ = 0;  // markers that went through the loop
    std::size_t holdsReached_ = 0;
    std::size_t holdsReleased_ = 0;

    std::size_t countOf(std::uint32_t message) const {
        const auto it = counts_.find(message);
        return it == counts_.end() ? 0 : it->second;
    }
};

// Polls `done` until it holds or `limit` has passed; the result of the last look.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

class RunningAgent {
public:
    inline static const std::string kToken = std::string(64, 'a');

    RunningAgent() {
        auto queue = std::make_unique<LoopQueue>();
        loop = queue.get();
        fake.platform.messages = std::move(queue);
        agent.emplace(fake.platform);
        agent->setApiToken(kToken);
        agent->setExePath(data / "QuorvantileAgent.exe");
        // The process's own composition: the UI thread's half and the API, as the agent
        // process builds them; only the socket and the expiry task are left out.
        parts.emplace(*agent, fake.platform);
        ui = &parts->ui();
        api = &parts->api();
        uiThread = std::thread([this] { (void)parts->runMessageLoop(); });
    }
    RunningAgent(const RunningAgent&) = delete;
    RunningAgent& operator=(const RunningAgent&) = delete;
    ~RunningAgent() {
        loop->releaseAll();
        (void)loop->postThreadMessage(LoopQueue::kUiThread, LoopQueue::kEndLoop, 0, 0);
        uiThread.join();
        // The agent joins its playback task, whose end posts to a queue nobody reads any more.
        ui = nullptr;
        api = nullptr;
        parts.reset();
        agent.reset();
    }

    // A request as the editor's tab sends it.
    http::Response call(const std::string& path, const std::string& body = "{}",
                        const std::string& method = "POST") {
        const http::Request request = testing_support::editorRequest(method, path, body, kToken);
        http::Response response;
        (*api)(request, response);
        return response;
    }

    // The user presses F8 or F7: WM_HOTKEY reaches the UI thread's queue.
    void pressHotkey(std::int32_t id) {
        (void)loop->postThreadMessage(LoopQueue::kUiThread, platform::kWmHotkey,
                                      static_cast<std::uintptr_t>(id), 0);
    }

    bool isFree() { return agent->isFree(); }
    agent::Mode mode() { return agent->mode(); }
    std::string lastError() { return agent::AgentProbe(*agent).lastError(); }
    // The working macro with what the hooks have queued so far in it.
    timeline::Timeline events() {
        agent->drainRecordedInput();
        return agent::AgentProbe(*agent).events();
    }
    void setEvents(timeline::Timeline events) {
        agent::AgentProbe(*agent).setEvents(std::move(events));
    }
    // Waits until `runs` playbacks in all have ended: the agent is free and each task's end
    // has reached the UI thread, which has dealt with it.
    bool playbacksEnded(std::size_t runs) {
        // The end posts after it has freed the agent.
        const bool ended = loop->waitForPosts(agent::kMsgRefreshIndicator, runs) && isFree();
        settle();
        return ended;
    }

    // Returns once the UI thread has handled everything posted so far, and what handling it
    // posted in turn (F8 posts kMsgStopInput): two markers went through the loop.
    void settle() {
        EXPECT_TRUE(loop->settle() && loop->settle())
            << "the UI thread did not get round to its queue";
    }

    data_testing::TempFolder data;
    FakePlatform fake;
    LoopQueue* loop = nullptr;
    std::optional<agent::Agent> agent;
    std::optional<app::AgentParts> parts;
    app::UiThread* ui = nullptr;
    const api::Api* api = nullptr;
    std::thread uiThread;
};

}  // namespace testing_support
