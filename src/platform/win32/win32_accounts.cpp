#include "platform/win32/win32_accounts.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <sddl.h>

#include <cstring>
#include <vector>

#include "base/unique_handle.h"
#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

void closeKernelHandle(HANDLE handle) { CloseHandle(handle); }
using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;

// The user SID of a process token, as "S-1-5-21-…".
base::Result<std::string> tokenAccount(HANDLE process) {
    KernelHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) {
        return base::Error("OpenProcessToken: " + win32text::errorText(GetLastError()));
    }
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0)
        return base::Error("GetTokenInformation: " + win32text::errorText(GetLastError()));
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return base::Error("GetTokenInformation: " + win32text::errorText(GetLastError()));
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) {
        return base::Error("ConvertSidToStringSidW: " + win32text::errorText(GetLastError()));
    }
    std::string account = win32text::narrow(text, wcslen(text));
    LocalFree(text);
    return account;
}

// The table's addresses and ports are in network byte order (the port in the low 16 bits).
TcpEnd endOf(DWORD address, DWORD port) {
    return TcpEnd{ntohl(address), ntohs(static_cast<u_short>(port))};
}

class Win32Accounts final : public Accounts {
public:
    base::Result<std::string> currentAccount() override {
        return tokenAccount(GetCurrentProcess());
    }

    base::Result<std::optional<TcpConnection>> findConnection(const TcpEnd& local,
                                                              const TcpEnd& remote) override {
        // The table's size changes between the call that asks for it and the one that fills
        // it; a buffer kept per thread is mostly big enough at the first call.
        thread_local std::vector<unsigned char> buffer(16384);
        DWORD result = ERROR_INSUFFICIENT_BUFFER;
        for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
            DWORD size = static_cast<DWORD>(buffer.size());
            result = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET,
                                         TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
            if (result == ERROR_INSUFFICIENT_BUFFER) buffer.resize(size + size / 4 + 1024);
        }
        if (result != NO_ERROR) {
            return base::Error("GetExtendedTcpTable: " + win32text::errorText(result));
        }
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = table->table[i];
            const TcpEnd here = endOf(row.dwLocalAddr, row.dwLocalPort);
            const TcpEnd there = endOf(row.dwRemoteAddr, row.dwRemotePort);
            if (here == local && there == remote) {
                return std::optional<TcpConnection>(TcpConnection{
                    here, there, row.dwOwningPid, std::nullopt, std::nullopt, std::nullopt});
            }
        }
        return std::optional<TcpConnection>();
    }

    base::Result<std::string> processAccount(std::uint32_t pid) override {
        // The limited right is granted for the user's elevated processes too, whose full
        // query right is not.
        KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return base::Error("OpenProcess: " + win32text::errorText(GetLastError()));
        return tokenAccount(process.get());
    }
};

}  // namespace

std::unique_ptr<Accounts> makeAccounts() { return std::make_unique<Win32Accounts>(); }

}  // namespace platform::win32
