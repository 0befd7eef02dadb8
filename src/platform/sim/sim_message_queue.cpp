#include "platform/sim/sim_message_queue.h"

#include <atomic>

#include "platform/windows.h"

namespace platform::sim {

std::uint32_t SimMessageQueue::currentThreadId() {
    static std::atomic<std::uint32_t> next{1000};
    thread_local const std::uint32_t kId = next.fetch_add(4);
    return kId;
}

void SimMessageQueue::createQueue() {
    const auto id = currentThreadId();
    std::lock_guard guard(lock_);
    if (!queues_.contains(id)) queues_.emplace(id, std::make_shared<Queue>());
}

bool SimMessageQueue::postThreadMessage(std::uint32_t threadId, std::uint32_t message,
                                        std::uintptr_t wParam, std::intptr_t lParam) {
    const Message m{0, message, wParam, lParam};
    PostDelay delay;
    {
        std::lock_guard guard(lock_);
        if (!queues_.contains(threadId)) return false;
        delay = delay_;
    }
    if (delay && delay(threadId, m)) return true;
    return deliver(threadId, m);
}

bool SimMessageQueue::deliver(std::uint32_t threadId, const Message& m) {
    PostObserver observer;
    {
        std::lock_guard guard(lock_);
        const auto it = queues_.find(threadId);
        if (it == queues_.end()) return false;
        it->second->messages.push_back(m);
        posted_.emplace_back(threadId, m);
        if (posted_.size() > kJournalLimit) posted_.pop_front();
        it->second->ready.notify_one();
        observer = observer_;
    }
    if (observer) observer(threadId, m);
    return true;
}

bool SimMessageQueue::getMessage(Message& out) {
    createQueue();
    std::unique_lock guard(lock_);
    const auto queue = queues_.at(currentThreadId());
    queue->ready.wait(guard, [&] { return !queue->messages.empty(); });
    out = queue->messages.front();
    queue->messages.pop_front();
    return out.message != kWmQuit;
}

void SimMessageQueue::dispatchMessage(const Message& message) {
    // The simulated desktop has no window procedures yet; window messages end here unless a test
    // takes them.
    Dispatcher dispatcher;
    {
        std::lock_guard guard(lock_);
        dispatcher = dispatcher_;
    }
    if (dispatcher) dispatcher(message);
}

std::vector<std::pair<std::uint32_t, Message>> SimMessageQueue::posted() const {
    std::lock_guard guard(lock_);
    return {posted_.begin(), posted_.end()};
}

void SimMessageQueue::clearPosted() {
    std::lock_guard guard(lock_);
    posted_.clear();
}

void SimMessageQueue::observePosts(PostObserver observer) {
    std::lock_guard guard(lock_);
    observer_ = std::move(observer);
}

void SimMessageQueue::delayPosts(PostDelay delay) {
    std::lock_guard guard(lock_);
    delay_ = std::move(delay);
}

void SimMessageQueue::setDispatcher(Dispatcher dispatcher) {
    std::lock_guard guard(lock_);
    dispatcher_ = std::move(dispatcher);
}

}  // namespace platform::sim
