// The Linux build's own connection owners, from the kernel's tables.
#include "platform/sim/sim_accounts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace platform::sim {

namespace {

// Reads a whole /proc file. Its size is unknown in advance (stat says 0), so it is read until
// the end into a buffer kept per thread: the server's I/O thread reads it for every connection.
base::Result<std::string_view> readProcFile(const char* path) {
    thread_local std::string buffer;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::Error(std::string(path) + ": " + std::strerror(errno));
    if (buffer.size() < 65536) buffer.resize(65536);
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            return base::Error(std::string(path) + ": " + std::strerror(saved));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string_view(buffer.data(), used);
}

bool hexNumber(std::string_view text, std::uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
}

// The kernel prints an address as the 32-bit words of its network-order bytes, read in the
// machine's own order: "0100007F" is 127.0.0.1 on a little-endian machine.
std::uint32_t fromPrinted(std::uint32_t printed) {
    std::uint32_t address;
    std::memcpy(&address, &printed, sizeof address);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// "0100007F:1F4D" (tcp) or "0000000000000000FFFF00000100007F:1F4D" (tcp6, IPv4-mapped) into
// an IPv4 end; false for any other IPv6 address.
bool parseEnd(std::string_view text, TcpEnd& out) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view address = text.substr(0, colon);
    std::uint32_t port = 0;
    if (!hexNumber(text.substr(colon + 1), port) || port > 0xFFFF) return false;
    if (address.size() == 32) {
        std::uint32_t word = 0;
        if (!hexNumber(address.substr(0, 8), word) || word != 0) return false;
        if (!hexNumber(address.substr(8, 8), word) || word != 0) return false;
        if (!hexNumber(address.substr(16, 8), word) || fromPrinted(word) != 0x0000FFFF) {
            return false;
        }
        address = address.substr(24);
    }
    std::uint32_t printed = 0;
    if (address.size() != 8 || !hexNumber(address, printed)) return false;
    out = {fromPrinted(printed), static_cast<std::uint16_t>(port)};
    return true;
}

// The next blank-separated field of `line`, moved past.
std::string_view nextField(std::string_view& line) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

// The row of `table` (the text of /proc/net/tcp or tcp6) for the two ends, if any.
std::optional<TcpConnection> findIn(std::string_view table, const TcpEnd& local,
                                    const TcpEnd& remote) {
    bool header = true;
    while (!table.empty()) {
        const auto newline = table.find('\n');
        std::string_view line = table.substr(0, newline);
        table.remove_prefix(newline == std::string_view::npos ? table.size() : newline + 1);
        if (header) {
            header = false;
            continue;
        }
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        nextField(line);
        TcpEnd here, there;
        std::uint32_t state = 0;
        if (!parseEnd(nextField(line), here) || !(here == local)) continue;
        if (!parseEnd(nextField(line), there) || !(there == remote)) continue;
        if (!hexNumber(nextField(line), state) || state > 0xFF) continue;
        for (int skip = 0; skip < 3; ++skip) nextField(line);
        const std::string_view uid = nextField(line);
        if (uid.empty() || uid.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        nextField(line);  // timeout
        const std::string_view inode = nextField(line);
        TcpConnection row{
            local, remote, 0, std::string(uid), static_cast<std::uint8_t>(state), std::nullopt};
        std::uint64_t number = 0;
        const auto [end, error] =
            std::from_chars(inode.data(), inode.data() + inode.size(), number);
        if (error == std::errc() && end == inode.data() + inode.size() && !inode.empty()) {
            row.inode = number;
        }
        return row;
    }
    return std::nullopt;
}

// The one socket whose own end is `local` and whose other end is `remote`, asked of the kernel by
// its four parts (sock_diag, an exact lookup): the same table as /proc/net/tcp, but without
// printing and reading all of it, which costs milliseconds. An IPv4 end of an IPv6 socket is
// asked for in its mapped form. Nothing when the kernel has no such socket; an error when the
// kernel cannot be asked (no sock_diag), for the caller to fall back on the printed tables.
base::Result<std::optional<TcpConnection>> askKernel(const TcpEnd& local, const TcpEnd& remote,
                                                     bool mapped) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return base::Error(std::string("sock_diag: ") + std::strerror(errno));
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = mapped ? AF_INET6 : AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    auto& id = message.request.id;
    id.idiag_sport = htons(local.port);
    id.idiag_dport = htons(remote.port);
    if (mapped) {
        id.idiag_src[2] = id.idiag_dst[2] = htonl(0x0000FFFF);
        id.idiag_src[3] = htonl(local.address);
        id.idiag_dst[3] = htonl(remote.address);
    } else {
        id.idiag_src[0] = htonl(local.address);
        id.idiag_dst[0] = htonl(remote.address);
    }
    id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    alignas(nlmsghdr) char reply[8192];
    ssize_t n = ::send(fd, &message, sizeof message, 0);
    if (n == static_cast<ssize_t>(sizeof message)) {
        do {
            n = ::recv(fd, reply, sizeof reply, 0);
        } while (n < 0 && errno == EINTR);
    } else if (n >= 0) {
        n = -1;
        errno = EIO;
    }
    const int saved = errno;
    ::close(fd);
    if (n < 0) return base::Error(std::string("sock_diag: ") + std::strerror(saved));
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    if (!NLMSG_OK(header, static_cast<unsigned>(n))) return base::Error("sock_diag: short reply");
    if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        if (error->error == -ENOENT) return std::optional<TcpConnection>();
        return base::Error(std::string("sock_diag: ") + std::strerror(-error->error));
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return base::Error("sock_diag: unexpected reply");
    }
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    return std::optional<TcpConnection>(TcpConnection{local, remote, 0,
                                                      std::to_string(found->idiag_uid),
                                                      found->idiag_state, found->idiag_inode});
}

}  // namespace

base::Result<std::string> ProcAccounts::currentAccount() { return std::to_string(::getuid()); }

base::Result<std::optional<TcpConnection>> ProcAccounts::findConnection(const TcpEnd& local,
                                                                        const TcpEnd& remote) {
    auto asked = askKernel(local, remote, false);
    if (asked && !asked->has_value()) asked = askKernel(local, remote, true);
    if (asked) return asked;
    // Most clients open IPv4 sockets; a dual-stack one shows in the IPv6 table.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        auto table = readProcFile(path);
        if (!table) {
            // A kernel built without IPv6 has no tcp6 table; the IPv4 one must be there.
            if (std::string_view(path).ends_with('6')) break;
            return table.error();
        }
        if (auto row = findIn(*table, local, remote)) return std::optional<TcpConnection>(*row);
    }
    return std::optional<TcpConnection>();
}

base::Result<std::string> ProcAccounts::processAccount(std::uint32_t pid) {
    return base::Error("process " + std::to_string(pid) + ": Linux names accounts, not processes");
}

}  // namespace platform::sim
