#pragma once

// Which account is at the other end of a loopback connection. Loopback is shared by every
// account of a machine, so the agent asks the system who owns each client before it serves it.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace platform {

// One end of an IPv4 TCP connection; the address as a number (127.0.0.1 is 0x7F000001).
struct TcpEnd {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool operator==(const TcpEnd&) const = default;
};

// A row of the system's table of TCP connections, seen from the end it describes. Windows'
// table names the process that holds the end; Linux's names the account directly.
struct TcpConnection {
    TcpEnd local;
    TcpEnd remote;
    std::uint32_t pid = 0;               // 0 when the table names no process
    std::optional<std::string> account;  // set when the table names the account itself
    // Linux's table only: the end's TCP state, in the kernel's numbering (1 established, 5
    // FIN_WAIT2, 6 TIME_WAIT), and the inode of the socket that holds it, 0 when no open file
    // does any more (its process has closed it and the kernel only finishes the close).
    std::optional<std::uint8_t> state;
    std::optional<std::uint64_t> inode;
};

class Accounts {
public:
    virtual ~Accounts() = default;

    // The account this process runs as: its token's user SID ("S-1-5-21-…") on Windows, the
    // real user id as decimal text on Linux.
    [[nodiscard]] virtual base::Result<std::string> currentAccount() = 0;
    // The row whose local end is `local` and whose remote end is `remote`, or nothing when the
    // table has none (GetExtendedTcpTable with TCP_TABLE_OWNER_PID_CONNECTIONS; on Linux the
    // kernel's socket table through sock_diag, or /proc/net/tcp and tcp6, where an IPv4 end
    // may appear mapped into IPv6).
    [[nodiscard]] virtual base::Result<std::optional<TcpConnection>> findConnection(
        const TcpEnd& local, const TcpEnd& remote) = 0;
    // The account a running process belongs to (its token's user SID). Fails when the process
    // is gone or may not be opened (OpenProcess with PROCESS_QUERY_LIMITED_INFORMATION).
    [[nodiscard]] virtual base::Result<std::string> processAccount(std::uint32_t pid) = 0;
};

}  // namespace platform
