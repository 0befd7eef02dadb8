#pragma once

// The keyboard layout of one X connection: the layout table of the active group, rebuilt when
// the mapping or the group changes, and the NumLock state, both followed through the server's
// XKB state events so that naming a key costs no round trip.

#include "platform/x11/x11_xlib.h"

#include <cstdint>
#include <map>
#include <vector>

#include "platform/x11/x11_layout.h"

namespace platform::x11 {

class KeyboardLayout {
public:
    // Selects the state events it follows on `display` and reads the state once.
    explicit KeyboardLayout(Display* display);

    // Follows a mapping or XKB state change; true when `event` was an XKB event (no one else's).
    bool handle(const XEvent& event);
    // For a connection whose events nobody else reads: takes the queued keyboard events.
    void catchUp();

    // The virtual keys a press of `keycode` records now; its release records what its press
    // did, even when NumLock, the group or the keymap changed while it was down.
    KeyReport report(std::uint32_t keycode, bool press);
    // The keycode that carries `virtualKey` now; 0 when no key does.
    std::uint32_t keycodeFor(std::uint32_t virtualKey);
    bool altGr();

private:
    const LayoutTable& table();

    Display* display_;
    int xkbEvent_ = -1;
    unsigned numLockMask_ = 0;
    unsigned group_ = 0;
    unsigned lockedMods_ = 0;
    bool stale_ = true;
    unsigned tableGroup_ = 0;
    LayoutTable table_;
    std::map<std::uint32_t, KeyReport> down_;  // keycode -> what its press reported
};

// Playback's keys on the layout of the moment: AltGr pairs joined, each virtual key on the key
// that carries it, and a release on the keycode its press went down on, whatever changed since.
class LayoutKeys {
public:
    explicit LayoutKeys(Display* display) : layout_(display) {}

    // One step for the server: a keycode, or, when no key carries the virtual key, 0 and the
    // virtual key for the caller to type by its keysym.
    struct Press {
        std::uint32_t keycode = 0;
        std::uint32_t virtualKey = 0;
        bool release = false;
    };
    std::vector<Press> key(std::uint32_t virtualKey, bool release);
    // What must go out before an action that is no key.
    std::vector<Press> beforeOther();

private:
    Press place(const KeyStep& step);

    KeyboardLayout layout_;
    AltGrJoin join_;
    std::map<std::uint32_t, std::uint32_t> down_;  // virtual key -> keycode it pressed
};

}  // namespace platform::x11
