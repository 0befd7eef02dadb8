#pragma once

// A platform for unit tests of the core, made of the simulated desktop's parts: its thread queues
// (which keep every post and let a test react to one at once), hotkeys, windows, input, hooks
// and accounts; the System is the tests' one (test_system.h). The thread that builds it plays the
// UI thread: its queue exists, so posts to it are kept, and hotkeys it registers are its own.

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "installpaths/paths.h"
#include "platform/platform.h"
#include "platform/sim/sim_accounts.h"
#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_message_queue.h"
#include "platform/sim/sim_screen.h"
#include "platform/sim/sim_windows.h"
#include "test_system.h"

namespace testing_support {

struct FakePlatform {
    FakePlatform() {
        auto s = std::make_unique<TestSystem>();
        auto q = std::make_unique<platform::sim::SimMessageQueue>();
        auto h = std::make_unique<platform::sim::SimHotkeys>(*q);
        auto w = std::make_unique<platform::sim::SimWindows>();
        auto i = std::make_unique<platform::sim::SimInput>();
        system = s.get();
        queue = q.get();
        hotkeys = h.get();
        windows = w.get();
        input = i.get();
        platform.system = std::move(s);
        platform.messages = std::move(q);
        platform.hotkeys = std::move(h);
        platform.windows = std::move(w);
        platform.input = std::move(i);
        auto c = std::make_unique<platform::sim::SimScreen>();
        screen = c.get();
        platform.screen = std::move(c);
        auto k = std::make_unique<platform::sim::SimHooks>(*input);
        k->attachWindows(*windows);
        hooks = k.get();
        platform.hooks = std::move(k);
        platform.timers = std::make_unique<platform::ConditionTimers>();
        // One account owns the agent and every connection to it, unless a test says otherwise.
        auto a = std::make_unique<platform::sim::SimAccounts>();
        accounts = a.get();
        accounts->setCurrentAccount("S-1-5-21-1-1-1-1001");
        platform.accounts = std::move(a);
        queue->createQueue();
        uiThread = queue->currentThreadId();
    }

    // Every post kept so far, as (thread, message).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> posts() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const auto& [thread, message] : queue->posted())
            out.emplace_back(thread, message.message);
        return out;
    }
    // The messages posted so far, in order, whichever thread they went to.
    std::vector<std::uint32_t> postedMessages() const {
        std::vector<std::uint32_t> out;
        for (const auto& [thread, message] : queue->posted()) out.push_back(message.message);
        return out;
    }
    // The latest post: its wParam names the task a kMsgRunTask asks for.
    platform::Message lastPost() const {
        const auto all = queue->posted();
        return all.empty() ? platform::Message{} : all.back().second;
    }
    // Reacts to every post on the posting thread, as the UI thread would later; null: no more.
    void onPost(std::function<void(const platform::Message&)> react) {
        if (!react) {
            queue->observePosts(nullptr);
            return;
        }
        queue->observePosts(
            [react = std::move(react)](std::uint32_t, const platform::Message& message) {
                react(message);
            });
    }

    platform::Platform platform;
    TestSystem* system;
    platform::sim::SimMessageQueue* queue;
    platform::sim::SimHotkeys* hotkeys;
    // The thread that built the platform, which plays the UI thread.
    std::uint32_t uiThread = 0;
    // The simulated windows and screen: plain tables, built on every platform.
    platform::sim::SimWindows* windows;
    platform::sim::SimInput* input;
    platform::sim::SimScreen* screen;
    // Physical input for the recording hooks; the agent's own input reaches them flagged injected.
    platform::sim::SimHooks* hooks;
    platform::sim::SimAccounts* accounts;
};

}  // namespace testing_support
