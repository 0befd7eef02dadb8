#include "input/run_hotkeys.h"

namespace input {

namespace {

// A held F8 or F7 must not fire once per keyboard repeat: one stop, one playback start.
constexpr std::uint32_t kModifiers = platform::kModNoRepeat;

}  // namespace

bool isStopHotkey(std::uintptr_t id) {
    if (id == static_cast<std::uintptr_t>(kHotkeyStop)) return true;
    const auto base = static_cast<std::uintptr_t>(kHotkeyStopWithModifiersBase);
    return id > base && id <= base + kModifierCombinations;
}

base::Status HotkeyRegistration::arm() {
    if (armed_) return {};
    if (auto status = hotkeys_.registerHotKey(id_, kModifiers, virtualKey_); !status) {
        return base::wrap(failureText_, status.error());
    }
    armed_ = true;
    if (alsoModified_) {
        for (std::uint32_t combination = 1; combination <= kModifierCombinations; ++combination) {
            const auto id = kHotkeyStopWithModifiersBase + static_cast<std::int32_t>(combination);
            if (hotkeys_.registerHotKey(id, kModifiers | combination, virtualKey_).ok()) {
                modifiedArmed_ |= 1u << combination;
            }
        }
    }
    return {};
}

void HotkeyRegistration::disarm() {
    if (!armed_) return;
    (void)hotkeys_.unregisterHotKey(id_);
    for (std::uint32_t combination = 1; combination <= kModifierCombinations; ++combination) {
        if ((modifiedArmed_ & (1u << combination)) != 0) {
            (void)hotkeys_.unregisterHotKey(kHotkeyStopWithModifiersBase +
                                            static_cast<std::int32_t>(combination));
        }
    }
    modifiedArmed_ = 0;
    armed_ = false;
}

}  // namespace input
