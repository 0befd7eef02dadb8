#pragma once

// The two global hotkeys: F8 stops whatever runs, F7 plays the working macro with the start
// settings. Both are registered for the UI thread, so every operation here runs on the UI thread
// only; other tasks ask for them with thread messages.

#include <cstdint>
#include <string_view>

namespace agent {
class Agent;
}

namespace sessions {
class Tracker;
}

namespace input {

inline constexpr std::int32_t hotkeyStop = 1;   // F8
inline constexpr std::int32_t hotkeyStart = 2;  // F7

inline constexpr std::string_view kStopHotkeyFailed = "F8 단축키 등록 실패";
inline constexpr std::string_view kStartHotkeyFailed =
    "F7 실행 단축키 등록 실패 (다른 프로그램이 사용 중일 수 있음)";

// Registers F8 unless it already is; true when F8 is registered afterwards. A refusal is recorded
// as the agent's last error, which the caller's start answer then carries.
bool armHotkey(agent::Agent& agent);
// Registers F7 unless it already is; a refusal is only recorded: F7 stays dead until the next
// session open tries again.
void armStartHotkey(agent::Agent& agent);
// Unregisters F8 / F7 when registered. The armed flag is cleared whatever the system answers.
void disarmHotkey(agent::Agent& agent);
void disarmStartHotkey(agent::Agent& agent);

// The UI thread's handling of msgArmStartHotkey and msgDisarmStartHotkey. Session opens and
// closes race with these messages, so each looks at the session table as it is now and lets F7
// follow it: armed while at least one editor tab holds a session, disarmed when none does.
void onArmStartHotkey(agent::Agent& agent, const sessions::Tracker& tracker);
void onDisarmStartHotkey(agent::Agent& agent, const sessions::Tracker& tracker);

}  // namespace input
