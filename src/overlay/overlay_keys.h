#pragma once

// The overlay's keys while another program keeps the foreground. Windows lets a program take the
// foreground only in a few cases (it received the last input, the one in front allowed it, ...);
// an overlay opened from the browser editor meets none of them, so its SetForegroundWindow
// leaves the browser in front and the user's Enter, Escape or F8 would go to the page. A key
// filter on the hook thread sees every key first: while the overlay is open it keeps those three
// from everyone else and hands them to the overlay. Every other key, and every key while the
// overlay is closed, goes on untouched.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/hooks.h"

namespace overlay {

// Enter, Escape and F8: the keys that close the overlay.
bool isOverlayKey(std::uint32_t key);

class OverlayKeys final : public platform::KeyFilter {
public:
    // `forward` gets each key press taken, on the hook thread; it must only hand it on (post it
    // to the UI thread) and return.
    explicit OverlayKeys(std::function<void(std::uint32_t key)> forward)
        : forward_(std::move(forward)) {}

    // The overlay opened or closed; from the UI thread. Closed, nothing is taken any more, even
    // before the filter is out.
    void setOpen(bool open) noexcept;
    bool open() const noexcept { return open_.load(std::memory_order_acquire); }

    // Takes a press of one of the three while the overlay is open and no Ctrl, Alt or Windows
    // key is held (those combinations are the system's: Alt+Esc, Ctrl+Esc), and the release of a
    // press it took.
    bool takesKey(const platform::Seen& seen) noexcept override;

private:
    std::function<void(std::uint32_t)> forward_;
    std::atomic<bool> open_{false};
    // The hook thread's own: which modifiers are down as the filter saw them, and which of the
    // three keys it took the press of (Enter, Escape, F8).
    std::uint32_t modifiers_ = 0;
    std::array<bool, 3> taken_{};
};

}  // namespace overlay
