#include "agentversion/versions.h"

#include <charconv>
#include <cstdint>

namespace agentversion {

namespace {

constexpr std::size_t kMaxLength = 64;

// A decimal integer with an optional sign and nothing else around it.
bool parseInteger(std::string_view text, std::int64_t& out) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > kMax + (negative ? 1 : 0)) return false;
    out =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

bool supported(std::string_view version) {
    if (version.empty() || version.size() > kMaxLength) return false;
    const std::size_t firstDot = version.find('.');
    if (firstDot == std::string_view::npos) return false;
    const std::string_view majorText = version.substr(0, firstDot);
    std::string_view minorText = version.substr(firstDot + 1);
    // At most three parts: the third keeps the rest, further dots included.
    if (const std::size_t secondDot = minorText.find('.'); secondDot != std::string_view::npos) {
        minorText = minorText.substr(0, secondDot);
    }
    std::int64_t major = 0;
    std::int64_t minor = 0;
    if (!parseInteger(majorText, major) || !parseInteger(minorText, minor)) return false;
    return major >= 2 && major <= 99 && minor >= 0 && minor <= 999;
}

}  // namespace agentversion
