#include "peers/peers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <boost/asio.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/platform.h"
#include "platform/sim/sim_accounts.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
const platform::TcpEnd kAgent{kLoopback, 8765};
const platform::TcpEnd kClient{kLoopback, 50123};
constexpr const char* kMe = "S-1-5-21-100-200-300-1001";
constexpr const char* kOther = "S-1-5-21-100-200-300-1002";

// The system's tables as a test sets them, and what the agent makes of the client on kClient.
struct Case {
    const char* what;
    std::optional<std::string> own;                     // the agent's own account, if readable
    std::optional<platform::TcpConnection> row;         // the client's row, if the table has one
    std::optional<std::optional<std::string>> process;  // pid 4321: absent, unopenable, account
    bool tableFails;
    peers::Owner owner;
    bool admit;
};

platform::TcpConnection windowsRow(std::uint32_t pid) { return {kClient, kAgent, pid, {}}; }
platform::TcpConnection linuxRow(const char* uid) { return {kClient, kAgent, 0, uid}; }
// A row of Linux's table with the end's state and inode, as sock_diag reports them.
platform::TcpConnection linuxRow(const char* uid, std::uint8_t state, std::uint64_t inode) {
    auto row = linuxRow(uid);
    row.state = state;
    row.inode = inode;
    return row;
}
constexpr std::uint8_t kEstablished = 1;
constexpr std::uint8_t kFinWait2 = 5;
constexpr std::uint8_t kTimeWait = 6;

TEST(PeerCheck, OnlyTheAgentsOwnAccountIsServed) {
    using peers::Owner;
    const std::optional<std::string> unopenable;
    const Case cases[] = {
        {"a process of the same user", kMe, windowsRow(4321), kMe, false, Owner::SameAccount, true},
        {"another user's process", kMe, windowsRow(4321), kOther, false, Owner::OtherAccount,
         false},
        {"a process the agent may not open", kMe, windowsRow(4321), unopenable, false,
         Owner::Unreadable, false},
        {"a process gone before it was asked", kMe, windowsRow(4321), std::nullopt, false,
         Owner::Unreadable, false},
        {"a row naming no process (a Linux client under Wine)", kMe, windowsRow(0), std::nullopt,
         false, Owner::Unattributed, true},
        {"no row for the connection", kMe, std::nullopt, kMe, false, Owner::NoRow, false},
        {"a table that cannot be read", kMe, windowsRow(4321), kMe, true, Owner::LookupFailed,
         false},
        {"an agent that cannot tell its own account", std::nullopt, windowsRow(4321), kMe, false,
         Owner::OwnAccountUnknown, false},
        {"a row naming the same account (Linux)", "0", linuxRow("0"), std::nullopt, false,
         Owner::SameAccount, true},
        {"a row naming another account (Linux)", "0", linuxRow("65534"), std::nullopt, false,
         Owner::OtherAccount, false},
        {"an open socket of the same account (Linux)", "0", linuxRow("0", kEstablished, 4242),
         std::nullopt, false, Owner::SameAccount, true},
        // An agent that runs as root meets another account's closed ends named as root's.
        {"a TIME_WAIT end, named as root's", "0", linuxRow("0", kTimeWait, 0), std::nullopt, false,
         Owner::NoRow, false},
        {"a TIME_WAIT end with an inode", "0", linuxRow("0", kTimeWait, 4242), std::nullopt, false,
         Owner::NoRow, false},
        {"an orphaned FIN_WAIT2 end", "0", linuxRow("0", kFinWait2, 0), std::nullopt, false,
         Owner::NoRow, false},
        {"an established end no socket holds", "0", linuxRow("0", kEstablished, 0), std::nullopt,
         false, Owner::NoRow, false},
        {"a half-closed client still holding its socket", "0", linuxRow("0", kFinWait2, 4242),
         std::nullopt, false, Owner::SameAccount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::sim::SimAccounts accounts;
        accounts.setCurrentAccount(c.own);
        if (c.row) accounts.addConnection(*c.row);
        if (c.process) accounts.setProcess(4321, *c.process);
        if (c.tableFails) accounts.failTable();
        const peers::PeerCheck check(accounts);
        const peers::Verdict verdict = check.judge(kClient, kAgent);
        EXPECT_EQ(peers::ownerName(verdict.owner), peers::ownerName(c.owner));
        EXPECT_EQ(verdict.admit, c.admit);
    }
}

// The row is the client's own: its local end is the peer, its remote end the agent. The
// agent's own row of the same connection, or a row of another connection of the same process,
// must not stand in for it.
TEST(PeerCheck, OnlyTheClientsOwnRowCounts) {
    platform::sim::SimAccounts accounts;
    accounts.setCurrentAccount(kMe);
    accounts.setProcess(1, kMe);
    accounts.setProcess(2, kOther);
    accounts.addConnection({kAgent, kClient, 1, {}});             // the agent's end
    accounts.addConnection({kClient, {kLoopback, 9000}, 1, {}});  // another server
    accounts.addConnection({{kLoopback, 50124}, kAgent, 1, {}});  // another client
    const peers::PeerCheck check(accounts);
    EXPECT_EQ(check.judge(kClient, kAgent).owner, peers::Owner::NoRow);
    accounts.addConnection({kClient, kAgent, 2, {}});
    EXPECT_EQ(check.judge(kClient, kAgent).owner, peers::Owner::OtherAccount);
}

// The real tables of this system: a connection this process opens to itself is found, and its
// owner is this process's own account (the kernel's tables on Linux; GetExtendedTcpTable and
// the process token on Windows, where Wine leaves the owner out).
TEST(NativeAccounts, AConnectionOfThisProcessBelongsToItsOwnAccount) {
    namespace net = boost::asio;
    using Tcp = net::ip::tcp;
    auto native = platform::makeNativePlatform();
    ASSERT_NE(native.accounts, nullptr);
    auto own = native.accounts->currentAccount();
    ASSERT_TRUE(own.ok()) << own.error().text();
    EXPECT_FALSE(own->empty());

    net::io_context io;
    Tcp::acceptor acceptor(io, Tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    Tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    Tcp::socket served = acceptor.accept();
    const platform::TcpEnd peer{served.remote_endpoint().address().to_v4().to_uint(),
                                served.remote_endpoint().port()};
    const platform::TcpEnd local{served.local_endpoint().address().to_v4().to_uint(),
                                 served.local_endpoint().port()};
    EXPECT_EQ(peer.address, kLoopback);

    auto row = native.accounts->findConnection(peer, local);
    ASSERT_TRUE(row.ok()) << row.error().text();
    ASSERT_TRUE(row->has_value());
    const peers::PeerCheck check(*native.accounts);
    const peers::Verdict verdict = check.judge(peer, local);
    EXPECT_TRUE(verdict.admit);
#ifdef _WIN32
    // The process token answers for this process, whatever the table says.
    auto mine = native.accounts->processAccount(GetCurrentProcessId());
    ASSERT_TRUE(mine.ok()) << mine.error().text();
    EXPECT_EQ(*mine, *own);
    // Windows names the process of every open connection. Wine names none, its own programs'
    // included: there the row is Unattributed, which the agent lets in.
    const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if ((*row)->pid == 0 && underWine) {
        EXPECT_EQ(peers::ownerName(verdict.owner), peers::ownerName(peers::Owner::Unattributed));
    } else {
        EXPECT_EQ((*row)->pid, GetCurrentProcessId());
        EXPECT_EQ(peers::ownerName(verdict.owner), peers::ownerName(peers::Owner::SameAccount));
    }
#else
    EXPECT_EQ((*row)->account, *own);
    EXPECT_EQ(peers::ownerName(verdict.owner), peers::ownerName(peers::Owner::SameAccount));
#endif

    // The server's own end is a row too, but not the client's: with the ends swapped the
    // lookup finds the agent's row, never the client's.
    auto swapped = native.accounts->findConnection(local, peer);
    ASSERT_TRUE(swapped.ok());
    ASSERT_TRUE(swapped->has_value());
    EXPECT_EQ((*swapped)->local, local);

#ifndef _WIN32
    // Once the client has closed its end and the server has too, the client's end lingers in
    // TIME_WAIT: the kernel still has a row for it, owned by nobody, and it is not served.
    client.close();
    char byte = 0;
    boost::system::error_code ec;
    served.read_some(net::buffer(&byte, 1), ec);  // the client's close
    EXPECT_EQ(ec, net::error::eof);
    served.close();
    auto lingering = native.accounts->findConnection(peer, local);
    ASSERT_TRUE(lingering.ok()) << lingering.error().text();
    // FIN_WAIT2 for the moment the server's close is under way, TIME_WAIT after it.
    ASSERT_TRUE(lingering->has_value());
    EXPECT_EQ((*lingering)->inode, 0u);
    EXPECT_EQ(peers::ownerName(check.judge(peer, local).owner),
              peers::ownerName(peers::Owner::NoRow));
#endif

    // A port nobody uses has no row.
    auto none = native.accounts->findConnection({kLoopback, 1}, local);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

}  // namespace
