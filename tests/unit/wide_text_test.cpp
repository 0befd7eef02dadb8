#include <gtest/gtest.h>

#include "base/utf.h"

namespace {

TEST(WideText, ConvertsToNulTerminatedUtf16) {
    struct Case {
        std::string text;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"아침 작업", u"아침 작업"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // one code point, two UTF-16 units
        {"a\xFF", u"a\xFFFD"},                  // ill-formed UTF-8 becomes U+FFFD
    };
    for (const auto& c : cases) {
        const base::WideText text = base::wide(c.text);
        ASSERT_NE(text.pointer(), nullptr) << c.text;
        EXPECT_EQ(std::u16string(text.pointer()), c.units) << c.text;
        EXPECT_EQ(text.pointer()[c.units.size()], u'\0');
    }
}

TEST(WideText, ATextHoldingANulGivesANullPointer) {
    for (const std::string text :
         {std::string("a\0b", 3), std::string("\0", 1), std::string("abc\0", 4)}) {
        const base::WideText units = base::wide(text);
        EXPECT_EQ(units.pointer(), nullptr);
        EXPECT_FALSE(units);
        EXPECT_TRUE(units.view().empty());
    }
}

}  // namespace
