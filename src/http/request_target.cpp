#include "http/request_target.h"

#include <string>

#include "base/hex.h"
#include "base/utf.h"

namespace http {

namespace {

bool percentDecode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = base::hexValue(in[i + 1]);
        const int lo = base::hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

}  // namespace

bool parseTarget(std::string_view target, Request& request) {
    std::string_view rest = target;
    if (target.empty()) return false;
    if (target.front() != '/') {
        // Absolute form: its authority is the request's host, whatever the Host header says.
        std::string_view scheme;
        if (target.size() > 7 && base::equalFoldAscii(target.substr(0, 7), "http://")) {
            scheme = target.substr(0, 7);
        } else if (target.size() > 8 && base::equalFoldAscii(target.substr(0, 8), "https://")) {
            scheme = target.substr(0, 8);
        } else {
            return false;
        }
        rest = target.substr(scheme.size());
        const auto end = rest.find_first_of("/?");
        request.host = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
        if (rest.front() == '?') {
            request.rawQuery = std::string(rest.substr(1));
            return percentDecode("/", request.path);
        }
    }
    const auto question = rest.find('?');
    if (question != std::string_view::npos)
        request.rawQuery = std::string(rest.substr(question + 1));
    return percentDecode(rest.substr(0, question), request.path);
}

}  // namespace http
