#pragma once

// Keys by their physical place. Windows names a key by the virtual key its layout's scan-code
// table gives it; X names it by a keycode (the evdev code + 8) whose keysyms the layout sets. The
// table here gives every key of the active X layout the virtual key a Windows layout would give
// the key in that place, from the evdev code and the keysyms on the key, so that every key
// records and a virtual key replays on the key that carries it in the layout of the moment.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// A key of the keymap: its keycode and the keysyms of its first four shift levels in the active
// group (base, Shift, AltGr, AltGr+Shift); 0 where a level has none.
struct KeyLevels {
    std::uint32_t keycode = 0;
    std::array<std::uint32_t, 4> keysyms{};
};

// What one key reports, as the Windows hooks report it: AltGr is a left Ctrl and a right Alt,
// in this order, on its press and on its release.
struct KeyReport {
    std::array<std::uint32_t, 2> keys{};
    std::size_t count = 0;
    bool operator==(const KeyReport&) const = default;
};

class LayoutTable {
public:
    LayoutTable() = default;
    // `layout` and `variant` name the XKB layout of the group ("de", "nodeadkeys"), for the
    // layouts whose Windows tables place OEM keys differently from the US one.
    explicit LayoutTable(const std::vector<KeyLevels>& keys, std::string_view layout = {},
                         std::string_view variant = {});

    // The virtual keys a press or release of `keycode` records; none for a key no table knows.
    KeyReport report(std::uint32_t keycode, bool numLock) const;
    // The keycode that carries `virtualKey` now; 0 when no key does. The generic Shift, Ctrl and
    // Alt codes press the left-hand keys.
    std::uint32_t keycodeFor(std::uint32_t virtualKey, bool numLock) const;
    // Whether the right Alt key is AltGr in this layout.
    bool altGr() const { return rightAltIsAltGr_; }

private:
    struct Key {
        std::uint32_t keycode = 0;
        std::uint32_t numLockOff = 0;
        std::uint32_t numLockOn = 0;
    };
    const Key* find(std::uint32_t keycode) const;

    std::vector<Key> keys_;  // by keycode
    // Virtual key -> keycode, one per NumLock state.
    std::array<std::array<std::uint8_t, 256>, 2> carrier_{};
    std::vector<std::uint32_t> altGrKeys_;
    bool rightAltIsAltGr_ = false;
};

// The XKB layout and variant of one group, from the rule names X keeps on the root window:
// rules, model, layouts, variants and options, each ended by a NUL ("evdev", "pc105",
// "us,de", ",nodeadkeys", ""); empty where they name no such group.
struct GroupNames {
    std::string layout;
    std::string variant;
    bool operator==(const GroupNames&) const = default;
};
GroupNames groupNames(std::string_view rulesNames, unsigned group);

// One key action of playback as it goes to the server: the virtual key and the direction.
struct KeyStep {
    std::uint32_t virtualKey = 0;
    bool release = false;
    bool operator==(const KeyStep&) const = default;
};

// A recorded AltGr press is a left Ctrl and a right Alt; on a layout with AltGr the pair goes out
// as the AltGr key alone, since an extra Ctrl would turn AltGr+Q's '@' into a control character.
// A left Ctrl press waits for the action after it to see whether a right Alt press follows.
class AltGrJoin {
public:
    // The steps to send now for one key action of the macro.
    std::vector<KeyStep> key(std::uint32_t virtualKey, bool release, bool layoutHasAltGr);
    // The waiting Ctrl press, to send before an action that is no key.
    std::optional<KeyStep> flush();

private:
    bool ctrlWaiting_ = false;
    bool joined_ = false;  // the Ctrl of a pair is down only as part of AltGr
};

}  // namespace platform::x11
