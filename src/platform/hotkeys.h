#pragma once

// System-wide hotkeys: RegisterHotKey and UnregisterHotKey with a NULL window, so that a hotkey
// belongs to the calling thread and its WM_HOTKEY arrives in that thread's message queue.

#include <cstdint>

#include "base/result.h"

namespace platform {

inline constexpr std::uint32_t kWmHotkey = 0x0312;  // WM_HOTKEY, wParam = the hotkey's id
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

inline constexpr std::uint32_t kVkF7 = 0x76;
inline constexpr std::uint32_t kVkF8 = 0x77;

class Hotkeys {
public:
    virtual ~Hotkeys() = default;

    // RegisterHotKey(NULL, id, modifiers, virtualKey) for the calling thread. Fails, with the
    // system's message, when the system refuses (typically: somebody already holds the key).
    [[nodiscard]] virtual base::Status registerHotKey(std::int32_t id, std::uint32_t modifiers,
                                                      std::uint32_t virtualKey) = 0;
    // UnregisterHotKey(NULL, id) for the calling thread; true when the system reports success.
    virtual bool unregisterHotKey(std::int32_t id) = 0;
};

}  // namespace platform
