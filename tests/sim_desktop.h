#pragma once

// The simulated desktop's message queue and hotkeys, wired together as the UI thread sees them,
// with the calling thread's queue made. Linux builds only.

#ifndef _WIN32

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_platform.h"

namespace testing_support {

struct SimDesktop {
    SimDesktop() {
        auto messages = std::make_unique<platform::sim::SimMessageQueue>();
        queue = messages.get();
        auto keys = std::make_unique<platform::sim::SimHotkeys>(*messages);
        hotkeys = keys.get();
        platform.messages = std::move(messages);
        platform.hotkeys = std::move(keys);
        queue->createQueue();
        thread = queue->currentThreadId();
    }

    platform::Platform platform;
    platform::sim::SimMessageQueue* queue = nullptr;
    platform::sim::SimHotkeys* hotkeys = nullptr;
    std::uint32_t thread = 0;
};

}  // namespace testing_support

#endif
