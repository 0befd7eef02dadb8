#include "input/hotkeys.h"

#include "agent/agent.h"
#include "platform/hotkeys.h"
#include "sessions/tracker.h"

namespace input {

namespace {

// A held F8 or F7 must not fire once per keyboard repeat: one stop, one playback start.
constexpr std::uint32_t kModifiers = platform::kModNoRepeat;

}  // namespace

bool armHotkey(agent::Agent& agent) {
    auto& ui = agent.state.ui;
    if (ui.stopHotkeyArmed) return true;
    const auto status =
        agent.platform().hotkeys->registerHotKey(hotkeyStop, kModifiers, platform::kVkF8);
    if (!status) {
        agent.markErr(base::wrap(kStopHotkeyFailed, status.error()));
        return false;
    }
    ui.stopHotkeyArmed = true;
    return true;
}

void armStartHotkey(agent::Agent& agent) {
    auto& ui = agent.state.ui;
    if (ui.startHotkeyArmed) return;
    const auto status =
        agent.platform().hotkeys->registerHotKey(hotkeyStart, kModifiers, platform::kVkF7);
    if (!status) {
        agent.markErr(base::wrap(kStartHotkeyFailed, status.error()));
        return;
    }
    ui.startHotkeyArmed = true;
}

void disarmHotkey(agent::Agent& agent) {
    auto& ui = agent.state.ui;
    if (!ui.stopHotkeyArmed) return;
    agent.platform().hotkeys->unregisterHotKey(hotkeyStop);
    ui.stopHotkeyArmed = false;
}

void disarmStartHotkey(agent::Agent& agent) {
    auto& ui = agent.state.ui;
    if (!ui.startHotkeyArmed) return;
    agent.platform().hotkeys->unregisterHotKey(hotkeyStart);
    ui.startHotkeyArmed = false;
}

void onArmStartHotkey(agent::Agent& agent, const sessions::Tracker& tracker) {
    if (tracker.Count() > 0) armStartHotkey(agent);
}

void onDisarmStartHotkey(agent::Agent& agent, const sessions::Tracker& tracker) {
    if (tracker.Count() == 0) disarmStartHotkey(agent);
}

}  // namespace input
