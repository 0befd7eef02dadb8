#include "base/embedded_files.h"

#include <algorithm>

namespace embedded {

const File* findWebFile(std::string_view name) {
    const auto files = webFiles();
    const auto it = std::lower_bound(files.begin(), files.end(), name,
                                     [](const File& f, std::string_view n) { return f.name < n; });
    if (it == files.end() || it->name != name) return nullptr;
    return &*it;
}

}  // namespace embedded
