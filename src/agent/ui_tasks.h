#pragma once

// The one way onto the UI thread. Hooks, hotkeys and windows belong to the thread that made
// them, so every other task hands its work to the UI thread: a notification by message number
// (the UI thread acts on it and answers nobody), or a task whose answer the caller awaits with
// a deadline.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "platform/platform.h"

namespace agent {

// The message that carries a task; its wParam names the task.
inline constexpr std::uint32_t kMsgRunTask = platform::kWmApp + 0x11;

class UiTasks {
public:
    using Task = std::function<base::Status()>;

    explicit UiTasks(platform::MessageQueue& messages) : messages_(messages) {}
    UiTasks(const UiTasks&) = delete;
    UiTasks& operator=(const UiTasks&) = delete;

    // The UI thread's id, once it has its queue. Before that nothing is posted. A Linux signal
    // can ask for a post at any moment, so the id is read atomically.
    void attach(std::uint32_t thread) { thread_ = thread; }
    std::uint32_t thread() const { return thread_; }

    // Posts a notification, with `wParam` (a run's identity, where the message names one); true
    // when the UI thread's queue took it.
    bool post(std::uint32_t message, std::uintptr_t wParam = 0);

    // Runs `task` on the UI thread and waits up to `deadline` for what it returns. Nothing when
    // the deadline passes first: the caller has given up, and a task the UI thread has not
    // started by then never runs. A task already running finishes; its answer is dropped, so
    // what it set up must be undone by whoever owns it (the run checks a start's identity).
    [[nodiscard]] std::optional<base::Status> ask(Task task, std::chrono::milliseconds deadline);

    // On the UI thread, for a kMsgRunTask message: runs the task it names, if it is still wanted.
    void run(const platform::Message& message);

private:
    struct Answer {
        std::mutex lock;
        std::condition_variable given;
        std::optional<base::Status> status;
    };
    struct Pending {
        Task task;
        std::shared_ptr<Answer> answer;
    };

    platform::MessageQueue& messages_;
    std::atomic<std::uint32_t> thread_{0};
    std::mutex lock_;
    std::map<std::uintptr_t, Pending> pending_;
    std::uintptr_t nextTask_ = 0;
};

}  // namespace agent
