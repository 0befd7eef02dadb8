#include "http/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace http {

WorkerPool::WorkerPool(std::size_t coreWorkers, std::size_t maxWorkers,
                       std::chrono::milliseconds idleExit)
    : core_(coreWorkers), max_(std::max<std::size_t>(maxWorkers, 1)), idleExit_(idleExit) {}

void WorkerPool::post(std::function<void()> task) {
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
        ended.swap(ended_);
        // An idle worker already woken for an earlier task still counts as idle until it takes
        // that task, hence the comparison with the queue length rather than idle_ > 0.
        if (tasks_.size() > idle_ && workers_.size() < max_) {
            try {
                std::thread worker([this] { work(); });
                const auto id = worker.get_id();
                workers_.emplace(id, std::move(worker));
            } catch (const std::system_error&) {
                // Out of threads: the task stays queued for a worker that frees up, or for a
                // later post that manages to start one.
            }
        } else {
            wake_.notify_one();
        }
    }
    // A worker that has ended is past its last use of the lock, so this join returns at once.
    for (auto& worker : ended) worker.join();
}

void WorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    std::map<std::thread::id, std::thread> workers;
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        dropped.swap(tasks_);
        workers.swap(workers_);
        ended.swap(ended_);
    }
    wake_.notify_all();
    for (auto& [id, worker] : workers) worker.join();
    for (auto& worker : ended) worker.join();
    // `dropped` goes last, outside the lock: its tasks own connections whose ends unregister
    // from the server.
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        const bool hasWork =
            wake_.wait_for(guard, idleExit_, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (stopping_) return;
        if (!hasWork) {
            if (workers_.size() <= core_) continue;
            const auto self = workers_.find(std::this_thread::get_id());
            ended_.push_back(std::move(self->second));
            workers_.erase(self);
            return;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        guard.unlock();
        task();
        task = nullptr;  // what the task holds is released outside the lock
        guard.lock();
    }
}

}  // namespace http
