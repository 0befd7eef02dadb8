#include "installpaths/paths.h"

#include "base/utf.h"

namespace installpaths {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the UNC volume "\\server\share" at the start of `path`, or 0.
std::size_t uncVolumeLength(std::string_view path) {
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() < 5 || !sep(path[0]) || !sep(path[1]) || sep(path[2])) return 0;
    std::size_t i = 3;
    while (i < path.size() && !sep(path[i])) ++i;  // server
    if (i >= path.size()) return 0;
    ++i;
    if (i >= path.size() || sep(path[i])) return 0;
    const std::size_t shareStart = i;
    while (i < path.size() && !sep(path[i])) ++i;  // share
    return i > shareStart ? i : 0;
}

char32_t foldToAscii(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp - 'A' + 'a';
    if (cp == 0x212A) return 'k';  // KELVIN SIGN
    if (cp == 0x017F) return 's';  // LATIN SMALL LETTER LONG S
    return cp;
}

}  // namespace

char separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

std::string_view volumeName(std::string_view path, PathStyle style) {
    if (style != PathStyle::Windows) return {};
    if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return path.substr(0, 2);
    return path.substr(0, uncVolumeLength(path));
}

bool isAbsolute(std::string_view path, PathStyle style) {
    if (style != PathStyle::Windows) return !path.empty() && path[0] == '/';
    const std::size_t volume = volumeName(path, style).size();
    if (volume == 0) return false;
    if (volume > 2) return true;  // a UNC share is always absolute
    return path.size() > volume && isSeparator(path[volume], style);
}

std::string clean(std::string_view path, PathStyle style) {
    const char sep = separator(style);
    const std::string_view volume = volumeName(path, style);
    std::string out(volume);
    for (auto& c : out) {
        if (isSeparator(c, style)) c = sep;
    }
    const std::string_view rest = path.substr(volume.size());
    if (rest.empty()) {
        // A bare share is already clean; a bare drive means its current folder.
        if (volume.size() > 2) return out;
        return out + ".";
    }

    const bool rooted = isSeparator(rest[0], style);
    const std::size_t base = out.size();  // nothing before this is ever removed
    if (rooted) out += sep;
    // out.size() may not fall below this while removing elements for ".."
    std::size_t dotdot = out.size();
    std::size_t r = 0;
    const std::size_t n = rest.size();
    while (r < n) {
        if (isSeparator(rest[r], style)) {
            ++r;
        } else if (rest[r] == '.' && (r + 1 == n || isSeparator(rest[r + 1], style))) {
            ++r;
        } else if (rest[r] == '.' && r + 1 < n && rest[r + 1] == '.' &&
                   (r + 2 == n || isSeparator(rest[r + 2], style))) {
            r += 2;
            if (out.size() > dotdot) {
                std::size_t w = out.size() - 1;
                while (w > dotdot && out[w] != sep) --w;
                out.resize(w);
            } else if (!rooted) {
                // A relative path keeps ".." that climbs above its start.
                if (out.size() > base) out += sep;
                out += "..";
                dotdot = out.size();
            }
        } else {
            if ((rooted && out.size() != base + 1) || (!rooted && out.size() != base)) out += sep;
            while (r < n && !isSeparator(rest[r], style)) out += rest[r++];
        }
    }
    if (out.size() == base) out += '.';
    // Removing "." and ".." can bring a "C:" element to the front of a relative path
    // (".\C:\x", "a\..\C:\x"), which would then name a drive: cleaning must never turn a
    // relative path into an absolute one, so such a path keeps a leading ".\".
    if (volume.empty() && !volumeName(out, style).empty()) out.insert(0, {'.', sep});
    return out;
}

std::string join(const std::vector<std::string_view>& elements, PathStyle style) {
    std::string joined;
    bool first = true;
    for (auto element : elements) {
        if (element.empty()) continue;
        // "C:" + "x" stays relative to that drive's current folder, as the system reads it.
        const bool bareDrive = style == PathStyle::Windows && joined.size() == 2 &&
                               joined[1] == ':' && isLetter(joined[0]);
        if (!first && !bareDrive) joined += separator(style);
        joined += element;
        first = false;
    }
    if (joined.empty()) return {};
    return clean(joined, style);
}

std::string folderOf(std::string_view path, PathStyle style) {
    const std::string_view volume = volumeName(path, style);
    std::size_t i = path.size();
    while (i > volume.size() && !isSeparator(path[i - 1], style)) --i;
    const std::string folder = clean(path.substr(volume.size(), i - volume.size()), style);
    if (folder == "." && volume.size() > 2) return std::string(volume);  // the bare share
    // Cleaned again as a whole: after a drive, a rest that itself starts like a drive ("C:K:\x",
    // never a real path) cleans differently on its own than behind the volume.
    return clean(std::string(volume) + folder, style);
}

std::string lastElement(std::string_view path, PathStyle style) {
    if (path.empty()) return ".";
    while (!path.empty() && isSeparator(path.back(), style)) path.remove_suffix(1);
    path.remove_prefix(volumeName(path, style).size());
    std::size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1], style)) --i;
    path.remove_prefix(i);
    if (path.empty()) return std::string(1, separator(style));
    return std::string(path);
}

bool equalFoldUnicode(std::string_view text, std::string_view asciiWord) {
    std::size_t pos = 0;
    for (char expected : asciiWord) {
        if (pos >= text.size()) return false;
        const char32_t cp = foldToAscii(base::decodeUtf8(text, pos));
        if (cp != foldToAscii(static_cast<unsigned char>(expected))) return false;
    }
    return pos == text.size();
}

std::string lowerAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = base::decodeUtf8(text, pos);
        if (cp >= 'A' && cp <= 'Z') {
            out += static_cast<char>(cp - 'A' + 'a');
        } else if (cp == 0x0130) {
            out += 'i';  // LATIN CAPITAL LETTER I WITH DOT ABOVE lowers to a plain i
        } else if (cp == 0x212A) {
            out += 'k';  // KELVIN SIGN
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace installpaths
