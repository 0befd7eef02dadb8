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
#include <map>
#include <functional>
#include <future>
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

// What a test sees of the UI thread's queue, the simulated desktop's: every post to that thread,
// counted, and two messages of the tests' own that the loop hands to dispatchMessage as it would
// a window's message. A marker tells a test that everything posted before it has been handled; a
// hold keeps the UI thread busy from the moment it reaches it until `release`, as a long save on
// that thread would. The agent never posts either, and neither is kept in `posted`.
class LoopWatch {
public:
    static constexpr std::uint32_t kMarker = platform::kWmApp + 0x7F;
    static constexpr std::uint32_t kHold = platform::kWmApp + 0x7E;

    explicit LoopWatch(platform::sim::SimMessageQueue& queue) : queue_(queue) {
        queue_.observePosts([this](std::uint32_t thread, const platform::Message& message) {
            noted(thread, message.message);
        });
        queue_.setDispatcher([this](const platform::Message& message) { dispatched(message); });
    }
    ~LoopWatch() {
        queue_.observePosts(nullptr);
        queue_.setDispatcher(nullptr);
    }
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // The thread whose loop is watched, once it has its queue.
    void watch(std::uint32_t thread) {
        std::lock_guard guard(lock_);
        thread_ = thread;
    }
    std::uint32_t thread() const {
        std::lock_guard guard(lock_);
        return thread_;
    }

    std::vector<std::uint32_t> posted() const {
        std::lock_guard guard(lock_);
        return posted_;
    }
    // Queues a hold behind everything posted so far.
    void hold() { (void)queue_.postThreadMessage(thread(), kHold, 0, 0); }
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
        std::size_t target = 0;
        {
            std::lock_guard guard(lock_);
            target = ++markersPosted_;
        }
        if (!queue_.postThreadMessage(thread(), kMarker, 0, 0)) return false;
        std::unique_lock guard(lock_);
        return ready_.wait_for(guard, std::chrono::seconds(10),
                               [&] { return dispatched_ >= target; });
    }

private:
    void noted(std::uint32_t thread, std::uint32_t message) {
        {
            std::lock_guard guard(lock_);
            if (thread != thread_) return;
            if (message != kMarker && message != kHold) posted_.push_back(message);
            ++counts_[message];
        }
        ready_.notify_all();
    }
    // Window messages and anything else the agent does not know come here, on the UI thread.
    void dispatched(const platform::Message& message) {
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
    std::size_t countOf(std::uint32_t message) const {
        const auto it = counts_.find(message);
        return it == counts_.end() ? 0 : it->second;
    }

    platform::sim::SimMessageQueue& queue_;
    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::uint32_t thread_ = 0;
    std::vector<std::uint32_t> posted_;
    std::map<std::uint32_t, std::size_t> counts_;
    std::size_t markersPosted_ = 0;
    std::size_t dispatched_ = 0;  // markers that went through the loop
    std::size_t holdsReached_ = 0;
    std::size_t holdsReleased_ = 0;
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
        agent.emplace(fake.platform);
        agent->setApiToken(kToken);
        agent->setExePath(data / "QuorvantileAgent.exe");
        // The process's own composition: the UI thread's half and the API, as the agent
        // process builds them; only the socket and the expiry task are left out. The UI thread
        // builds its half itself, as the process's main thread does, so that the queue it reads
        // and the hotkeys it registers are its own.
        std::promise<void> built;
        uiThread = std::thread([this, &built] {
            loop->watch(fake.queue->currentThreadId());
            parts.emplace(*agent, fake.platform);
            built.set_value();
            (void)parts->runMessageLoop();
            parts.reset();
        });
        built.get_future().wait();
        ui = &parts->ui();
        api = &parts->api();
    }
    RunningAgent(const RunningAgent&) = delete;
    RunningAgent& operator=(const RunningAgent&) = delete;
    ~RunningAgent() {
        loop->releaseAll();
        ui = nullptr;
        api = nullptr;
        // WM_QUIT ends the loop without the agent's shutdown; the UI thread takes its half down.
        (void)fake.queue->postThreadMessage(loop->thread(), platform::kWmQuit, 0, 0);
        uiThread.join();
        // The agent joins its playback task, whose end posts to a queue nobody reads any more.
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
        (void)fake.queue->postThreadMessage(loop->thread(), platform::kWmHotkey,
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
    // Declared after `fake`, whose queue it watches.
    std::unique_ptr<LoopWatch> loop = std::make_unique<LoopWatch>(*fake.queue);
    std::optional<agent::Agent> agent;
    std::optional<app::AgentParts> parts;
    app::UiThread* ui = nullptr;
    const api::Api* api = nullptr;
    std::thread uiThread;
};

}  // namespace testing_support
