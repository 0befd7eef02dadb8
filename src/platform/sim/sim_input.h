#pragma once

// The simulated desktop's input: a cursor on a virtual screen, the keys and mouse buttons held
// down, the text a focused text field would have received, and a journal of every action sent
// into the input stream (moves place the cursor and are not in it), so that tests see exactly
// what the agent would send.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/sim/sim_journal.h"

namespace platform::sim {

// The system's message for ERROR_ACCESS_DENIED, which SendInput reports when the system blocks
// the injection (a window of a process with higher integrity has the focus).
inline constexpr std::string_view kAccessDenied = "Access is denied.";

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct VirtualScreen {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
};

class SimInput final : public Input {
public:
    SimInput() = default;
    explicit SimInput(VirtualScreen screen) : screen_(screen) {}

    base::Status send(const Action& action) override;
    ScreenRect virtualScreen() override;
    std::vector<ScreenRect> monitors() override;

    // ---- set-up by tests
    // One monitor covering the whole virtual screen.
    void setVirtualScreen(VirtualScreen screen);
    // A desk of monitors (the first is the primary one); the virtual screen becomes the
    // rectangle around them all, as on Windows. An empty list changes nothing.
    void setMonitors(std::vector<ScreenRect> monitors);
    // From now on every action but a move for which `rule` holds is refused, failing with
    // `message`, as SendInput refuses; an empty rule accepts everything again.
    void refuseSendInput(std::function<bool(const Action&)> rule,
                         std::string message = std::string(kAccessDenied));
    // Moves fail with `message` while `refuse` holds, as SetCursorPos fails.
    void refuseSetCursorPos(bool refuse, std::string message = std::string(kAccessDenied));
    // Called after every action but a move the desktop accepted, outside the simulation's lock
    // (the simulated hooks see injected input this way).
    void setObserver(std::function<void(const Action&)> observer);
    // Places the cursor as the user's mouse does, clamped to the screen.
    void placeCursor(std::int32_t x, std::int32_t y);

    // ---- what the desktop saw
    // Every action but a move the agent sent, in order, refused ones included: the most recent
    // Journal::kLimit of them.
    std::vector<Action> journal() const;
    Point cursor() const;
    // Virtual-key codes pressed and not yet released.
    std::set<std::uint16_t> pressedKeys() const;
    // "left", "right" and "middle" buttons pressed and not yet released.
    std::set<std::string> pressedButtons() const;
    // UTF-8 text a focused text field would show: the Unicode key presses, with a tab for VK_TAB
    // and a line feed for VK_RETURN. Like a field with a length limit that drops its oldest
    // characters, it keeps the last kTypedLimit UTF-16 units.
    std::string typedText() const;
    static constexpr std::size_t kTypedLimit = 65536;

private:
    void apply(const Action& action);
    void moveCursor(std::int32_t x, std::int32_t y);
    void type(char16_t unit);

    mutable std::mutex lock_;
    VirtualScreen screen_;
    std::vector<ScreenRect> monitors_;  // empty: one monitor, the virtual screen
    Point cursor_;
    Journal<Action> journal_;
    std::set<std::uint16_t> pressedKeys_;
    std::set<std::string> pressedButtons_;
    std::u16string typed_;
    std::function<bool(const Action&)> refuseRule_;
    std::string refuseMessage_;
    bool refuseCursor_ = false;
    std::string refuseCursorMessage_;
    std::function<void(const Action&)> observer_;
};

// A desk of monitors as the Linux agent's environment names it for its simulated desktop:
// "LEFT,TOP,WIDTH,HEIGHT" per monitor, separated by ";" (e.g. "0,0,2560,1440;2560,0,1920,1080");
// nothing when the text is not such a list of monitors of positive size.
std::optional<std::vector<ScreenRect>> parseMonitorList(std::string_view text);

}  // namespace platform::sim
