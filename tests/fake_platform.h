#pragma once

// A platform for unit tests of the core: records thread-message posts and lets a test react to
// them synchronously; the System is the tests' one (test_system.h).

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "installpaths/paths.h"
#include "platform/platform.h"
#include "platform/sim/sim_accounts.h"
#include "platform/sim/sim_hooks.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_windows.h"
#include "test_system.h"

namespace testing_support {

class FakeQueue final : public platform::MessageQueue {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> posts;  // (thread, message)
    std::function<void(std::uint32_t)> onPost;
    // The wParam of the latest post: which task a kMsgRunTask names.
    std::uintptr_t lastWParam = 0;

    std::uint32_t currentThreadId() override { return 77; }
    void createQueue() override {}
    bool postThreadMessage(std::uint32_t thread, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t) override {
        posts.emplace_back(thread, message);
        lastWParam = wParam;
        if (onPost) onPost(message);
        return true;
    }
    bool getMessage(platform::Message&) override { return false; }
    void dispatchMessage(const platform::Message&) override {}
};

// Hotkeys as a set of ids, with every call recorded; a key in `heldElsewhere` is refused as
// Windows refuses a key another program holds.
class FakeHotkeys final : public platform::Hotkeys {
public:
    struct Call {
        bool registering;
        std::int32_t id;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::map<std::int32_t, std::uint32_t> registered;  // id -> virtual key
    std::vector<std::uint32_t> heldElsewhere;

    base::Status registerHotKey(std::int32_t id, std::uint32_t, std::uint32_t vk) override {
        calls.push_back({true, id});
        for (const auto held : heldElsewhere) {
            if (held == vk) return base::Error("Hot key is already registered.");
        }
        registered[id] = vk;
        return {};
    }
    bool unregisterHotKey(std::int32_t id) override {
        calls.push_back({false, id});
        return registered.erase(id) > 0;
    }
};

struct FakePlatform {
    FakePlatform() {
        auto s = std::make_unique<TestSystem>();
        auto q = std::make_unique<FakeQueue>();
        auto h = std::make_unique<FakeHotkeys>();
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
        auto k = std::make_unique<platform::sim::SimHooks>(*input);
        hooks = k.get();
        platform.hooks = std::move(k);
        platform.timers = std::make_unique<platform::ConditionTimers>();
        // One account owns the agent and every connection to it, unless a test says otherwise.
        auto a = std::make_unique<platform::sim::SimAccounts>();
        accounts = a.get();
        accounts->setCurrentAccount("S-1-5-21-1-1-1-1001");
        platform.accounts = std::move(a);
    }
    platform::Platform platform;
    TestSystem* system;
    FakeQueue* queue;
    FakeHotkeys* hotkeys;
    // The simulated windows and screen: plain tables, built on every platform.
    platform::sim::SimWindows* windows;
    platform::sim::SimInput* input;
    // Physical input for the recording hooks; the agent's own input reaches them flagged injected.
    platform::sim::SimHooks* hooks;
    platform::sim::SimAccounts* accounts;
};

}  // namespace testing_support
