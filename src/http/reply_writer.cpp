#include "http/reply_writer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

// Only the reason phrases; the rest of Beast stays in the session.
#include <boost/beast/http/status.hpp>

namespace http {

namespace {

// "Tue, 15 Dec 2026 06:17:45 GMT", without the C library's locale or thread-unsafe gmtime.
std::string httpDate() {
    const auto now = std::chrono::system_clock::now();
    const auto days = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(now - days)};
    const std::chrono::weekday wd{days};
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %d %02d:%02d:%02d GMT", kDays[wd.c_encoding()],
                  static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

// The date changes once a second; formatting it for every reply is wasted work.
std::string cachedHttpDate() {
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    if (now != second) {
        second = now;
        text = httpDate();
    }
    return text;
}

// A field value never carries a line break or NUL: a line break would end the field and let the
// rest of the value pose as fields (or a body) of their own.
void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    for (const char c : value) out += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    out += "\r\n";
}

void appendStatusLine(std::string& out, unsigned version, int status) {
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    out += "\r\n";
}

}  // namespace

Wire replyWire(Response&& response, unsigned version, bool keepAlive, bool head) {
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    Wire wire;
    std::string& out = wire.head;
    out.reserve(512);
    appendStatusLine(out, version, response.status);
    for (const auto& [name, value] : response.headers.fields()) appendField(out, name, value);
    if (!response.headers.has("Date")) appendField(out, "Date", cachedHttpDate());
    if (version >= 11 && !keepAlive) appendField(out, "Connection", "close");
    if (version == 10 && keepAlive) appendField(out, "Connection", "keep-alive");
    if (!bodyless) appendField(out, "Content-Length", std::to_string(response.body.size()));
    out += "\r\n";
    if (!head && !bodyless) wire.body = std::move(response.body);
    return wire;
}

Wire refusalWire(int status, std::string_view text) {
    Wire wire;
    appendStatusLine(wire.head, 11, status);
    appendField(wire.head, "Content-Type", "text/plain; charset=utf-8");
    appendField(wire.head, "Connection", "close");
    appendField(wire.head, "Content-Length", std::to_string(text.size()));
    wire.head += "\r\n";
    wire.body = std::string(text);
    return wire;
}

}  // namespace http
