#include "platform/files.h"

#include <algorithm>
#include <atomic>

namespace platform::files {

namespace {

// Atomic because it may be set while another thread renames; unset in the product.
std::atomic<RenameObserver> renameObserver{nullptr};

base::Error tooLarge(const File& file) {
    return base::Error("read " + file.path() + ": larger than " +
                       std::to_string(kDataFileLimit >> 20) + " MiB");
}

base::Result<std::string> readAll(File& file) {
    const std::uint64_t size = file.size();
    if (size > kDataFileLimit) return tooLarge(file);
    // Read straight into a string of the file's size (one more byte to see the end), so that a
    // file of megabytes is not copied through ever larger buffers. A file that grows while it
    // is read is still read only up to the limit.
    std::string content(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled > kDataFileLimit) return tooLarge(file);
            content.resize(std::min<std::size_t>(content.size() * 2, kDataFileLimit + 1));
        }
        auto n = file.read(std::span<char>(content.data() + filled, content.size() - filled));
        if (!n) return n.error();
        if (*n == 0) break;
        filled += *n;
    }
    content.resize(filled);
    if (auto closed = file.close(); !closed) return closed.error();
    return content;
}

}  // namespace

void setRenameObserver(RenameObserver observer) { renameObserver.store(observer); }

void notifyRenamed(const std::string& from, const std::string& to) {
    if (const RenameObserver observer = renameObserver.load()) observer(from, to);
}

base::Result<std::string> readFile(const std::string& path) {
    auto file = openRead(path);
    if (!file) return file.error();
    return readAll(*file);
}

base::Result<std::optional<std::string>> readIfPresent(const std::string& path) {
    auto file = openRead(path);
    if (!file) {
        if (file.error().is(base::ErrorKind::NotFound)) return std::optional<std::string>();
        return file.error();
    }
    auto content = readAll(*file);
    if (!content) return content.error();
    return std::optional<std::string>(std::move(*content));
}

}  // namespace platform::files
