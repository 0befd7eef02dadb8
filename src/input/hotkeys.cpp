#include "input/hotkeys.h"

namespace input {

namespace {

// A held F8 or F7 must not fire once per keyboard repeat: one stop, one playback start.
constexpr std::uint32_t kModifiers = platform::kModNoRepeat;

}  // namespace

base::Status HotkeyRegistration::arm() {
    if (armed_) return {};
    if (auto status = hotkeys_.registerHotKey(id_, kModifiers, virtualKey_); !status) {
        return base::wrap(failureText_, status.error());
    }
    armed_ = true;
    return {};
}

void HotkeyRegistration::disarm() {
    if (!armed_) return;
    (void)hotkeys_.unregisterHotKey(id_);
    armed_ = false;
}

}  // namespace input
