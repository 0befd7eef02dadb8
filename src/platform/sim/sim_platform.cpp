#include "platform/sim/sim_platform.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <openssl/evp.h>

namespace platform::sim {

base::Status SimSystem::randomBytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error(std::string("getrandom: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Sha256Digest SimSystem::sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

base::Result<std::string> SimSystem::ownExePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return base::Error(std::string("readlink: ") + std::strerror(errno));
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::optional<std::string> SimSystem::environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::uint32_t SimMessageQueue::currentThreadId() {
    static std::atomic<std::uint32_t> next{1000};
    thread_local const std::uint32_t id = next.fetch_add(4);
    return id;
}

void SimMessageQueue::createQueue() {
    const auto id = currentThreadId();
    std::lock_guard guard(lock_);
    if (!queues_.contains(id)) queues_.emplace(id, std::make_shared<Queue>());
}

bool SimMessageQueue::postThreadMessage(std::uint32_t threadId, std::uint32_t message,
                                        std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard guard(lock_);
    const auto it = queues_.find(threadId);
    if (it == queues_.end()) return false;
    const Message m{0, message, wParam, lParam};
    it->second->messages.push_back(m);
    posted_.emplace_back(threadId, m);
    it->second->ready.notify_one();
    return true;
}

bool SimMessageQueue::getMessage(Message& out) {
    createQueue();
    std::unique_lock guard(lock_);
    const auto queue = queues_.at(currentThreadId());
    queue->ready.wait(guard, [&] { return !queue->messages.empty(); });
    out = queue->messages.front();
    queue->messages.pop_front();
    return out.message != kQuit;
}

void SimMessageQueue::dispatchMessage(const Message&) {
    // The simulated desktop has no window procedures yet; window messages end here.
}

std::vector<std::pair<std::uint32_t, Message>> SimMessageQueue::posted() const {
    std::lock_guard guard(lock_);
    return posted_;
}

}  // namespace platform::sim

namespace platform {

Platform makeNativePlatform() {
    Platform p;
    p.system = std::make_unique<sim::SimSystem>();
    p.messages = std::make_unique<sim::SimMessageQueue>();
    return p;
}

}  // namespace platform
