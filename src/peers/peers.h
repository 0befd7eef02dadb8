#pragma once

// Who may talk to the agent: only processes of the account the agent runs as. Every account of
// a machine shares loopback, and whoever reads /api/boot can type and click in the agent's
// desktop, so a connection is judged by its owner before any byte of it is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/accounts.h"

namespace peers {

// What the system's tables say of a connection's client end.
enum class Owner {
    SameAccount,       // a process (Windows) or socket (Linux) of the agent's own account
    OtherAccount,      // another account's
    Unreadable,        // a process the agent may not open, or one already gone
    Unattributed,      // a row naming no process: under Wine, a client that is a Linux program
    NoRow,             // the table has no such connection
    LookupFailed,      // the table could not be read
    OwnAccountUnknown  // the agent could not tell its own account at start
};

struct Verdict {
    bool admit = false;
    Owner owner = Owner::LookupFailed;
};

// Judges the connections of one listening socket. Thread-safe after construction: the own
// account is read once, and each judgement only asks the system.
class PeerCheck {
public:
    explicit PeerCheck(platform::Accounts& accounts);

    // `peer` is the client's end as the server sees it, `local` the server's own end.
    [[nodiscard]] Verdict judge(const platform::TcpEnd& peer, const platform::TcpEnd& local) const;
    // The account the agent runs as, when it could be read.
    [[nodiscard]] const std::optional<std::string>& ownAccount() const { return own_; }

private:
    platform::Accounts& accounts_;
    std::optional<std::string> own_;
};

// A short English word for logs and tests.
std::string_view ownerName(Owner owner);

// The reply body a refused connection gets.
inline constexpr std::string_view kRefusalText = "Forbidden: not the agent's own user";

}  // namespace peers
