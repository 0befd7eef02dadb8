#include "platform/x11/x11_keyboard.h"

#include <algorithm>
#include <string>

namespace platform::x11 {

namespace {

constexpr unsigned kStateChanges = XkbGroupStateMask | XkbModifierLockMask;

// The keysyms of every key in `group` (a key with fewer groups wraps, as XKB does by default).
std::vector<KeyLevels> readKeys(Display* display, unsigned group) {
    std::vector<KeyLevels> keys;
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb == nullptr) return keys;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        const auto keycode = static_cast<KeyCode>(code);
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0) continue;
        const int g = static_cast<int>(group % static_cast<unsigned>(groups));
        const int width = std::min(static_cast<int>(XkbKeyGroupWidth(xkb, keycode, g)), 4);
        KeyLevels key{static_cast<std::uint32_t>(code), {}};
        for (int level = 0; level < width; ++level) {
            key.keysyms[static_cast<std::size_t>(level)] =
                static_cast<std::uint32_t>(XkbKeySymEntry(xkb, keycode, level, g));
        }
        keys.push_back(key);
    }
    XkbFreeKeyboard(xkb, 0, True);
    return keys;
}

// The XKB rule names setxkbmap and the desktops leave on the root window; empty when none.
std::string rulesNames(Display* display) {
    const Atom names = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (names == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), names, 0, 1024, False, XA_STRING,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

}  // namespace

KeyboardLayout::KeyboardLayout(Display* display) : display_(display) {
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor) == False) {
        xkbEvent_ = -1;
        return;
    }
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, kStateChanges, kStateChanges);
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == 0) {
        group_ = state.group;
        lockedMods_ = state.locked_mods;
    }
}

bool KeyboardLayout::handle(const XEvent& event) {
    if (event.type == MappingNotify) {
        stale_ = true;
        return false;
    }
    if (xkbEvent_ < 0 || event.type != xkbEvent_) return false;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    switch (xkb.any.xkb_type) {
        case XkbStateNotify:
            group_ = static_cast<unsigned>(xkb.state.group);
            lockedMods_ = static_cast<unsigned>(xkb.state.locked_mods);
            break;
        default: break;
    }
    return true;
}

void KeyboardLayout::catchUp() {
    XEvent event;
    while (XCheckTypedEvent(display_, MappingNotify, &event)) {
        XRefreshKeyboardMapping(&event.xmapping);
        handle(event);
    }
    if (xkbEvent_ < 0) return;
    while (XCheckTypedEvent(display_, xkbEvent_, &event)) handle(event);
}

const LayoutTable& KeyboardLayout::table() {
    if (stale_ || tableGroup_ != group_) {
        // A new keymap (setxkbmap) may put NumLock on another modifier too.
        numLockMask_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
        const GroupNames names = groupNames(rulesNames(display_), group_);
        table_ = LayoutTable(readKeys(display_, group_), names.layout, names.variant);
        tableGroup_ = group_;
        stale_ = false;
    }
    return table_;
}

KeyReport KeyboardLayout::report(std::uint32_t keycode, bool press) {
    if (!press) {
        const auto it = down_.find(keycode);
        if (it != down_.end()) {
            const KeyReport pressed = it->second;
            down_.erase(it);
            return pressed;
        }
    }
    const LayoutTable& current = table();
    const KeyReport now = current.report(keycode, (lockedMods_ & numLockMask_) != 0);
    if (press && now.count != 0) down_[keycode] = now;
    return now;
}

std::uint32_t KeyboardLayout::keycodeFor(std::uint32_t virtualKey) {
    const LayoutTable& current = table();
    return current.keycodeFor(virtualKey, (lockedMods_ & numLockMask_) != 0);
}

bool KeyboardLayout::altGr() { return table().altGr(); }

std::vector<LayoutKeys::Press> LayoutKeys::key(std::uint32_t virtualKey, bool release) {
    layout_.catchUp();
    std::vector<Press> out;
    for (const auto& step : join_.key(virtualKey, release, layout_.altGr())) {
        out.push_back(place(step));
    }
    return out;
}

std::vector<LayoutKeys::Press> LayoutKeys::beforeOther() {
    std::vector<Press> out;
    if (const auto step = join_.flush()) {
        layout_.catchUp();
        out.push_back(place(*step));
    }
    return out;
}

LayoutKeys::Press LayoutKeys::place(const KeyStep& step) {
    Press press{0, step.virtualKey, step.release};
    if (step.release) {
        const auto it = down_.find(step.virtualKey);
        if (it != down_.end()) {
            press.keycode = it->second;
            down_.erase(it);
            return press;
        }
        // A key pressed by its keysym is released the same way.
        return press;
    }
    press.keycode = layout_.keycodeFor(step.virtualKey);
    if (press.keycode != 0) down_[step.virtualKey] = press.keycode;
    return press;
}

}  // namespace platform::x11
