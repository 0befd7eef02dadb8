#include "platform/sim/sim_accounts.h"

// A plain table with no Linux in it: the tests use it on both platforms.

namespace platform::sim {

base::Result<std::string> SimAccounts::currentAccount() {
    std::lock_guard guard(lock_);
    if (!current_) return base::Error("OpenProcessToken: access denied");
    return *current_;
}

base::Result<std::optional<TcpConnection>> SimAccounts::findConnection(const TcpEnd& local,
                                                                       const TcpEnd& remote) {
    std::lock_guard guard(lock_);
    ++lookups_;
    if (tableFails_) return base::Error("GetExtendedTcpTable: not enough memory");
    for (const auto& row : rows_) {
        if (row.local == local && row.remote == remote) return std::optional<TcpConnection>(row);
    }
    return std::optional<TcpConnection>();
}

base::Result<std::string> SimAccounts::processAccount(std::uint32_t pid) {
    std::lock_guard guard(lock_);
    const auto found = processes_.find(pid);
    if (found == processes_.end()) return base::Error("OpenProcess: invalid parameter");
    if (!found->second) return base::Error("OpenProcess: access denied");
    return *found->second;
}

void SimAccounts::setCurrentAccount(std::optional<std::string> account) {
    std::lock_guard guard(lock_);
    current_ = std::move(account);
}

void SimAccounts::addConnection(TcpConnection row) {
    std::lock_guard guard(lock_);
    rows_.push_back(std::move(row));
}

void SimAccounts::setProcess(std::uint32_t pid, std::optional<std::string> account) {
    std::lock_guard guard(lock_);
    processes_[pid] = std::move(account);
}

void SimAccounts::failTable() {
    std::lock_guard guard(lock_);
    tableFails_ = true;
}

int SimAccounts::lookups() const {
    std::lock_guard guard(lock_);
    return lookups_;
}

}  // namespace platform::sim
