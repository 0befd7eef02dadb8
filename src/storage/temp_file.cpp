#include "storage/temp_file.h"

#include <chrono>
#include <random>
#include <thread>

#include "installpaths/paths.h"

namespace storage {

namespace {

// Names only need to differ between concurrent writers, and the exclusive create settles any
// collision, so a per-thread generator seeded once is enough.
std::uint32_t nextRandom() {
    thread_local std::mt19937 generator([] {
        std::random_device device;
        std::seed_seq seed{
            device(), device(),
            static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937(seed);
    }());
    return generator();
}

constexpr int kAttempts = 10000;

}  // namespace

base::Result<platform::files::File> createTemp(const std::string& folder, std::string_view prefix,
                                               std::string_view suffix) {
    for (int attempt = 0;; ++attempt) {
        std::string name(prefix);
        name += std::to_string(nextRandom());
        name += suffix;
        auto file = platform::files::createNew(installpaths::join(folder, name),
                                               platform::files::Permission::PrivateData);
        if (file || !file.error().is(base::ErrorKind::Exists) || attempt + 1 >= kAttempts) {
            return file;
        }
    }
}

base::Status fillTemp(platform::files::File& file, std::string_view bytes, bool flushToDisk) {
    if (auto written = file.write(bytes); !written) {
        (void)file.close();
        return written;
    }
    if (flushToDisk) {
        if (auto flushed = file.flush(); !flushed) {
            (void)file.close();
            return flushed;
        }
    }
    return file.close();
}

bool present(const std::string& path) {
    auto status = platform::files::inspect(path);
    return status && status->has_value();
}

}  // namespace storage
