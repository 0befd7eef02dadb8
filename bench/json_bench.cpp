// Reading request bodies through the general JSON reader: one object of many distinct keys, the
// shape a hostile body takes to make the key handling cost more than its length.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"

namespace {

std::string manyKeysBody(int keys) {
    std::string body = "{";
    for (int i = 0; i < keys; ++i) body += "\"k" + std::to_string(i) + "\":0,";
    body += R"("name":"last"})";
    return body;
}

void benchParseFirstDistinctKeys(benchmark::State& state) {
    const std::string body = manyKeysBody(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto value = json::parseFirst(body);
        if (!value) state.SkipWithError(value.error().text().c_str());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(body.size()));
}
// 160,000 keys make a body of 1.8 MB.
BENCHMARK(benchParseFirstDistinctKeys)
    ->Name("BM_ParseFirstDistinctKeys")
    ->Arg(10000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
