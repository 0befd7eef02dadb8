#pragma once

// The product's own input vocabulary, in both directions: what playback sends (Input::send) and
// what the recording hooks saw (HookHandler::onInput). Each backend translates at its edge, the
// Windows one to and from SendInput's records and the hook messages, the X11 one to and from
// XTest and XInput2 events, the simulated one to and from its tables; nothing above the seam
// sees a system's encoding.

#include <cstdint>

namespace platform {

// The mouse buttons; X1 and X2 are the side buttons (back and forward).
enum class Button : std::uint8_t { Left, Right, Middle, X1, X2 };

enum class InputKind : std::uint8_t {
    Key,     // a key by virtual-key code (the macro file's key codes on every system)
    Text,    // one UTF-16 unit of text, typed as a character whatever key makes it
    Button,  // a mouse button
    Wheel,   // a turn of the wheel
    Move,    // the pointer to a point
};

// One input action. Which fields count depends on the kind.
struct Action {
    InputKind kind = InputKind::Key;
    // Key, Text, Button: the release rather than the press.
    bool release = false;
    // Key: the virtual-key code.
    std::uint32_t key = 0;
    // Text: the UTF-16 unit; a character beyond the BMP is two actions, high half first.
    char16_t unit = 0;
    // Button.
    Button button = Button::Left;
    // Wheel: 120 a notch; positive turns away from the user (up), or to the right when
    // `horizontal`.
    std::int32_t amount = 0;
    bool horizontal = false;
    // Move: the point, in physical pixels of the virtual screen.
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const Action&) const = default;
};

constexpr Action keyAction(std::uint32_t key, bool release) {
    return Action{.kind = InputKind::Key, .release = release, .key = key};
}
constexpr Action textAction(char16_t unit, bool release) {
    return Action{.kind = InputKind::Text, .release = release, .unit = unit};
}
constexpr Action buttonAction(Button button, bool release) {
    return Action{.kind = InputKind::Button, .release = release, .button = button};
}
constexpr Action wheelAction(std::int32_t amount, bool horizontal = false) {
    return Action{.kind = InputKind::Wheel, .amount = amount, .horizontal = horizontal};
}
constexpr Action moveAction(std::int32_t x, std::int32_t y) {
    return Action{.kind = InputKind::Move, .x = x, .y = y};
}

// Keys and text come through the keyboard hook; the rest through the mouse hook.
constexpr bool isKeyboardAction(const Action& action) {
    return action.kind == InputKind::Key || action.kind == InputKind::Text;
}

// What a recording hook saw: the action, where the pointer was (for mouse actions; physical
// pixels of the virtual screen), whether it was injected rather than made by a device (on
// Windows any program's SendInput; on X11 what the agent itself sent), and the system's time
// stamp in ms. `ours` when it carries the agent's own mark on what it sends (on Windows the
// extra information of its SendInput records, on X11 its ledger, on the simulated desktop its own
// SendInput): other programs inject too, so injected alone does not make input the agent's.
struct Seen {
    Action action;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool injected = false;
    std::uint32_t time = 0;
    bool ours = false;

    bool operator==(const Seen&) const = default;
};

// The virtual screen (all monitors) in physical pixels; left and top are negative when a monitor
// lies left of or above the primary one.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ScreenRect&) const = default;
};

}  // namespace platform
