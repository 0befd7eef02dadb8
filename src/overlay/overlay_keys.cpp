#include "overlay/overlay_keys.h"

#include <optional>
#include <utility>

#include "platform/hotkeys.h"
#include "platform/windows.h"

namespace overlay {

namespace {

// The slot of an overlay key in OverlayKeys::taken_.
std::optional<std::size_t> slotOf(std::uint32_t key) {
    if (key == platform::kVkReturn) return 0;
    if (key == platform::kVkEscape) return 1;
    if (key == platform::kVkF8) return 2;
    return std::nullopt;
}

// The modifier a key is, as a bit; 0 for any other key. The low-level hook names the left or the
// right one; the plain codes are there for input that names neither.
std::uint32_t modifierBit(std::uint32_t key) {
    switch (key) {
        case 0x11: return 1u << 0;  // VK_CONTROL
        case 0xA2: return 1u << 1;  // VK_LCONTROL
        case 0xA3: return 1u << 2;  // VK_RCONTROL
        case 0x12: return 1u << 3;  // VK_MENU
        case 0xA4: return 1u << 4;  // VK_LMENU
        case 0xA5: return 1u << 5;  // VK_RMENU
        case 0x5B: return 1u << 6;  // VK_LWIN
        case 0x5C: return 1u << 7;  // VK_RWIN
        default: return 0;
    }
}

}  // namespace

bool isOverlayKey(std::uint32_t key) { return slotOf(key).has_value(); }

void OverlayKeys::setOpen(bool open) noexcept { open_.store(open, std::memory_order_release); }

bool OverlayKeys::takesKey(const platform::Seen& seen) noexcept {
    if (seen.action.kind != platform::InputKind::Key) return false;
    const std::uint32_t key = seen.action.key;
    const bool release = seen.action.release;
    if (const auto bit = modifierBit(key); bit != 0) {
        modifiers_ = release ? modifiers_ & ~bit : modifiers_ | bit;
        return false;
    }
    const auto slot = slotOf(key);
    if (!slot) return false;
    if (release) {
        // Only the release of a press taken here: a key that went down before the overlay
        // opened ends where it began.
        return std::exchange(taken_[*slot], false);
    }
    if (!open() || modifiers_ != 0) return false;
    // A held key repeats its press: each one is the overlay's, and each is handed on (the
    // overlay acts on the first and finds itself closed for the rest).
    taken_[*slot] = true;
    try {
        if (forward_) forward_(key);
    } catch (...) {
        // The key is still the overlay's: F8's hotkey and the veil's own keys remain.
    }
    return true;
}

}  // namespace overlay
