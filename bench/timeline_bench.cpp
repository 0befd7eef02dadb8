// Validate over a full-size timeline and the workspace JSON form (encode + decode) of it.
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
        e.DelayMs = static_cast<std::int64_t>(i % 500);
        switch (i % 8) {
            case 0:
                e.Type = "move";
                e.X = -1920 + static_cast<std::int64_t>(i % 3840);
                e.Y = 540;
                break;
            case 1:
                e.Type = "click";
                e.X = 100;
                e.Y = 200;
                e.Button = "left";
                break;
            case 2:
                e.Type = "mouse_down";
                e.X = 5;
                e.Y = 6;
                e.Button = "right";
                break;
            case 3:
                e.Type = "scroll";
                e.X = 5;
                e.Y = 6;
                e.Delta = -120;
                break;
            case 4:
                e.Type = "key_down";
                e.Key = 65;
                break;
            case 5:
                e.Type = "wait";
                e.Ms = 250;
                break;
            case 6:
                e.Type = "text";
                e.Text = "안녕하세요 <world> & tab\t";
                break;
            default:
                e.Type = "hotkey";
                e.Keys = {17, 16, 83};
                break;
        }
        events.push_back(std::move(e));
    }
    return events;
}

void BM_Validate20000(benchmark::State& state) {
    const auto events = mixedTimeline(20000);
    for (auto _ : state) {
        auto status = timeline::Validate(events);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_Validate20000)->Unit(benchmark::kMillisecond);

// Through the general JSON reader (a full parse tree).
void BM_WorkspaceEncodeDecode20000(benchmark::State& state) {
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
BENCHMARK(BM_WorkspaceEncodeDecode20000)->Unit(benchmark::kMillisecond);

// The same round trip through the workspace module, which reads its own indented form with a
// dedicated reader and falls back to the general one for anything else.
void BM_StorageEncodeDecode20000(benchmark::State& state) {
    const auto events = mixedTimeline(20000);
    for (auto _ : state) {
        auto text = storage::Encode(events);
        auto back = storage::Decode(*text);
        if (!back || back->size() != events.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_StorageEncodeDecode20000)->Unit(benchmark::kMillisecond);

}  // namespace
