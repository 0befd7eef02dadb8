#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accounts.h"

namespace platform::sim {

// The real owners of the Linux build's connections: the kernel's socket tables. The simulated
// desktop fakes the screen, not who connects.
class ProcAccounts final : public Accounts {
public:
    base::Result<std::string> currentAccount() override;
    base::Result<std::optional<TcpConnection>> findConnection(const TcpEnd& local,
                                                              const TcpEnd& remote) override;
    // Linux's table names the account of every row; a process is never asked about.
    base::Result<std::string> processAccount(std::uint32_t pid) override;
};

// A table a test fills, with Windows' shape: rows name processes, processes have accounts.
class SimAccounts final : public Accounts {
public:
    base::Result<std::string> currentAccount() override;
    base::Result<std::optional<TcpConnection>> findConnection(const TcpEnd& local,
                                                              const TcpEnd& remote) override;
    base::Result<std::string> processAccount(std::uint32_t pid) override;

    void setCurrentAccount(std::optional<std::string> account);
    void addConnection(TcpConnection row);
    // A process whose account is nullopt exists but may not be opened.
    void setProcess(std::uint32_t pid, std::optional<std::string> account);
    // Every table read fails from now on.
    void failTable();
    // How many times the table was read.
    int lookups() const;

private:
    mutable std::mutex lock_;
    std::optional<std::string> current_;
    std::vector<TcpConnection> rows_;
    std::map<std::uint32_t, std::optional<std::string>> processes_;
    bool tableFails_ = false;
    int lookups_ = 0;
};

}  // namespace platform::sim
