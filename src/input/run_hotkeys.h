#pragma once

// The two global hotkeys: F8 stops whatever runs, F7 plays the working macro with the start
// settings. A hotkey belongs to the thread that registers it, so a registration is made, used
// and dropped on the UI thread only; other tasks ask for changes with thread messages.
//
// The system matches a hotkey against every key held down, the macro's injected ones included:
// while a macro holds Shift, the user's F8 arrives as Shift+F8. F8 is therefore also registered
// with each combination of Alt, Ctrl, Shift and Win, so that it stops a run whatever the run
// holds. Those extra registrations are best effort: another program may own Ctrl+F8, and then
// only that one combination does not stop.

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "platform/hotkeys.h"

namespace input {

inline constexpr std::int32_t kHotkeyStop = 1;   // F8
inline constexpr std::int32_t kHotkeyStart = 2;  // F7
// F8 with modifiers: the id is this base plus the MOD_ALT|MOD_CONTROL|MOD_SHIFT|MOD_WIN bits
// (1 to 15).
inline constexpr std::int32_t kHotkeyStopWithModifiersBase = 16;
inline constexpr std::uint32_t kModifierCombinations = 15;

// True for F8, bare or with modifiers.
bool isStopHotkey(std::uintptr_t id);

inline constexpr std::string_view kStopHotkeyFailed = "F8 단축키 등록 실패";
inline constexpr std::string_view kStartHotkeyFailed =
    "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음)";

// One system-wide hotkey of the UI thread. Registered at most once at a time; unregistered when
// disarmed or when the owner goes away.
class HotkeyRegistration {
public:
    // `alsoModified`: the key is registered with every modifier combination too, under the ids
    // from kHotkeyStopWithModifiersBase on.
    HotkeyRegistration(platform::Hotkeys& hotkeys, std::int32_t id, std::uint32_t virtualKey,
                       std::string_view failureText, bool alsoModified = false)
        : hotkeys_(hotkeys),
          id_(id),
          virtualKey_(virtualKey),
          failureText_(failureText),
          alsoModified_(alsoModified) {}
    ~HotkeyRegistration() { disarm(); }
    HotkeyRegistration(const HotkeyRegistration&) = delete;
    HotkeyRegistration& operator=(const HotkeyRegistration&) = delete;

    // Registers the key unless it already is. The system's refusal of the bare key comes back
    // wrapped in the key's own failure text, for the caller to record; a refused modifier
    // combination is left out silently.
    [[nodiscard]] base::Status arm();
    // Unregisters the key, and the combinations that were taken, when registered; `armed()` is
    // false afterwards whatever the system answers.
    void disarm();
    bool armed() const { return armed_; }

private:
    platform::Hotkeys& hotkeys_;
    std::int32_t id_;
    std::uint32_t virtualKey_;
    std::string_view failureText_;
    bool alsoModified_;
    bool armed_ = false;
    std::uint32_t modifiedArmed_ = 0;  // bit n: the combination n is registered
};

// F8 and F7 as the agent registers them.
inline HotkeyRegistration stopHotkey(platform::Hotkeys& hotkeys) {
    return HotkeyRegistration(hotkeys, kHotkeyStop, platform::kVkF8, kStopHotkeyFailed, true);
}
inline HotkeyRegistration startHotkey(platform::Hotkeys& hotkeys) {
    return HotkeyRegistration(hotkeys, kHotkeyStart, platform::kVkF7, kStartHotkeyFailed);
}

}  // namespace input
