#include "agent/ui_tasks.h"

namespace agent {

bool UiTasks::post(std::uint32_t message, std::uintptr_t wParam) {
    const std::uint32_t thread = thread_;
    if (thread == 0) return false;
    return messages_.postThreadMessage(thread, message, wParam, 0);
}

std::optional<base::Status> UiTasks::ask(Task task, std::chrono::milliseconds deadline) {
    auto answer = std::make_shared<Answer>();
    std::uintptr_t id = 0;
    {
        std::lock_guard guard(lock_);
        id = ++nextTask_;
        pending_.emplace(id, Pending{std::move(task), answer});
    }
    // A post that fails leaves the task unasked: the caller waits out its deadline as it would
    // for a UI thread that never gets round to it.
    if (const std::uint32_t thread = thread_; thread != 0) {
        (void)messages_.postThreadMessage(thread, kMsgRunTask, id, 0);
    }

    std::unique_lock waiting(answer->lock);
    if (answer->given.wait_for(waiting, deadline, [&] { return answer->status.has_value(); })) {
        return std::move(answer->status);
    }
    waiting.unlock();
    // Given up: a task still waiting in the queue is taken back and never runs.
    std::lock_guard guard(lock_);
    pending_.erase(id);
    return std::nullopt;
}

void UiTasks::run(const platform::Message& message) {
    Pending pending;
    {
        std::lock_guard guard(lock_);
        const auto it = pending_.find(message.wParam);
        if (it == pending_.end()) return;  // its caller gave up before the UI thread got here
        pending = std::move(it->second);
        pending_.erase(it);
    }
    base::Status status = pending.task();
    {
        std::lock_guard guard(pending.answer->lock);
        pending.answer->status = std::move(status);
    }
    pending.answer->given.notify_all();
}

}  // namespace agent
