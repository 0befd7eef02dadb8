#include "platform/x11/x11_desktop.h"

#include "platform/x11/x11_xlib.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/sim_hotkeys.h"
#include "platform/windows.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_keys.h"

namespace platform::x11 {

namespace {

// How long a raw button event waits for its position from the record connection, which reads
// the same server a moment later at most.
constexpr std::chrono::milliseconds kClickPositionWait{50};

// RegisterHotKey's modifier bits.
constexpr std::uint32_t kModAlt = 0x1;
constexpr std::uint32_t kModControl = 0x2;
constexpr std::uint32_t kModShift = 0x4;
constexpr std::uint32_t kModWin = 0x8;

unsigned maskFor(std::uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModWin) mask |= Mod4Mask;
    return mask;
}

// The modifier bit a keysym is bound to in the modifier map (NumLock is usually Mod2, but the
// map decides); 0 when no modifier carries it.
unsigned modifierBit(Display* display, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return 0;
    unsigned bit = 0;
    for (int modifier = 0; modifier < 8 && bit == 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == code) {
                bit = 1u << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return bit;
}

}  // namespace

X11Desktop::X11Desktop(Display* display, std::shared_ptr<InjectionLedger> ledger)
    : display_(display),
      root_(DefaultRootWindow(display)),
      ledger_(std::move(ledger)),
      keyboard_(display) {
    int event = 0;
    int error = 0;
    XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error);
    // Every XTEST slave device: any client's XTest input arrives through one of them.
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            if (devices[i].name != nullptr && std::strstr(devices[i].name, "XTEST") != nullptr) {
                xtestDevices_.insert(devices[i].deviceid);
            }
        }
        XIFreeDeviceInfo(devices);
    }
    // A held hotkey repeats as presses without releases in between, so one press is one stop.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    // The root's structure notices tell the windows when another window goes above them.
    XSelectInput(display_, root_, KeyPressMask | KeyReleaseMask | SubstructureNotifyMask);
}

X11Desktop::~X11Desktop() {
    // Events that come in while XCloseDisplay runs its close hooks are queued after it has
    // thrown the queue away, and never freed: the root's notices stop first, and what came
    // before is dropped.
    if (!connectionLost()) {
        XSelectInput(display_, root_, NoEventMask);
        XSync(display_, True);
    }
    XCloseDisplay(display_);
}

void X11Desktop::drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
    deliverMove();
    XFlush(display_);
}

void X11Desktop::handle(XEvent& event) {
    if (keyboard_.handle(event)) return;
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
        if (XGetEventData(display_, &event.xcookie)) {
            handleRaw(event.xcookie);
            XFreeEventData(display_, &event.xcookie);
        }
        return;
    }
    if (event.type == KeyPress || event.type == KeyRelease) {
        // While a window of ours holds the keyboard, the hotkeys' presses come to it instead of
        // through the grabs on the root: they are still the hotkeys'.
        if (handleKey(event.xkey, event.type == KeyPress)) return;
        if (windowEvents_) windowEvents_(event);
        return;
    }
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (windowEvents_) windowEvents_(event);
}

void X11Desktop::handleRaw(XGenericEventCookie& cookie) {
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    const bool fromXtest = xtestDevices_.contains(raw->sourceid);
    const auto now = InjectionLedger::Clock::now();
    const auto ours = [&](InjectionLedger::Kind kind, std::uint32_t detail, bool press) {
        return fromXtest && ledger_->claim(kind, detail, press, now);
    };
    switch (cookie.evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease: {
            const bool press = cookie.evtype == XI_RawKeyPress;
            const auto keycode = static_cast<std::uint32_t>(raw->detail);
            const bool injected = ours(InjectionLedger::Kind::Key, keycode, press);
            if ((raw->flags & XIKeyRepeat) == 0) rawHotkey(keycode, press);
            if (keyboardHandler_ == nullptr) return;
            deliverMove();
            // AltGr reports two keys, as on Windows.
            const KeyReport report = keyboard_.report(keycode, press);
            for (std::size_t i = 0; i < report.count; ++i) {
                Seen seen;
                seen.action = keyAction(report.keys[i], !press);
                seen.injected = injected;
                seen.ours = injected;
                seen.time = static_cast<std::uint32_t>(raw->time);
                keyboardHandler_->onInput(seen);
            }
            return;
        }
        case XI_RawButtonPress:
        case XI_RawButtonRelease: {
            const bool press = cookie.evtype == XI_RawButtonPress;
            const auto button = static_cast<std::uint32_t>(raw->detail);
            const bool injected = ours(InjectionLedger::Kind::Button, button, press);
            if (mouseHandler_ == nullptr) return;
            Seen seen;
            switch (button) {
                case 1: seen.action = buttonAction(Button::Left, !press); break;
                case 2: seen.action = buttonAction(Button::Middle, !press); break;
                case 3: seen.action = buttonAction(Button::Right, !press); break;
                // One wheel step is a press and a release of 4/5 (6/7 sideways); the press
                // counts, as one notch of 120.
                case 4:
                case 5:
                case 6:
                case 7:
                    if (!press) return;
                    seen.action =
                        wheelAction((button == 4 || button == 7) ? 120 : -120, button > 5);
                    break;
                case 8: seen.action = buttonAction(Button::X1, !press); break;
                case 9: seen.action = buttonAction(Button::X2, !press); break;
                default: return;
            }
            deliverMove();
            // The button's own position, as the server saw it; the pointer now only when that
            // cannot be had.
            const auto at = clicks_ ? clicks_->find(static_cast<std::uint32_t>(raw->time), button,
                                                    press, kClickPositionWait)
                                    : std::nullopt;
            if (at) {
                seen.x = at->x;
                seen.y = at->y;
            } else {
                Window rootReturn = 0, child = 0;
                int rootX = 0, rootY = 0, winX = 0, winY = 0;
                unsigned state = 0;
                XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                              &state);
                seen.x = rootX;
                seen.y = rootY;
            }
            seen.injected = injected;
            seen.ours = injected;
            seen.time = static_cast<std::uint32_t>(raw->time);
            mouseHandler_->onInput(seen);
            return;
        }
        case XI_RawMotion: {
            const bool injected = ours(InjectionLedger::Kind::Motion, 0, true);
            // The agent's own moves are not recorded, so they need no position either.
            if (mouseHandler_ != nullptr && !injected) movePending_ = true;
            return;
        }
        default: return;
    }
}

bool X11Desktop::throughGrabs(unsigned keycode) const {
    bool bare = false;
    bool modified = false;
    for (const auto& h : hotkeys_) {
        if (h.keycode != keycode) continue;
        (h.mask == 0 ? bare : modified) = true;
    }
    return bare && modified;
}

bool X11Desktop::anyThroughGrabs() const {
    return std::any_of(hotkeys_.begin(), hotkeys_.end(),
                       [this](const Hotkey& h) { return throughGrabs(h.keycode); });
}

void X11Desktop::post(const Hotkey& h) {
    if (queue_ == nullptr) return;
    const auto lParam =
        static_cast<std::intptr_t>((h.virtualKey << 16) | ((h.modifiers & ~kModNoRepeat) & 0xFFFF));
    queue_->postThreadMessage(h.thread, kWmHotkey, static_cast<std::uintptr_t>(h.id), lParam);
}

void X11Desktop::rawHotkey(unsigned keycode, bool press) {
    if (!press) {
        // A press the grab saw and this one are the same press: the next one fires again.
        firedPress_.erase(keycode);
        return;
    }
    // A passive grab never fires while another client holds the keyboard (an open menu, a VM
    // viewer, a full-screen game), but the raw stream still comes. A key registered bare and
    // with modifiers means the same whatever is held, so it fires from here, modifiers unread;
    // whichever of the two sees the press first fires it.
    if (!throughGrabs(keycode) || !firedPress_.insert(keycode).second) return;
    for (const auto& h : hotkeys_) {
        if (h.keycode == keycode && h.mask == 0) {
            post(h);
            return;
        }
    }
}

void X11Desktop::deliverMove() {
    if (!movePending_ || mouseHandler_ == nullptr) {
        movePending_ = false;
        return;
    }
    movePending_ = false;
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned state = 0;
    XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &state);
    Seen seen;
    seen.action = moveAction(rootX, rootY);
    seen.x = rootX;
    seen.y = rootY;
    mouseHandler_->onInput(seen);
}

void X11Desktop::selectRaw() {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (keyboardHandler_ != nullptr || anyThroughGrabs()) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    if (mouseHandler_ != nullptr) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawMotion);
    }
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(display_, root_, &mask, 1);
}

base::Result<HookHandle> X11Desktop::installHook(bool keyboard, HookHandler& handler) {
    if (xiOpcode_ == 0) return base::Error("the X server has no XInputExtension");
    // A playback just before sent its events while no raw events were selected.
    if (keyboardHandler_ == nullptr && mouseHandler_ == nullptr) ledger_->forget();
    (keyboard ? keyboardHandler_ : mouseHandler_) = &handler;
    ErrorTrap trap(display_);
    selectRaw();
    if (const auto error = trap.sync()) {
        (keyboard ? keyboardHandler_ : mouseHandler_) = nullptr;
        selectRaw();
        return base::Error("XISelectEvents: " + errorText(display_, *error));
    }
    const HookHandle hook = nextHook_++;
    (keyboard ? keyboardHook_ : mouseHook_) = hook;
    if (!keyboard && !clicks_) clicks_ = ClickPositions::start(DisplayString(display_));
    return hook;
}

bool X11Desktop::removeHook(HookHandle hook) {
    if (hook == 0) return false;
    if (hook == keyboardHook_) {
        keyboardHook_ = 0;
        keyboardHandler_ = nullptr;
    } else if (hook == mouseHook_) {
        mouseHook_ = 0;
        mouseHandler_ = nullptr;
        movePending_ = false;
        clicks_.reset();
    } else {
        return false;
    }
    selectRaw();
    XFlush(display_);
    return true;
}

std::vector<unsigned> X11Desktop::lockCombinations() const {
    // A grab matches one exact modifier state, and the lock keys add their bits to it: every
    // combination of NumLock, CapsLock and ScrollLock is grabbed, so F8 works whatever is lit.
    std::vector<unsigned> locks{LockMask};
    if (const unsigned num = modifierBit(display_, XK_Num_Lock)) locks.push_back(num);
    if (const unsigned scroll = modifierBit(display_, XK_Scroll_Lock)) locks.push_back(scroll);
    std::vector<unsigned> out;
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) mask |= locks[i];
        }
        out.push_back(mask);
    }
    return out;
}

void X11Desktop::ungrab(const Hotkey& key) {
    for (const unsigned locks : lockCombinations()) {
        XUngrabKey(display_, static_cast<int>(key.keycode), key.mask | locks, root_);
    }
}

base::Status X11Desktop::grabHotkey(std::int32_t id, std::uint32_t modifiers,
                                    std::uint32_t virtualKey) {
    const std::uint32_t thread = queue_ != nullptr ? queue_->currentThreadId() : 0;
    const auto combination = modifiers & ~kModNoRepeat;
    for (const auto& h : hotkeys_) {
        if (h.virtualKey == virtualKey && (h.modifiers & ~kModNoRepeat) == combination) {
            return base::Error(std::string(sim::kHotkeyAlreadyRegistered));
        }
    }
    const KeySym keysym = keysymForVirtualKey(virtualKey);
    const KeyCode keycode = keysym != 0 ? XKeysymToKeycode(display_, keysym) : 0;
    if (keycode == 0) return base::Error("no key of this keyboard makes the virtual key");
    Hotkey key{thread, id, modifiers, virtualKey, keycode, maskFor(modifiers)};
    // BadAccess, when another client holds the combination, arrives later as an error: one
    // sync per registration turns it into this call's answer.
    ErrorTrap trap(display_);
    for (const unsigned locks : lockCombinations()) {
        XGrabKey(display_, keycode, key.mask | locks, root_, False, GrabModeAsync, GrabModeAsync);
    }
    if (const auto error = trap.sync()) {
        ungrab(key);
        XSync(display_, False);
        if (*error == BadAccess) return base::Error(std::string(sim::kHotkeyAlreadyRegistered));
        return base::Error("XGrabKey: " + errorText(display_, *error));
    }
    hotkeys_.push_back(key);
    // Whether the key is down now decides whether its next press is a repeat: a release that
    // came while nothing was grabbed never reached us, and a key still held from the last stop
    // must not fire again by repeating.
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    if ((keys[keycode / 8] & (1 << (keycode % 8))) != 0) {
        hotkeyKeysDown_.insert(keycode);
        firedPress_.insert(keycode);
    } else {
        hotkeyKeysDown_.erase(keycode);
        firedPress_.erase(keycode);
    }
    selectRaw();
    return {};
}

bool X11Desktop::ungrabHotkey(std::int32_t id) {
    const std::uint32_t thread = queue_ != nullptr ? queue_->currentThreadId() : 0;
    const auto it = std::find_if(hotkeys_.begin(), hotkeys_.end(),
                                 [&](const Hotkey& h) { return h.id == id && h.thread == thread; });
    if (it == hotkeys_.end()) return false;
    ungrab(*it);
    hotkeys_.erase(it);
    selectRaw();
    XFlush(display_);
    return true;
}

bool X11Desktop::handleKey(const XKeyEvent& event, bool press) {
    const bool hotkeyKey = std::any_of(hotkeys_.begin(), hotkeys_.end(),
                                       [&](const Hotkey& h) { return h.keycode == event.keycode; });
    if (!press) {
        hotkeyKeysDown_.erase(event.keycode);
        // The raw release does not always come (a key held across a stop and a new start):
        // whichever release comes first ends the press.
        firedPress_.erase(event.keycode);
        if (event.keycode == heldKeycode_) {
            heldKeycode_ = 0;
            ledger_->hotkeyHeld(false, InjectionLedger::Clock::now());
        }
        return hotkeyKey;
    }
    const bool repeat = !hotkeyKeysDown_.insert(event.keycode).second;
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    for (const auto& h : hotkeys_) {
        if (h.keycode != event.keycode || h.mask != (event.state & relevant)) continue;
        // A press through the passive grab on the root: X now gives the grab every key until
        // this one is up.
        if (event.window == root_ && !repeat) {
            heldKeycode_ = event.keycode;
            ledger_->hotkeyHeld(true, InjectionLedger::Clock::now());
        }
        if (repeat && (h.modifiers & kModNoRepeat) != 0) return true;
        // The raw stream may have fired this press already.
        if (throughGrabs(event.keycode) && !firedPress_.insert(event.keycode).second) return true;
        post(h);
        return true;
    }
    return false;
}

}  // namespace platform::x11
