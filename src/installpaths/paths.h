#pragma once

// Lexical path rules. The product's paths are Windows paths (drive letters, UNC shares,
// backslashes, a forward slash accepted on input); the Linux build applies the same rules to its
// own paths, where "absolute" means a leading "/". Everything here is string work and touches no
// file, so the Windows rules are exercised on Linux too.

#include <string>
#include <string_view>
#include <vector>

namespace installpaths {

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativeStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativeStyle = PathStyle::Posix;
#endif

char separator(PathStyle style = kNativeStyle);
bool isSeparator(char c, PathStyle style = kNativeStyle);

// "C:" or "\\server\share" at the start of a Windows path; empty otherwise.
std::string_view volumeName(std::string_view path, PathStyle style = kNativeStyle);

// A drive letter followed by a separator, or a UNC share; on Posix a leading "/".
bool isAbsolute(std::string_view path, PathStyle style = kNativeStyle);

// Removes repeated separators, "." elements and ".." elements that have a parent, and writes
// the platform's separator; an empty path becomes ".".
std::string clean(std::string_view path, PathStyle style = kNativeStyle);

// Joins the non-empty elements with the separator and cleans the result.
std::string join(const std::vector<std::string_view>& elements, PathStyle style = kNativeStyle);
inline std::string join(std::string_view a, std::string_view b, PathStyle style = kNativeStyle) {
    return join(std::vector<std::string_view>{a, b}, style);
}

// Everything but the last element, cleaned ("." when nothing is left).
std::string folderOf(std::string_view path, PathStyle style = kNativeStyle);

// The last element, trailing separators ignored.
std::string lastElement(std::string_view path, PathStyle style = kNativeStyle);

// ASCII-only text compared under Unicode simple case folding, so that e.g. the Kelvin sign
// matches "k" the way the system's own case-insensitive compare would.
bool equalFoldUnicode(std::string_view text, std::string_view asciiWord);

// Lower case under Unicode's mapping as far as it can produce ASCII letters; other text is kept.
std::string lowerAscii(std::string_view text);

}  // namespace installpaths
