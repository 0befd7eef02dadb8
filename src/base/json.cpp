#include "base/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/hex.h"
#include "base/utf.h"

namespace json {

// ---- writing -------------------------------------------------------------------------------

void Writer::newline() {
    if (style_ != Style::Indented) return;
    out_ += '\n';
    out_.append(counts_.size() * 2, ' ');
}

void Writer::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (counts_.empty()) return;
    if (counts_.back() > 0) out_ += ',';
    ++counts_.back();
    newline();
}

Writer& Writer::beginObject() {
    beforeValue();
    out_ += '{';
    counts_.push_back(0);
    return *this;
}

void Writer::close(char bracket) {
    const int count = counts_.back();
    counts_.pop_back();
    if (count > 0) newline();
    out_ += bracket;
}

Writer& Writer::endObject() {
    close('}');
    return *this;
}

Writer& Writer::beginArray() {
    beforeValue();
    out_ += '[';
    counts_.push_back(0);
    return *this;
}

Writer& Writer::endArray() {
    close(']');
    return *this;
}

Writer& Writer::key(std::string_view name) {
    if (counts_.back() > 0) out_ += ',';
    ++counts_.back();
    newline();
    appendString(out_, name);
    out_ += style_ == Style::Indented ? ": " : ":";
    afterKey_ = true;
    return *this;
}

Writer& Writer::string(std::string_view text) {
    beforeValue();
    appendString(out_, text);
    return *this;
}

Writer& Writer::integer(std::int64_t value) {
    beforeValue();
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, result.ptr);
    return *this;
}

Writer& Writer::number(double value) {
    beforeValue();
    appendNumber(out_, value);
    return *this;
}

Writer& Writer::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

Writer& Writer::value(const Value& v) {
    switch (v.type()) {
        case Value::value_t::object:
            beginObject();
            for (auto it = v.begin(); it != v.end(); ++it) {
                key(it.key());
                value(it.value());
            }
            return endObject();
        case Value::value_t::array:
            beginArray();
            for (const auto& element : v) value(element);
            return endArray();
        case Value::value_t::string: return string(v.get_ref<const std::string&>());
        case Value::value_t::boolean: return boolean(v.get<bool>());
        case Value::value_t::number_integer: return integer(v.get<std::int64_t>());
        case Value::value_t::number_unsigned: {
            beforeValue();
            out_ += std::to_string(v.get<std::uint64_t>());
            return *this;
        }
        case Value::value_t::number_float: return number(v.get<double>());
        default: return null();
    }
}

void appendString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                // Escaped so that a reply or file can be embedded in HTML without surprises.
                case '<':
                case '>':
                case '&':
                    out += "\\u00";
                    base::appendHex(out, c);
                    break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        base::appendHex(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = base::decodeUtf8(text, pos);
        if (cp == base::kInvalidCodePoint) {
            out += "\\ufffd";
        } else if (cp == 0x2028 || cp == 0x2029) {
            // Line and paragraph separators end a line in JavaScript source.
            out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    out += '"';
}

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    // 1e-07 is written 1e-7; positive exponents keep their sign and digits (1e+21).
    const std::size_t n = text.size();
    if (exponent && n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
        out.append(text.substr(0, n - 2));
        out += text[n - 1];
        return;
    }
    out.append(text);
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// Builds the value from the parser's events and keeps the first error's position and text
// instead of throwing. nlohmann's own builder adds each key through ordered_map's insert, which
// compares it with every key already there, so a 1.8 MB body of 160,000 distinct keys took
// seconds of CPU. Here a small object is still searched key by key and a larger one through an
// index, so a body costs time in proportion to its length.
class DocumentBuilder {
public:
    explicit DocumentBuilder(Value& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Value::number_integer_t value) { return add(value); }
    bool number_unsigned(Value::number_unsigned_t value) { return add(value); }
    bool number_float(Value::number_float_t value, const Value::string_t& /*text*/) {
        return add(value);
    }
    bool string(Value::string_t& value) { return add(std::move(value)); }
    bool binary(Value::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t /*size*/) { return open(Value::value_t::object); }
    bool start_array(std::size_t /*size*/) { return open(Value::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Value::string_t& name) {
        OpenValue& object = open_.back();
        // The map's own vector: appending there skips ordered_map's search for the key, which
        // the lines below do once.
        Members& members = object.value->get_ref<Value::object_t&>();
        std::size_t at = members.size();
        if (members.size() < kIndexFrom) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == name) {
                    at = i;
                    break;
                }
            }
        } else {
            if (object.positions.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    object.positions.emplace(members[i].first, i);
                }
            }
            at = object.positions.try_emplace(name, members.size()).first->second;
        }
        if (at == members.size()) members.emplace_back(std::move(name), nullptr);
        member_ = &members[at].second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                     const nlohmann::detail::exception& ex) {
        message = ex.what();
        errorPosition = position;
        return false;
    }

    std::string message;
    std::size_t errorPosition = 0;

private:
    using Members = Value::object_t::Container;
    static constexpr std::size_t kIndexFrom = 16;

    struct OpenValue {
        Value* value;
        std::unordered_map<std::string, std::size_t> positions;  // key -> place, large objects
    };

    // Stores a finished value where the document stands and returns where it now lives.
    Value* place(Value&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Value& parent = *open_.back().value;
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Value::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool add(Value&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Value::value_t kind) {
        open_.push_back(OpenValue{place(Value(kind)), {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Value& root_;
    // The objects and arrays not yet closed, outermost first. A pointer stays valid while its
    // value is open, since only the innermost open value grows.
    std::vector<OpenValue> open_;
    Value* member_ = nullptr;  // the member the next value of the innermost object goes to
};

constexpr std::string_view kWhitespace = " \t\n\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether the lexer reads every token of `text` through to its end without an error.
bool tokensWhole(std::string_view text) {
    using Lexer = nlohmann::detail::lexer<Value, decltype(nlohmann::detail::input_adapter(
                                                     text.begin(), text.end()))>;
    Lexer lexer(nlohmann::detail::input_adapter(text.begin(), text.end()),
                /*ignore_comments_=*/false);
    for (;;) {
        switch (lexer.scan()) {
            case Lexer::token_type::end_of_input: return true;
            case Lexer::token_type::parse_error: return false;
            default: break;
        }
    }
}

bool onlyWhitespace(std::string_view text) {
    return text.find_first_not_of(kWhitespace) == std::string_view::npos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

// Where the first value of `text` ends, for text whose first value the parser has already
// accepted, so only its outline needs following: where strings close, where brackets balance,
// and where a number or literal stops. The number is followed exactly as the parser reads it
// ("01" is the number 0 and then a "1").
std::size_t endOfFirstValue(std::string_view text) {
    // The parser passes over a byte order mark at the very start only.
    std::size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    pos = text.find_first_not_of(kWhitespace, pos);
    const char first = text[pos];
    if (first == 't' || first == 'n') return pos + 4;
    if (first == 'f') return pos + 5;
    if (first == '-' || isDigit(first)) {
        if (text[pos] == '-') ++pos;
        pos = text[pos] == '0' ? pos + 1 : skipDigits(text, pos);
        if (pos < text.size() && text[pos] == '.') pos = skipDigits(text, pos + 1);
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            if (text[pos] == '+' || text[pos] == '-') ++pos;
            pos = skipDigits(text, pos);
        }
        return pos;
    }
    int depth = 0;
    bool inString = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (inString) {
            if (c == '\\') {
                ++pos;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) return pos + 1;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return pos + 1;
        }
    }
    return pos;
}

// The byte as Go's encoding/json names it, since this reader's messages follow that library's
// wording: the byte is read as the character of the same number and quoted like a Go string
// ('x', '\'', '\x01', '\u0085', 'é').
std::string quoteChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '\'': return R"('\'')";
        case '\\': return R"('\\')";
        case '\a': return R"('\a')";
        case '\b': return R"('\b')";
        case '\f': return R"('\f')";
        case '\v': return R"('\v')";
        default: break;
    }
    std::string quoted = "'";
    if (byte < 0x20 || byte == 0x7F) {
        quoted += "\\x";
        base::appendHex(quoted, byte);
    } else if (byte < 0x7F) {
        quoted += c;
    } else if (byte <= 0xA0 || byte == 0xAD) {
        // Controls, the no-break space and the soft hyphen are not printable.
        quoted += "\\u00";
        base::appendHex(quoted, byte);
    } else {
        quoted += static_cast<char>(0xC0 | (byte >> 6));
        quoted += static_cast<char>(0x80 | (byte & 0x3F));
    }
    quoted += '\'';
    return quoted;
}

base::Error mismatch(const Value& value, std::string_view field, std::string_view type) {
    std::string kind = kindName(value);
    if (value.is_number()) kind += " " + value.dump();
    return base::Error("json: cannot unmarshal " + kind + " into field \"" + std::string(field) +
                       "\" of type " + std::string(type));
}

}  // namespace

const char* kindName(const Value& value) {
    switch (value.type()) {
        case Value::value_t::object: return "object";
        case Value::value_t::array: return "array";
        case Value::value_t::string: return "string";
        case Value::value_t::boolean: return "bool";
        case Value::value_t::null: return "null";
        default: return "number";
    }
}

base::Result<Value> parseFirst(std::string_view text) {
    if (onlyWhitespace(text)) return base::Error(base::ErrorKind::EndOfInput, "EOF");
    Value result;
    DocumentBuilder parser(result);
    const bool ok = Value::sax_parse(text.begin(), text.end(), &parser,
                                     nlohmann::detail::input_format_t::json, /*strict=*/false);
    if (ok) return result;
    // The parser failed on the last byte or past it: a longer text might have read on.
    const auto kind =
        parser.errorPosition >= text.size() ? base::ErrorKind::EndOfInput : base::ErrorKind::Other;
    // Reading the end of the input counts as one byte past it. Failing there with every token
    // whole means the value was cut off between two tokens; a token cut off itself (a string
    // without its closing quote, "tru") fails with the lexer's own message instead.
    if (parser.errorPosition > text.size() && tokensWhole(text)) {
        return base::Error(kind, "unexpected EOF");
    }
    std::string message = parser.message;
    // The parser quotes everything it read of the bad token, which for a long string is the
    // whole request; a short excerpt says enough.
    if (const auto lastRead = message.find("; last read: '");
        lastRead != std::string::npos && message.size() - lastRead > 60) {
        message.resize(lastRead + 54);
        message += "...'";
    }
    // "[json.exception.parse_error.101] parse error at ..." -> "json: parse error at ..."
    if (const auto close = message.find("] ");
        message.starts_with("[json.exception") && close != std::string::npos) {
        message.erase(0, close + 2);
    }
    return base::Error(kind, "json: " + message);
}

base::Result<Value> parseWhole(std::string_view text) {
    auto value = parseFirst(text);
    if (!value) return value;
    const std::size_t next = text.find_first_not_of(kWhitespace, endOfFirstValue(text));
    if (next != std::string_view::npos) {
        return base::Error("invalid character " + quoteChar(text[next]) + " after top-level value");
    }
    return value;
}

bool sameKey(std::string_view key, std::string_view field) {
    return base::equalFoldAscii(key, field);
}

base::Status readInt(const Value& value, std::int64_t& out, std::string_view field) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return {};
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            out = static_cast<std::int64_t>(u);
            return {};
        }
    }
    return mismatch(value, field, "int64");
}

base::Status readNumber(const Value& value, double& out, std::string_view field) {
    if (!value.is_number()) return mismatch(value, field, "float64");
    out = value.get<double>();
    return {};
}

base::Status readBool(const Value& value, bool& out, std::string_view field) {
    if (!value.is_boolean()) return mismatch(value, field, "bool");
    out = value.get<bool>();
    return {};
}

base::Status readString(const Value& value, std::string& out, std::string_view field) {
    if (!value.is_string()) return mismatch(value, field, "string");
    out = value.get_ref<const std::string&>();
    return {};
}

base::Status readIntList(const Value& value, std::vector<std::int64_t>& out,
                         std::string_view field) {
    if (!value.is_array()) return mismatch(value, field, "[]int64");
    out.clear();
    out.reserve(value.size());
    for (const auto& element : value) {
        std::int64_t n = 0;
        if (!element.is_null()) {
            if (auto status = readInt(element, n, field); !status) return status;
        }
        out.push_back(n);
    }
    return {};
}

}  // namespace json
