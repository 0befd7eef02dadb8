#include <gtest/gtest.h>

#include <string>

#include "agentversion/versions.h"

namespace {

TEST(AgentVersionSupported, Cases) {
    struct Case {
        std::string version;
        bool supported;
    };
    const Case cases[] = {
        {"17.6.0-rc6", true},
        {"17.6", true},
        {"2.0", true},
        {"99.999.x.y", true},
        {"+17.+6", true},
        {"017.006", true},
        {"1.9", false},
        {"100.0", false},
        {"17", false},
        {"17.", false},
        {".6", false},
        {"17.1000", false},
        {"17.-1", false},
        {"17.6x", false},
        {" 17.6", false},
        {"17 .6", false},
        {"-17.6", false},
        {"99999999999999999999.1", false},
        {"", false},
        {"17.6." + std::string(59, 'x'), true},   // 64 bytes
        {"17.6." + std::string(60, 'x'), false},  // 65 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(agentversion::supported(c.version), c.supported) << '"' << c.version << '"';
    }
}

}  // namespace
