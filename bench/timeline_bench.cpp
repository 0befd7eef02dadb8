// timeline::validate over a full-size timeline and the workspace JSON form (encode + decode) of it.
#include <benchmark/benchmark.h>

#include "base/json.h"
#include "storage/storage.h"
#include "timeline/timeline.h"

namespace {

timeline::Timeline mixedTimeline(std::size_t count) {
    timeline::Timeline events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        timeline::Event e;
        e.delayMs = static_cast<std::int64_t>(i % 500);
        switch (i % 8) {
            case 0:
                e.type = "move";
                e.x = -1920 + static_cast<std::int64_t>(i % 3840);
                e.y = 540;
                break;
            case 1:
                e.type = "click";
                e.x = 100;
                e.y = 200;
                e.button = "left";
                break;
            case 2:
                e.type = "mouse_down";
                e.x = 5;
                e.y = 6;
                e.button = "right";
                break;
            case 3:
                e.type = "scroll";
                e.x = 5;
                e.y = 6;
                e.delta = -120;
                break;
            case 4:
                e.type = "key_down";
                e.key = 65;
                break;
            case 5:
                e.type = "wait";
                e.ms = 250;
                break;
            case 6:
                e.type = "text";
                e.text = "안녕하세요 <world> & tab\t";
                break;
            default:
                e.type = "hotkey";
                e.keys = {17, 16, 83};
                break;
        }
        events.push_back(std::move(e));
    }
    return events;
}

void benchValidate20000(benchmark::State& state) {
    const auto events = mixedTimeline(20000);
    for (auto _ : state) {
        auto status = timeline::validate(events);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(benchValidate20000)->Name("BM_Validate20000")->Unit(benchmark::kMillisecond);

// Through the general JSON reader (a full parse tree).
void benchWorkspaceEncodeDecode20000(benchmark::State& state) {
    const auto events = mixedTimeline(20000);
    for (auto _ : state) {
        json::Writer w(json::Style::Indented);
        w.beginObject();
        w.key("version").integer(3);
        w.key("events");
        timeline::writeTimeline(w, events);
        w.endObject();
        const std::string text = w.take();
        auto value = json::parseFirst(text);
        timeline::Timeline back;
        auto status = timeline::readTimeline((*value)["events"], back);
        benchmark::DoNotOptimize(status);
        if (back.size() != events.size()) state.SkipWithError("round trip lost actions");
    }
}
BENCHMARK(benchWorkspaceEncodeDecode20000)
    ->Name("BM_WorkspaceEncodeDecode20000")
    ->Unit(benchmark::kMillisecond);

// The same round trip through the workspace module, which reads its own indented form with a
// dedicated reader and falls back to the general one for anything else.
void benchStorageEncodeDecode20000(benchmark::State& state) {
    const auto events = mixedTimeline(20000);
    for (auto _ : state) {
        auto text = storage::encode(events);
        auto back = storage::decode(*text);
        if (!back || back->size() != events.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(benchStorageEncodeDecode20000)
    ->Name("BM_StorageEncodeDecode20000")
    ->Unit(benchmark::kMillisecond);

}  // namespace
