#include <array>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <vector>

#include "agent/run.h"
#include "agentversion/versions.h"
#include "api/endpoints.h"
#include "api/routes.h"
#include "base/embedded_files.h"
#include "base/utf.h"

namespace api {

namespace {

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

std::string_view extension(std::string_view name) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return name.substr(dot);
}

// Scripts and style sheets must carry their exact types: with "nosniff" a browser refuses them
// under any other.
std::string contentType(std::string_view name, std::string_view data) {
    struct Entry {
        std::string_view ext;
        std::string_view type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".webp", "image/webp"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
        {".exe", "application/octet-stream"},
    };
    const auto ext = extension(name);
    for (const auto& entry : kTypes) {
        if (base::equalFoldAscii(entry.ext, ext)) return std::string(entry.type);
    }
    // Judged from the first bytes: text unless a byte that text never holds shows up.
    for (unsigned char c : data.substr(0, 512)) {
        if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) {
            return "application/octet-stream";
        }
    }
    return "text/plain; charset=utf-8";
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> parseCount(std::string_view s) {
    if (s.empty() || s.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

enum class RangeResult { Ranges, Invalid, NoOverlap, TooMany };

// A reply of many small ranges is mostly part headers: 16,000 one-byte ranges of a 64 KB file
// came to 1.8 MB. Beyond this many ranges the file is sent whole, which a server may always do
// instead of honouring a Range field; no browser or download tool asks for more.
constexpr std::size_t kMaxRanges = 16;

// "bytes=a-b, c-, -n" against a file of `size` bytes.
RangeResult parseRange(std::string_view header, std::uint64_t size, std::vector<ByteRange>& out) {
    constexpr std::string_view kPrefix = "bytes=";
    if (!header.starts_with(kPrefix)) return RangeResult::Invalid;
    header.remove_prefix(kPrefix.size());
    bool noOverlap = false;
    while (true) {
        const auto comma = header.find(',');
        const auto part = trimBlanks(header.substr(0, comma));
        if (!part.empty()) {
            const auto dash = part.find('-');
            if (dash == std::string_view::npos) return RangeResult::Invalid;
            const auto first = trimBlanks(part.substr(0, dash));
            const auto last = trimBlanks(part.substr(dash + 1));
            if (first.empty()) {
                auto suffix = parseCount(last);
                if (!suffix) return RangeResult::Invalid;
                if (*suffix == 0) {
                    noOverlap = true;
                } else {
                    const auto n = std::min(*suffix, size);
                    if (n == 0) {
                        noOverlap = true;
                    } else {
                        out.push_back({size - n, n});
                    }
                }
            } else {
                auto start = parseCount(first);
                if (!start) return RangeResult::Invalid;
                if (*start >= size) {
                    noOverlap = true;
                } else if (last.empty()) {
                    out.push_back({*start, size - *start});
                } else {
                    auto end = parseCount(last);
                    if (!end || *start > *end) return RangeResult::Invalid;
                    const auto stop = std::min(*end, size - 1);
                    out.push_back({*start, stop - *start + 1});
                }
            }
        }
        if (out.size() > kMaxRanges) return RangeResult::TooMany;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    if (noOverlap && out.empty()) return RangeResult::NoOverlap;
    return RangeResult::Ranges;
}

std::string contentRange(const ByteRange& r, std::uint64_t size) {
    return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) + "/" +
           std::to_string(size);
}

void serveContent(const Request& request, Response& response, const embedded::File& file) {
    const std::string type = contentType(file.name, file.data);
    const std::uint64_t size = file.data.size();
    response.headers.set("Accept-Ranges", "bytes");

    std::vector<ByteRange> ranges;
    const auto rangeHeader = request.headers.get("Range");
    // Without a validator an If-Range can never match, so the whole file is sent.
    if (!rangeHeader.empty() && !request.headers.has("If-Range") &&
        (request.method == "GET" || request.method == "HEAD")) {
        switch (parseRange(rangeHeader, size, ranges)) {
            case RangeResult::Invalid:
                response.headers.set("Content-Range", "bytes */" + std::to_string(size));
                httpError(response, 416, "invalid range");
                return;
            case RangeResult::NoOverlap:
                response.headers.set("Content-Range", "bytes */" + std::to_string(size));
                httpError(response, 416, "invalid range: failed to overlap");
                return;
            case RangeResult::TooMany: ranges.clear(); break;
            case RangeResult::Ranges: break;
        }
        std::uint64_t total = 0;
        for (const auto& r : ranges) total += r.length;
        if (total > size) ranges.clear();  // asking for more than the file: send it whole
    }

    if (ranges.size() == 1) {
        response.status = 206;
        response.headers.set("Content-Type", type);
        response.headers.set("Content-Range", contentRange(ranges[0], size));
        response.body = std::string(file.data.substr(ranges[0].start, ranges[0].length));
        return;
    }
    if (ranges.size() > 1) {
        // The boundary only has to be absent from the parts; a fixed one checked against the
        // file would do as well, but a counter keeps it unique per reply.
        static std::atomic<std::uint64_t> counter{0x9e3779b97f4a7c15ULL};
        const auto seed = counter.fetch_add(0x632be59bd9b4e8b5ULL);
        char boundary[33];
        std::snprintf(boundary, sizeof boundary, "%016llx%016llx",
                      static_cast<unsigned long long>(seed),
                      static_cast<unsigned long long>(seed * 0xff51afd7ed558ccdULL));
        std::string body;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            body += i == 0 ? "--" : "\r\n--";
            body += boundary;
            body += "\r\nContent-Range: " + contentRange(ranges[i], size);
            body += "\r\nContent-Type: " + type + "\r\n\r\n";
            body += file.data.substr(ranges[i].start, ranges[i].length);
        }
        body += "\r\n--";
        body += boundary;
        body += "--\r\n";
        response.status = 206;
        response.headers.set("Content-Type",
                             std::string("multipart/byteranges; boundary=") + boundary);
        response.body = std::move(body);
        return;
    }
    response.status = 200;
    response.headers.set("Content-Type", type);
    response.body = std::string(file.data);
}

bool isFolder(std::string_view name) {
    if (name.empty()) return true;
    const std::string prefix = std::string(name) + "/";
    for (const auto& f : embedded::webFiles()) {
        if (f.name.starts_with(prefix)) return true;
    }
    return false;
}

void localRedirect(const Request& request, Response& response, std::string target) {
    if (!request.rawQuery.empty()) target += "?" + request.rawQuery;
    response.status = 301;
    response.headers.set("Location", target);
}

}  // namespace

Handler fileHandler() {
    return [](const Request& request, Response& response) {
        response.headers.set("Cache-Control", "no-store, max-age=0, must-revalidate");
        response.headers.set("Pragma", "no-cache");
        response.headers.set("Expires", "0");
        response.headers.set("X-Macro-UI-Build", agentversion::kAgentVersion);

        const std::string& urlPath = request.path;
        // ".../index.html" is the folder itself.
        if (urlPath.ends_with("/index.html")) {
            localRedirect(request, response, "./");
            return;
        }
        std::string path = cleanPath(urlPath.starts_with('/') ? urlPath : "/" + urlPath);
        if (path.size() > 1 && path.ends_with('/')) path.pop_back();
        const std::string_view name = std::string_view(path).substr(1);

        const embedded::File* file = name.empty() ? nullptr : embedded::findWebFile(name);
        if (file != nullptr && urlPath.ends_with('/')) {
            // A file asked for as a folder: back to its own name.
            localRedirect(request, response, "../" + path.substr(path.rfind('/') + 1));
            return;
        }
        if (file == nullptr && isFolder(name)) {
            if (!urlPath.ends_with('/')) {
                localRedirect(request, response, path.substr(path.rfind('/') + 1) + "/");
                return;
            }
            // Folders are never listed; one without an index.html is missing.
            file = embedded::findWebFile(name.empty() ? std::string("index.html")
                                                      : std::string(name) + "/index.html");
        }
        if (file == nullptr) {
            httpError(response, 404, "404 page not found");
            return;
        }
        serveContent(request, response, *file);
    };
}

}  // namespace api
