#include "http/refusals.h"

namespace http {

bool admits(const std::function<bool(const ConnectionEnds&)>& admit,
            const std::optional<ConnectionEnds>& ends) {
    if (!admit) return true;
    if (!ends) return false;
    // The application's code runs on the I/O thread: nothing it throws may escape there.
    try {
        return admit(*ends);
    } catch (...) {
        return false;
    }
}

bool hostFieldsAcceptable(std::size_t hostCount, unsigned version, std::string_view target) {
    if (hostCount > 1) return false;
    return !(hostCount == 0 && version >= 11 && target.front() == '/');
}

}  // namespace http
