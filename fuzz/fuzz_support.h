#pragma once

// Shared pieces of the fuzz targets: a failed property is a finding (abort, so libFuzzer keeps
// the input), and inputs that grow into large documents, so that a parse that costs more than
// linear time shows up as a slow input rather than hiding behind libFuzzer's small inputs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzsupport {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail: %.*s\n",
                     static_cast<int>(detail.size() > 400 ? 400 : detail.size()), detail.data());
    }
    std::abort();
}

inline void check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

// Documents big enough that reading them in more than linear time takes minutes: 640 KB holds
// some 60,000 keys. Request bodies go a little over their 2 MiB cap, so that the cap itself is
// crossed too.
inline constexpr std::size_t kMaxExpanded = 640'000;
inline constexpr std::size_t kMaxExpandedBody = 2'200'000;

// An input that starts with byte 0x01 is a recipe rather than the document itself:
//   0x01, two bytes of repeat count (big-endian), prefix, 0x00, unit, 0x00, suffix
// and stands for prefix + unit repeated + suffix, where every 0x02 in the unit becomes the
// decimal number of the repetition (so that repeated keys can be distinct: "k\x02":1,).
// Any other input is the document as it is.
inline std::string expand(const std::uint8_t* data, std::size_t size,
                          std::size_t limit = kMaxExpanded) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] != 0x01) return std::string(in);
    const std::size_t count = (static_cast<std::size_t>(data[1]) << 8) | data[2];
    std::string_view rest = in.substr(3);
    const std::size_t firstCut = rest.find('\0');
    if (firstCut == std::string_view::npos) return std::string(in);
    const std::string_view prefix = rest.substr(0, firstCut);
    rest.remove_prefix(firstCut + 1);
    const std::size_t secondCut = rest.find('\0');
    if (secondCut == std::string_view::npos) return std::string(in);
    const std::string_view unit = rest.substr(0, secondCut);
    const std::string_view suffix = rest.substr(secondCut + 1);

    std::string out(prefix);
    for (std::size_t i = 0; i < count && out.size() < limit; ++i) {
        for (const char c : unit) {
            if (c == '\x02') {
                out += std::to_string(i);
            } else {
                out += c;
            }
        }
    }
    if (out.size() > limit) out.resize(limit);
    out += suffix;
    return out;
}

}  // namespace fuzzsupport
