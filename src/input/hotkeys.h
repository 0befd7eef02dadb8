#pragma once

// The two global hotkeys: F8 stops whatever runs, F7 plays the working macro with the start
// settings. A hotkey belongs to the thread that registers it, so a registration is made, used
// and dropped on the UI thread only; other tasks ask for changes with thread messages.

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "platform/hotkeys.h"

namespace input {

inline constexpr std::int32_t hotkeyStop = 1;   // F8
inline constexpr std::int32_t hotkeyStart = 2;  // F7

inline constexpr std::string_view kStopHotkeyFailed = "F8 단축키 등록 실패";
inline constexpr std::string_view kStartHotkeyFailed =
    "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음)";

// One system-wide hotkey of the UI thread. Registered at most once at a time; unregistered when
// disarmed or when the owner goes away.
class HotkeyRegistration {
public:
    HotkeyRegistration(platform::Hotkeys& hotkeys, std::int32_t id, std::uint32_t virtualKey,
                       std::string_view failureText)
        : hotkeys_(hotkeys), id_(id), virtualKey_(virtualKey), failureText_(failureText) {}
    ~HotkeyRegistration() { disarm(); }
    HotkeyRegistration(const HotkeyRegistration&) = delete;
    HotkeyRegistration& operator=(const HotkeyRegistration&) = delete;

    // Registers the key unless it already is. The system's refusal comes back wrapped in the
    // key's own failure text, for the caller to record.
    [[nodiscard]] base::Status arm();
    // Unregisters the key when registered; `armed()` is false afterwards whatever the system
    // answers.
    void disarm();
    bool armed() const { return armed_; }

private:
    platform::Hotkeys& hotkeys_;
    std::int32_t id_;
    std::uint32_t virtualKey_;
    std::string_view failureText_;
    bool armed_ = false;
};

// F8 and F7 as the agent registers them.
inline HotkeyRegistration stopHotkey(platform::Hotkeys& hotkeys) {
    return HotkeyRegistration(hotkeys, hotkeyStop, platform::kVkF8, kStopHotkeyFailed);
}
inline HotkeyRegistration startHotkey(platform::Hotkeys& hotkeys) {
    return HotkeyRegistration(hotkeys, hotkeyStart, platform::kVkF7, kStartHotkeyFailed);
}

}  // namespace input
