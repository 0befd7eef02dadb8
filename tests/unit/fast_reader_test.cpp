#include "storage/fast_reader.h"

#include <gtest/gtest.h>

namespace {

// A file is one document: the quick reader takes white space after it and steps aside for
// anything else, so the general reader can name what is wrong.
TEST(StoragePlainReader, StepsAsideForAnythingButWhiteSpaceAfterTheDocument) {
    const std::string document = R"({"version":3,"events":[{"type":"wait","ms":5}]})";
    struct Case {
        std::string after;
        bool plain;
    };
    const Case cases[] = {
        {"", true},
        {"\n", true},
        {" \t\r\n ", true},
        {"xyz", false},
        {"\n{\"version\":3}", false},
        {" }", false},
        {std::string(1, '\0'), false},
    };
    for (const auto& c : cases) {
        const std::string bytes = document + c.after;
        const auto plain =
            storage::readPlainDocument(bytes, storage::VersionKey | storage::EventsKey);
        ASSERT_EQ(plain.has_value(), c.plain) << bytes;
        if (!plain) continue;
        timeline::Event wait;
        wait.type = "wait";
        wait.ms = 5;
        EXPECT_EQ(plain->version, 3);
        EXPECT_EQ(plain->events, timeline::Timeline{wait});
    }
}

}  // namespace
