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
        e.DelayMs = static_cast<std::int64_t>(i % 700);
        switch (i % 6) {
            case 0:
                e.Type = "move";
                e.X = static_cast<std::int64_t>(i % 3840);
                e.Y = 900;
                break;
            case 1:
                e.Type = "mouse_down";
                e.X = 10;
                e.Y = 20;
                e.Button = "left";
                break;
            case 2:
                e.Type = "mouse_up";
                e.X = 10;
                e.Y = 20;
                e.Button = "left";
                break;
            case 3:
                e.Type = "key_down";
                e.Key = 65;
                break;
            case 4:
                e.Type = "key_up";
                e.Key = 65;
                break;
            default:
                e.Type = "text";
                e.Text = "보고서 <초안> & notes";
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

void BM_WorkspaceSaveLoad20000(benchmark::State& state) {
    ScratchFolder folder;
    const std::string path = installpaths::join(folder.str(), "workspace.json");
    const auto events = storedTimeline(20000);
    for (auto _ : state) {
        if (auto saved = storage::Save(path, events); !saved) {
            state.SkipWithError(saved.error().text().c_str());
            break;
        }
        auto loaded = storage::Load(path);
        if (!loaded || loaded->size() != events.size()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_WorkspaceSaveLoad20000)->Unit(benchmark::kMillisecond);

void BM_ProfilesList200(benchmark::State& state) {
    ScratchFolder folder;
    const std::string store = installpaths::join(folder.str(), "profiles");
    auto platform = platform::makeNativePlatform();
    const profiles::Settings settings{
        {"recordRepeat", 3}, {"recordSpeed", 1.5}, {"profileMode", 1}};
    for (int i = 0; i < 200; ++i) {
        // Sizes of ordinary saved macros, a few hundred actions at most.
        const auto events = storedTimeline(static_cast<std::size_t>(10 + (i * 37) % 300));
        if (!profiles::SaveWithSettings(*platform.system, store, "매크로 " + std::to_string(i),
                                        events, settings)) {
            state.SkipWithError("setup save failed");
            return;
        }
    }
    for (auto _ : state) {
        auto names = profiles::List(*platform.system, store);
        if (!names || names->size() != 200) {
            state.SkipWithError("list failed");
            break;
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_ProfilesList200)->Unit(benchmark::kMillisecond);

}  // namespace
