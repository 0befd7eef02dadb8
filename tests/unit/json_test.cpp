#include "base/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Sample {
    std::int64_t count = 0;
    double ratio = 0;
    std::string name;
    bool on = false;
    std::vector<std::int64_t> keys;
};

const json::Field<Sample> kSampleFields[] = {
    {"count", [](const json::Value& v, Sample& s) { return json::readInt(v, s.count, "count"); }},
    {"ratio",
     [](const json::Value& v, Sample& s) { return json::readNumber(v, s.ratio, "ratio"); }},
    {"name", [](const json::Value& v, Sample& s) { return json::readString(v, s.name, "name"); }},
    {"on", [](const json::Value& v, Sample& s) { return json::readBool(v, s.on, "on"); }},
    {"keys", [](const json::Value& v, Sample& s) { return json::readIntList(v, s.keys, "keys"); }},
};

base::Result<Sample> decodeSample(std::string_view text) {
    auto value = json::parseFirst(text);
    if (!value) return value.error();
    Sample s;
    if (auto status = json::readObject<Sample>(*value, s, kSampleFields, "Sample"); !status) {
        return status.error();
    }
    return s;
}

TEST(JsonWriter, EscapesHtmlSeparatorsAndControlsButKeepsOtherNonAscii) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"<a href=\"x\">&</a>", R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
        {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
        {"아침 작업 😀", "\"아침 작업 😀\""},
        {std::string("tab\tnl\ncr\rnul") + '\0' + "\x1f", R"("tab\tnl\ncr\rnul\u0000\u001f")"},
        {"back\\slash", R"("back\\slash")"},
        {"bad \xff byte", R"("bad \ufffd byte")"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::appendString(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(JsonWriter, FloatsInShortestRoundTripForm) {
    struct Case {
        double in;
        std::string out;
    };
    const Case cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {10000, "10000"},
        {10.5, "10.5"},
        {-2.25, "-2.25"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {1.0 / 3, "0.3333333333333333"},
        {0, "0"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::appendNumber(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(JsonWriter, IndentedAndCompactForms) {
    for (auto style : {json::Style::Indented, json::Style::Compact}) {
        json::Writer w(style);
        w.beginObject();
        w.key("version").integer(3);
        w.key("events").beginArray();
        w.beginObject().key("type").string("wait").key("delay_ms").integer(0).endObject();
        w.endArray();
        w.key("empty").beginArray().endArray();
        w.key("map").beginObject().endObject();
        w.endObject();
        if (style == json::Style::Indented) {
            EXPECT_EQ(w.text(),
                      "{\n  \"version\": 3,\n  \"events\": [\n    {\n      \"type\": \"wait\",\n"
                      "      \"delay_ms\": 0\n    }\n  ],\n  \"empty\": [],\n  \"map\": {}\n}");
        } else {
            EXPECT_EQ(
                w.text(),
                R"({"version":3,"events":[{"type":"wait","delay_ms":0}],"empty":[],"map":{}})");
        }
    }
}

TEST(JsonReader, MatchesKeysWithoutLetterCaseAndIgnoresUnknownKeysAndNull) {
    auto s = decodeSample(R"({"COUNT": 7, "Ratio": 0.5, "nAmE": "x", "on": null, "extra": [1,2]})");
    ASSERT_TRUE(s.ok()) << s.error().text();
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->ratio, 0.5);
    EXPECT_EQ(s->name, "x");
    EXPECT_FALSE(s->on);
}

TEST(JsonReader, KeysNamingTheSameFieldAreTakenInDocumentOrder) {
    struct Case {
        std::string text;
        std::int64_t count;
    };
    const Case cases[] = {
        {R"({"count": 1, "Count": 2})", 2},
        {R"({"Count": 2, "count": 1})", 1},
        // A repeated key stands at its first place, with its last value.
        {R"({"count": 1, "COUNT": 2, "count": 3})", 2},
    };
    for (const auto& c : cases) {
        auto s = decodeSample(c.text);
        ASSERT_TRUE(s.ok()) << c.text;
        EXPECT_EQ(s->count, c.count) << c.text;
    }
}

std::string compact(const json::Value& value) {
    json::Writer w;
    w.value(value);
    return w.take();
}

// Small objects are searched key by key, larger ones through an index; both keep the order.
TEST(JsonReader, ARepeatedKeyKeepsItsFirstPlaceAndTakesItsLastValue) {
    std::string manyIn = "{";
    std::string manyOut = "{";
    for (int i = 0; i < 40; ++i) {
        const std::string member = "\"k" + std::to_string(i) + "\":" + std::to_string(i);
        manyIn += member + ",";
        manyOut += (i == 3 ? std::string(R"("k3":{"again":true})") : member) + ",";
    }
    manyIn += R"("k3":{"again":true}})";
    manyOut.back() = '}';
    struct Case {
        std::string text;
        std::string value;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {R"({"a":[1],"b":{"c":1,"c":null},"a":"x"})", R"({"a":"x","b":{"c":null}})"},
        {manyIn, manyOut},
    };
    for (const auto& c : cases) {
        auto value = json::parseFirst(c.text);
        ASSERT_TRUE(value.ok()) << c.text;
        EXPECT_EQ(compact(*value), c.value);
    }
}

// A request body of 160,000 distinct keys (1.8 MB) must be read in time proportional to its
// length; a reader that compares every new key with all earlier ones takes many seconds here.
TEST(JsonReader, ManyDistinctKeysDecodeInOnePass) {
    constexpr int kKeys = 160000;
    std::string body = R"({"count":1,)";
    for (int i = 0; i < kKeys; ++i) body += "\"k" + std::to_string(i) + "\":0,";
    body += R"("name":"last","count":7})";
    ASSERT_GT(body.size(), 1800000u);

    auto value = json::parseFirst(body);
    ASSERT_TRUE(value.ok()) << value.error().text();
    EXPECT_EQ(value->size(), static_cast<std::size_t>(kKeys) + 2);
    EXPECT_EQ(value->begin().key(), "count");
    Sample s;
    ASSERT_TRUE(json::readObject<Sample>(*value, s, kSampleFields, "Sample").ok());
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.name, "last");
}

TEST(JsonReader, IntegersAreStrictSigned64Bit) {
    struct Case {
        std::string text;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {
        {R"({"count": 9223372036854775807})", true, std::numeric_limits<std::int64_t>::max()},
        {R"({"count": -9223372036854775808})", true, std::numeric_limits<std::int64_t>::min()},
        {R"({"count": 9223372036854775808})", false, 0},
        {R"({"count": -9223372036854775809})", false, 0},
        {R"({"count": 1.0})", false, 0},
        {R"({"count": 1e3})", false, 0},
        {R"({"count": "5"})", false, 0},
        {R"({"count": true})", false, 0},
        {R"({"keys": [1, 2.5]})", false, 0},
    };
    for (const auto& c : cases) {
        auto s = decodeSample(c.text);
        EXPECT_EQ(s.ok(), c.ok) << c.text;
        if (c.ok && s.ok()) EXPECT_EQ(s->count, c.value);
        if (!c.ok && !s.ok())
            EXPECT_TRUE(s.error().text().starts_with("json: ")) << s.error().text();
    }
}

TEST(JsonReader, ReadsOnlyTheFirstValue) {
    auto s = decodeSample(R"({"count": 1} {"count": 2} garbage)");
    ASSERT_TRUE(s.ok()) << s.error().text();
    EXPECT_EQ(s->count, 1);
}

TEST(JsonReader, EmptyTruncatedAndMalformedInput) {
    EXPECT_EQ(json::parseFirst("").error().text(), "EOF");
    EXPECT_EQ(json::parseFirst(" \n\t").error().text(), "EOF");
    EXPECT_EQ(json::parseFirst(R"({"count": )").error().text(), "unexpected EOF");
    // A bad token that happens to say "unexpected end of input" is no end of input.
    const auto sayingEof =
        json::parseFirst("{\"count\": \"unexpected end of input\x01\", \"more\": 1}");
    ASSERT_FALSE(sayingEof.ok());
    EXPECT_NE(sayingEof.error().text(), "unexpected EOF");
    EXPECT_EQ(sayingEof.error().kind(), base::ErrorKind::Other);
    auto bad = json::parseFirst("{count: 1}");
    ASSERT_FALSE(sayingEof.ok());
    EXPECT_TRUE(bad.error().text().starts_with("json: ")) << bad.error().text();
    auto notObject = decodeSample("[1]");
    ASSERT_FALSE(notObject.ok());
    EXPECT_EQ(notObject.error().text(), "json: cannot unmarshal array into value of type Sample");
}

// A failure on the last byte or past it is of the kind a reader of a capped body acts on (more
// input might have read on); only a value cut off between two tokens reads "unexpected EOF", a
// token cut off itself keeps the parser's words.
TEST(JsonReader, FailuresAtTheEndAreEndOfInputWithThePartsOwnWords) {
    using base::ErrorKind;
    struct Case {
        std::string text;
        std::string error;
        ErrorKind kind;
    };
    const Case cases[] = {
        {" ", "EOF", ErrorKind::EndOfInput},
        {"[1", "unexpected EOF", ErrorKind::EndOfInput},
        {R"({"a")", "unexpected EOF", ErrorKind::EndOfInput},
        {R"({"a":[1,2,{"b":)", "unexpected EOF", ErrorKind::EndOfInput},
        {"\xEF\xBB\xBF[", "unexpected EOF", ErrorKind::EndOfInput},
        {R"("abc)",
         "json: parse error at line 1, column 5: syntax error while parsing value - invalid "
         "string: missing closing quote; last read: '\"abc'",
         ErrorKind::EndOfInput},
        {"tru",
         "json: parse error at line 1, column 4: syntax error while parsing value - invalid "
         "literal; last read: 'tru'",
         ErrorKind::EndOfInput},
        {"1e",
         "json: parse error at line 1, column 3: syntax error while parsing value - invalid "
         "number; expected '+', '-', or digit after exponent; last read: '1e'",
         ErrorKind::EndOfInput},
        {"[1}",
         "json: parse error at line 1, column 3: syntax error while parsing array - unexpected "
         "'}'; expected ']'",
         ErrorKind::EndOfInput},
        {"[1} ",
         "json: parse error at line 1, column 3: syntax error while parsing array - unexpected "
         "'}'; expected ']'",
         ErrorKind::Other},
        {"[\"" + std::string(100, 'x'),
         "json: parse error at line 1, column 103: syntax error while parsing value - invalid "
         "string: missing closing quote; last read: '\"" +
             std::string(39, 'x') + "...'",
         ErrorKind::EndOfInput},
        {"{count: 1}",
         "json: parse error at line 1, column 2: syntax error while parsing object key - invalid "
         "literal; last read: '{c'; expected string literal",
         ErrorKind::Other},
    };
    for (const auto& c : cases) {
        const auto value = json::parseFirst(c.text);
        ASSERT_FALSE(value.ok()) << c.text;
        EXPECT_EQ(value.error().text(), c.error) << c.text;
        EXPECT_EQ(value.error().kind(), c.kind) << c.text;
    }
}

TEST(JsonReader, ParseWholeTakesOneValueWithOnlyWhiteSpaceAround) {
    struct Case {
        std::string text;
        std::string result;  // the value written compactly, or the error text
    };
    const Case cases[] = {
        {R"({"count":1})", R"({"count":1})"},
        {" \r\n\t{\"count\":1} \n\t\r\n", R"({"count":1})"},
        {"\xEF\xBB\xBF[1] ", "[1]"},
        {R"({"count":1}xyz)", "invalid character 'x' after top-level value"},
        {"{\"count\":1}\n{\"count\":2}", "invalid character '{' after top-level value"},
        {R"([{"a":"]}\""}] ,)", "invalid character ',' after top-level value"},
        {R"("x\\" "y")", "invalid character '\"' after top-level value"},
        {"01", "invalid character '1' after top-level value"},
        {"-1.5e+3.", "invalid character '.' after top-level value"},
        {"true'", R"(invalid character '\'' after top-level value)"},
        {"null \f", R"(invalid character '\f' after top-level value)"},
        {"{}\x01", R"(invalid character '\x01' after top-level value)"},
        {std::string("[1]\0", 4), R"(invalid character '\x00' after top-level value)"},
        {"{}\x85", R"(invalid character '\u0085' after top-level value)"},
        {"{} \xEC\x95\x88", "invalid character '\xC3\xAC' after top-level value"},
        {"", "EOF"},
        {" \n", "EOF"},
        {R"({"count": )", "unexpected EOF"},
    };
    for (const auto& c : cases) {
        auto value = json::parseWhole(c.text);
        EXPECT_EQ(value.ok() ? compact(*value) : value.error().text(), c.result) << c.text;
    }
}

TEST(JsonRoundTrip, WriterOutputReadsBackUnchanged) {
    const std::string text =
        R"({"name":"\u003c아침\u003e \u2028","ratio":0.1,"count":-5,"on":true,"keys":[1,254]})";
    auto value = json::parseFirst(text);
    ASSERT_TRUE(value.ok());
    json::Writer w;
    w.value(*value);
    EXPECT_EQ(w.text(), text);
}

}  // namespace
