// What the owner check costs a new connection: the client's socket is looked up in the system's
// table of TCP connections (on Linux an exact sock_diag lookup), among as many other open
// loopback connections as the argument says.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <boost/asio.hpp>

#include "peers/peers.h"
#include "platform/platform.h"

namespace {

namespace net = boost::asio;
using Tcp = net::ip::tcp;

void benchJudgeAConnection(benchmark::State& state) {
    net::io_context io;
    Tcp::acceptor acceptor(io, Tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    // Other connections fill the table the lookup walks, each one two rows.
    std::vector<std::unique_ptr<Tcp::socket>> others;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        others.push_back(std::make_unique<Tcp::socket>(io));
        others.back()->connect(acceptor.local_endpoint());
        others.push_back(std::make_unique<Tcp::socket>(acceptor.accept()));
    }
    Tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    Tcp::socket served = acceptor.accept();
    const platform::TcpEnd peer{served.remote_endpoint().address().to_v4().to_uint(),
                                served.remote_endpoint().port()};
    const platform::TcpEnd local{served.local_endpoint().address().to_v4().to_uint(),
                                 served.local_endpoint().port()};

    auto native = platform::makeNativePlatform();
    const peers::PeerCheck check(*native.accounts);
    for (auto _ : state) {
        const peers::Verdict verdict = check.judge(peer, local);
        if (!verdict.admit) state.SkipWithError("this process's own connection was refused");
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(benchJudgeAConnection)
    ->Name("BM_JudgeAConnection")
    ->Arg(0)
    ->Arg(64)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
