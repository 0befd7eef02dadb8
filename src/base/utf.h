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

// A text made ready for a Windows call: NUL-terminated UTF-16. A text that holds a NUL
// character has no such form (the call would see only the part before it), so its pointer is
// null and every caller must treat that as "no valid text".
class WideText {
public:
    explicit WideText(std::string_view text);
    const char16_t* pointer() const { return valid_ ? units_.c_str() : nullptr; }
    std::u16string_view view() const { return valid_ ? std::u16string_view(units_) : u""; }
    explicit operator bool() const { return valid_; }

private:
    std::u16string units_;
    bool valid_;
};

inline WideText wide(std::string_view text) { return WideText(text); }

// Go-style %q: double quotes, backslash escapes, printable characters kept as they are.
std::string quote(std::string_view text);

// Equal when only the letter case of ASCII letters differs. Letters beyond ASCII are compared
// as they are: header names, host names and JSON keys fold only A-Z.
bool equalFoldAscii(std::string_view a, std::string_view b);

}  // namespace base
