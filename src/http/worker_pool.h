#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace http {

// Runs the handlers that may block. They are plain blocking code: a record, play or overlay
// start waits up to 3 s for the UI thread, so each waiting handler holds a thread. With a fixed
// number of threads, that many waiting starts would hold back every stop, quit or events
// request behind them. So a task that finds no idle worker starts one. The waits are bounded and
// every task belongs to an open connection, which keeps the count small in practice; `maxWorkers`
// only guards against a runaway client (beyond it, tasks queue). Workers beyond `coreWorkers`
// end after `idleExit` without work. No thread is ever detached: ended ones are joined by the
// next post, and stop joins the rest.
class WorkerPool {
public:
    WorkerPool(std::size_t coreWorkers, std::size_t maxWorkers, std::chrono::milliseconds idleExit);
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    // Lets running tasks finish, drops queued ones and joins every worker. Posts after it are
    // dropped.
    void stop();

private:
    void work();

    const std::size_t core_;
    const std::size_t max_;
    const std::chrono::milliseconds idleExit_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::map<std::thread::id, std::thread> workers_;
    std::vector<std::thread> ended_;  // workers that left for want of work, still to be joined
    std::size_t idle_ = 0;            // workers waiting for a task
    bool stopping_ = false;
};

}  // namespace http
