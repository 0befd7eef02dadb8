// The data files on a real disk: the workspace save (flush to disk included) plus its load at
// full size, and the list of a store holding 200 named macros.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "installpaths/paths.h"
#include "platform/platform.h"
#include "profiles/profiles.h"
#include "storage/storage.h"

namespace {

timeline::Timeline storedTimeline(std::size_t count) {
    timeline::Timeline events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        timeline::Event e;
        e.delayMs = static_cast<std::int64_t>(i % 700);
        switch (i % 6) {
            case 0:
                e.type = "move";
                e.x = static_cast<std::int64_t>(i % 3840);
                e.y = 900;
                break;
            case 1:
                e.type = "mouse_down";
                e.x = 10;
                e.y = 20;
                e.button = "left";
                break;
            case 2:
                e.type = "mouse_up";
                e.x = 10;
                e.y = 20;
                e.button = "left";
                break;
            case 3:
                e.type = "key_down";
                e.key = 65;
                break;
            case 4:
                e.type = "key_up";
                e.key = 65;
                break;
            default:
                e.type = "text";
                e.text = "보고서 <초안> & notes";
                break;
        }
        events.push_back(std::move(e));
    }
    return events;
}

class ScratchFolder {
public:
    ScratchFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("qv-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void benchWorkspaceSaveLoad20000(benchmark::State& state) {
    ScratchFolder folder;
    const std::string path = installpaths::join(folder.str(), "workspace.json");
    const auto events = storedTimeline(20000);
    for (auto _ : state) {
        if (auto saved = storage::save(path, events); !saved) {
            state.SkipWithError(saved.error().text().c_str());
            break;
        }
        auto loaded = storage::load(path);
        if (!loaded || loaded->size() != events.size()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(benchWorkspaceSaveLoad20000)
    ->Name("BM_WorkspaceSaveLoad20000")
    ->Unit(benchmark::kMillisecond);

void benchProfilesList200(benchmark::State& state) {
    ScratchFolder folder;
    const std::string store = installpaths::join(folder.str(), "profiles");
    auto platform = platform::makeNativePlatform();
    const profiles::Settings settings{
        {"recordRepeat", 3}, {"recordSpeed", 1.5}, {"profileMode", 1}};
    for (int i = 0; i < 200; ++i) {
        // Sizes of ordinary saved macros, a few hundred actions at most.
        const auto events = storedTimeline(static_cast<std::size_t>(10 + (i * 37) % 300));
        if (!profiles::saveWithSettings(*platform.system, store, "매크로 " + std::to_string(i),
                                        events, settings)) {
            state.SkipWithError("setup save failed");
            return;
        }
    }
    for (auto _ : state) {
        auto names = profiles::list(*platform.system, store);
        if (!names || names->size() != 200) {
            state.SkipWithError("list failed");
            break;
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(benchProfilesList200)->Name("BM_ProfilesList200")->Unit(benchmark::kMillisecond);

}  // namespace
