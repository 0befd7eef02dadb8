#pragma once

#include <span>
#include <string_view>

namespace embedded {

// One file of a tree compiled into the program; `name` is its path inside the tree, with "/".
struct File {
    std::string_view name;
    std::string_view data;
};

// The served "web" tree, sorted by name (generated at build time).
std::span<const File> webFiles();

// The file at `name` ("index.html", "agent-v13.svg", ...) or nullptr.
const File* findWebFile(std::string_view name);

}  // namespace embedded
