#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the UTF-8 sequence at text[pos] and advances pos past it. An ill-formed sequence
// (overlong, surrogate, beyond U+10FFFF, truncated) yields kInvalidCodePoint and advances one
// byte, the way the standard decoders resynchronise.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

bool validUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t cp);

// Ill-formed input becomes U+FFFD in both directions.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Go-style %q: double quotes, backslash escapes, printable characters kept as they are.
std::string quote(std::string_view text);

}  // namespace base
