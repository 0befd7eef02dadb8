#include "repeatmode/repeat.h"

#include <string>

namespace repeatmode {

base::Status validate(std::int64_t repeat) {
    if (repeat < kMinRepeat || repeat > kMaxRepeat) return base::Error(std::string(kBadRepeat));
    return {};
}

bool shouldRun(bool continuous, std::int64_t pass, std::int64_t repeat) {
    return continuous || pass < repeat;
}

}  // namespace repeatmode
