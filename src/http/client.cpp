// The client's Beast side. Every step runs as an asynchronous operation on a private
// io_context, so that one deadline on the stream bounds connecting, writing and reading alike;
// blocking socket calls would have no time-out at all.
#include "http/client.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include <optional>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/json.h"
#include "base/utf.h"

namespace http {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using Tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaxRedirects = 10;

struct Url {
    std::string host;
    std::string port = "80";
    std::string target = "/";
};

base::Result<Url> parseUrl(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size() ||
        !base::equalFoldAscii(url.substr(0, kScheme.size()), kScheme)) {
        return base::Error("unsupported protocol scheme in \"" + std::string(url) + "\"");
    }
    std::string_view rest = url.substr(kScheme.size());
    const std::size_t slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    Url out;
    if (slash != std::string_view::npos) {
        out.target = std::string(rest.substr(slash));
        if (out.target.front() == '?') out.target.insert(0, "/");
    }
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        out.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
    }
    out.host = std::string(authority);
    if (out.host.empty() || out.port.empty()) {
        return base::Error("no host in request URL \"" + std::string(url) + "\"");
    }
    return out;
}

// The next URL of a redirect: an absolute http URL, or a path on the same server.
base::Result<std::string> redirectTarget(const Url& from, std::string_view location) {
    if (location.empty()) return base::Error("redirect without a Location");
    if (location.front() == '/' && (location.size() < 2 || location[1] != '/')) {
        return "http://" + from.host + ":" + from.port + std::string(location);
    }
    if (location.find("://") != std::string_view::npos) return std::string(location);
    std::string base = from.target.substr(0, from.target.find('?'));
    base.resize(base.rfind('/') + 1);
    return "http://" + from.host + ":" + from.port + base + std::string(location);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange on a fresh connection, every step bounded by `deadline`.
class Exchange {
public:
    explicit Exchange(Clock::time_point deadline) : stream_(io_), deadline_(deadline) {}

    base::Result<ClientReply> run(const Url& url, const ClientRequest& request) {
        // The agent is addressed by its IP address; a host name is looked up without a
        // deadline of its own (the hosts file answers "localhost" at once).
        std::vector<Tcp::endpoint> endpoints;
        beast::error_code ec;
        const auto address = net::ip::make_address(url.host, ec);
        const auto port = static_cast<unsigned short>(std::strtoul(url.port.c_str(), nullptr, 10));
        if (!ec) {
            endpoints.emplace_back(address, port);
        } else {
            Tcp::resolver resolver(io_);
            const auto results = resolver.resolve(url.host, url.port, ec);
            if (ec) return failure("dial", ec);
            for (const auto& entry : results) endpoints.push_back(entry.endpoint());
        }

        stream_.expires_at(deadline_);
        if (auto ec = wait([&](auto done) {
                stream_.async_connect(endpoints,
                                      [done](beast::error_code e, const auto&) { done(e); });
            })) {
            return failure("dial", ec);
        }

        bhttp::request<bhttp::string_body> message;
        const auto verb = bhttp::string_to_verb(request.method);
        if (verb == bhttp::verb::unknown) {
            message.method_string(request.method);
        } else {
            message.method(verb);
        }
        message.target(url.target);
        message.version(11);
        message.set(bhttp::field::host, url.host + ":" + url.port);
        for (const auto& [name, value] : request.headers.fields()) message.set(name, value);
        message.body() = request.body;
        message.prepare_payload();
        if (auto ec = wait([&](auto done) {
                bhttp::async_write(stream_, message,
                                   [done](beast::error_code e, std::size_t) { done(e); });
            })) {
            return failure("write", ec);
        }

        beast::flat_buffer buffer;
        bhttp::response_parser<bhttp::buffer_body> parser;
        parser.body_limit(boost::none);
        if (auto ec = wait([&](auto done) {
                bhttp::async_read_header(stream_, buffer, parser,
                                         [done](beast::error_code e, std::size_t) { done(e); });
            })) {
            return failure("read", ec);
        }

        ClientReply reply;
        reply.status = static_cast<int>(parser.get().result_int());
        for (const auto& field : parser.get()) {
            reply.headers.add(std::string(field.name_string()), std::string(field.value()));
        }
        std::array<char, 8192> chunk{};
        while (!parser.is_done() && reply.body.size() < request.readLimit) {
            const std::size_t want = std::min(chunk.size(), request.readLimit - reply.body.size());
            parser.get().body().data = chunk.data();
            parser.get().body().size = want;
            auto ec = wait([&](auto done) {
                bhttp::async_read(stream_, buffer, parser,
                                  [done](beast::error_code e, std::size_t) { done(e); });
            });
            if (ec == bhttp::error::need_buffer) ec = {};
            if (ec) return failure("read", ec);
            reply.body.append(chunk.data(), want - parser.get().body().size);
        }
        beast::error_code ignored;
        stream_.socket().shutdown(Tcp::socket::shutdown_both, ignored);
        return reply;
    }

private:
    // Starts one asynchronous step and runs the context until it has finished (or the deadline
    // closed the stream under it).
    template <class Start>
    beast::error_code wait(Start start) {
        beast::error_code result = net::error::would_block;
        bool finished = false;
        start([&result, &finished](beast::error_code ec) {
            result = ec;
            finished = true;
        });
        io_.restart();
        if (Clock::now() >= deadline_) {
            io_.run_for(std::chrono::milliseconds(0));
        } else {
            io_.run_until(deadline_);
        }
        if (!finished) {
            // Past the deadline the step is abandoned; closing ends the operation still pending.
            stream_.close();
            io_.restart();
            io_.run();
            return beast::error::timeout;
        }
        return result;
    }

    base::Error failure(std::string_view step, const beast::error_code& ec) const {
        if (ec == beast::error::timeout) {
            return base::Error(std::string(step) + ": Client.Timeout exceeded while awaiting " +
                               "reply");
        }
        return base::Error(std::string(step) + ": " + ec.message());
    }

    net::io_context io_;
    beast::tcp_stream stream_;
    Clock::time_point deadline_;
};

}  // namespace

base::Result<ClientReply> Client::send(const ClientRequest& request) const {
    const auto deadline = Clock::now() + options_.timeout;
    ClientRequest current = request;
    for (int redirects = 0;; ++redirects) {
        auto url = parseUrl(current.url);
        if (!url) return url.error();
        auto reply = Exchange(deadline).run(*url, current);
        if (!reply) {
            return base::Error(current.method + " \"" + current.url +
                               "\": " + reply.error().text());
        }
        if (!options_.followRedirects || !isRedirect(reply->status)) return reply;
        if (redirects + 1 > kMaxRedirects) {
            return base::Error(current.method + " \"" + current.url + "\": stopped after 10 " +
                               "redirects");
        }
        auto next = redirectTarget(*url, reply->headers.get("Location"));
        if (!next) return next.error();
        current.url = std::move(*next);
        const bool keepsMethod = reply->status == 307 || reply->status == 308;
        if (!keepsMethod && current.method != "GET" && current.method != "HEAD") {
            current.method = "GET";
            current.body.clear();
            current.headers.remove("Content-Type");
        }
    }
}

base::Result<ClientReply> Client::get(std::string url, std::size_t readLimit) const {
    ClientRequest request;
    request.url = std::move(url);
    request.readLimit = readLimit;
    return send(request);
}

base::Result<BootReply> readBootReply(std::string_view body) {
    auto value = json::parseFirst(body);
    if (!value) return value.error();
    static constexpr json::Field<BootReply> kFields[] = {
        {"token", [](const json::Value& v,
                     BootReply& out) { return json::readString(v, out.token, "token"); }},
        {"version", [](const json::Value& v,
                       BootReply& out) { return json::readString(v, out.version, "version"); }},
    };
    BootReply reply;
    if (auto read = json::readObject<BootReply>(*value, reply, kFields, "BootReply"); !read) {
        return read.error();
    }
    return reply;
}

}  // namespace http
