#pragma once

// Hexadecimal digits, written one way everywhere: tokens, digests and file names in lower case,
// percent escapes in upper case.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view kHexLower = "0123456789abcdef";
inline constexpr std::string_view kHexUpper = "0123456789ABCDEF";

// Two digits for `byte`, high half first.
inline void appendHex(std::string& out, std::uint8_t byte, std::string_view digits = kHexLower) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Two lower-case digits per byte.
inline std::string hexLower(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto b : bytes) appendHex(out, b);
    return out;
}

// The value of one hexadecimal digit of either case, or -1.
inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace base
