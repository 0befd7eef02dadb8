#include "peers/peers.h"

namespace peers {

PeerCheck::PeerCheck(platform::Accounts& accounts) : accounts_(accounts) {
    if (auto own = accounts_.currentAccount(); own && !own->empty()) own_ = std::move(*own);
}

namespace {

Verdict judged(Owner owner) {
    // A row that names no process is admitted: Windows names the process of every live
    // connection, so only Wine, whose table cannot see the Linux programs it runs beside, gives
    // one; refusing those would shut out every Linux-side client there (the tests among them).
    // Everything else the agent cannot attribute to its own account is refused.
    return Verdict{owner == Owner::SameAccount || owner == Owner::Unattributed, owner};
}

// The kernel's TCP_TIME_WAIT.
constexpr std::uint8_t kLinuxTimeWait = 6;

// A row of an end that no socket holds any more tells nothing of who may talk to us: a TIME_WAIT
// end has no owner (the kernel reports root), and one with inode 0 (an orphan, FIN_WAIT2 after
// its process closed it among them) was closed by its process. A client already gone is not
// served, whatever the row says. A half-closed client that still holds its socket (FIN_WAIT2
// with an inode) is live, and its owner is true.
bool closedEnd(const platform::TcpConnection& row) {
    return (row.state && *row.state == kLinuxTimeWait) || (row.inode && *row.inode == 0);
}

}  // namespace

Verdict PeerCheck::judge(const platform::TcpEnd& peer, const platform::TcpEnd& local) const {
    if (!own_) return judged(Owner::OwnAccountUnknown);
    // The client's own row: its local end is our peer, its remote end is us.
    auto row = accounts_.findConnection(peer, local);
    if (!row) return judged(Owner::LookupFailed);
    if (!row->has_value() || closedEnd(**row)) return judged(Owner::NoRow);
    const platform::TcpConnection& connection = **row;
    if (connection.account) {
        return judged(*connection.account == *own_ ? Owner::SameAccount : Owner::OtherAccount);
    }
    if (connection.pid == 0) return judged(Owner::Unattributed);
    auto account = accounts_.processAccount(connection.pid);
    if (!account) return judged(Owner::Unreadable);
    return judged(*account == *own_ ? Owner::SameAccount : Owner::OtherAccount);
}

std::string_view ownerName(Owner owner) {
    switch (owner) {
        case Owner::SameAccount: return "same account";
        case Owner::OtherAccount: return "other account";
        case Owner::Unreadable: return "owner unreadable";
        case Owner::Unattributed: return "no process named";
        case Owner::NoRow: return "no row";
        case Owner::LookupFailed: return "lookup failed";
        case Owner::OwnAccountUnknown: return "own account unknown";
    }
    return "unknown";
}

}  // namespace peers
