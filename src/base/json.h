#pragma once

// The one JSON module of the program: every file it writes and every reply it sends goes through
// Writer, and every file and request body it reads goes through parseWhole or parseFirst and
// readObject, so that the conventions below hold everywhere:
//  - records keep their field order, maps list their keys in ascending byte order;
//  - "<", ">", "&", U+2028 and U+2029 are escaped, other non-ASCII is written raw;
//  - floats are written in their shortest round-trip form, without ".0" (1, 0.1, 10000);
//  - integer fields are strict signed 64-bit: 1.0, 1e3, overflow and strings are refused;
//  - keys match fields without regard to letter case, unknown keys are ignored, null and a
//    missing key leave the zero value;
//  - a request body is read up to the end of its first JSON value (parseFirst); a file must be
//    one JSON value and nothing else but white space (parseWhole).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace json {

// Objects keep their keys in document order. A key that appears more than once keeps the place
// of its first appearance and takes its last value.
using Value = nlohmann::ordered_json;

enum class Style {
    Compact,   // one line, no blanks
    Indented,  // one key or element per line, two spaces per level, "key": value
};

class Writer {
public:
    explicit Writer(Style style = Style::Compact) : style_(style) {}

    Writer& beginObject();
    Writer& endObject();
    Writer& beginArray();
    Writer& endArray();
    Writer& key(std::string_view name);

    Writer& string(std::string_view text);
    Writer& integer(std::int64_t value);
    Writer& number(double value);
    Writer& boolean(bool value);
    Writer& null();

    // A whole parsed value, object keys in the order they hold.
    Writer& value(const Value& value);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void beforeValue();
    void newline();
    void close(char bracket);

    Style style_;
    std::string out_;
    std::vector<int> counts_;  // elements written so far, per open object/array
    bool afterKey_ = false;
};

void appendString(std::string& out, std::string_view text);
void appendNumber(std::string& out, double value);

// Reads the first JSON value of `text`; whatever follows it is not looked at. Empty input fails
// with "EOF", input that stops between two tokens of the value with "unexpected EOF". A failure
// on the last byte or past it is of kind base::ErrorKind::EndOfInput: more input might have been
// read on (rather than a character that cannot stand where it does).
[[nodiscard]] base::Result<Value> parseFirst(std::string_view text);

// Reads `text` as one JSON value with nothing but JSON white space around it. The value itself
// fails as in parseFirst; anything after it fails with
// "invalid character 'x' after top-level value".
[[nodiscard]] base::Result<Value> parseWhole(std::string_view text);

// One field of a record as the reader sees it: its JSON name and how to store a value into it.
template <class Record>
struct Field {
    std::string_view name;
    base::Status (*read)(const Value& value, Record& out);
};

[[nodiscard]] base::Status readInt(const Value& value, std::int64_t& out, std::string_view field);
[[nodiscard]] base::Status readNumber(const Value& value, double& out, std::string_view field);
[[nodiscard]] base::Status readBool(const Value& value, bool& out, std::string_view field);
[[nodiscard]] base::Status readString(const Value& value, std::string& out, std::string_view field);
[[nodiscard]] base::Status readIntList(const Value& value, std::vector<std::int64_t>& out,
                                       std::string_view field);

// Exact match first, then ASCII letters compared without regard to case.
bool sameKey(std::string_view key, std::string_view field);
const char* kindName(const Value& value);

// Fills `out` from a JSON object. null leaves `out` as it is; a value that is not an object fails.
// Keys are taken in the order of the object (see Value), so when keys that differ only in letter
// case name the same field, the one placed last wins, whether or not it is the exact match.
template <class Record>
[[nodiscard]] base::Status readObject(const Value& value, Record& out,
                                      std::span<const Field<Record>> fields,
                                      std::string_view typeName) {
    if (value.is_null()) return {};
    if (!value.is_object()) {
        return base::Error(std::string("json: cannot unmarshal ") + kindName(value) +
                           " into value of type " + std::string(typeName));
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Field<Record>* match = nullptr;
        for (const auto& f : fields) {
            if (f.name == key) {
                match = &f;
                break;
            }
        }
        if (match == nullptr) {
            for (const auto& f : fields) {
                if (sameKey(key, f.name)) {
                    match = &f;
                    break;
                }
            }
        }
        if (match == nullptr || it.value().is_null()) continue;
        if (auto status = match->read(it.value(), out); !status) return status;
    }
    return {};
}

}  // namespace json
