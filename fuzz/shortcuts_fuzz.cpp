// shortcut-config.json and the body of /api/hotkeys/config: what reads must validate by the
// rules written out here, and an accepted setting must write as one compact line that reads
// back to itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "shortcuts/settings.h"

using fuzzsupport::check;

namespace {

std::string expectedMessage(const shortcuts::Config& c) {
    if (c.mode != "click" && c.mode != "record") return "지원하지 않는 매크로 종류";
    if (c.repeat < 1 || c.repeat > 10000) return "반복 횟수는 1~10000 사이여야 합니다";
    if (std::isnan(c.speed) || std::isinf(c.speed) || c.speed < 0.1 || c.speed > 10) {
        return "실행 속도 오류";
    }
    if (c.countdown < 0 || c.countdown > 15) return "시작 전 대기 시간 오류";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzzsupport::expand(data, size);
    auto config = shortcuts::decode(bytes);
    if (!config) return 0;

    // The file and the request body are read by the same record reader.
    auto value = json::parseFirst(bytes);
    check(value.ok(), "a decoded file is a JSON value");
    auto body = shortcuts::read(*value);
    check(body.ok() && *body == *config, "file and request body read alike");

    const auto valid = shortcuts::validate(*config);
    const std::string expected = expectedMessage(*config);
    check(valid.ok() == expected.empty(), "Validate accepts exactly what the rules accept",
          valid.ok() ? expected : valid.error().text());
    if (!valid) {
        check(valid.error().text() == expected, "Validate names the first broken rule",
              valid.error().text());
        return 0;
    }
    const std::string encoded = shortcuts::encode(*config);
    check(
        encoded.find('\n') == std::string::npos && encoded.front() == '{' && encoded.back() == '}',
        "the file is one compact line", encoded);
    auto again = shortcuts::decode(encoded);
    check(again.ok() && *again == *config, "a saved setting reads back unchanged", encoded);
    return 0;
}
