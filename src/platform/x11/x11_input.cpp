#include "platform/x11/x11_input.h"

#include "platform/x11/x11_xlib.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/x11_keys.h"

namespace platform::x11 {

namespace {

// A character's spare keycode is restored, or lent to the next character, once it has rested
// this long after its release. The server has the release before any later change (one
// connection, in order), but a client reads the new mapping only when it handles the
// MappingNotify, so the character must still be there by then: this is the margin for a client
// that is a little behind.
constexpr std::chrono::milliseconds kSpareHold{50};
// How long a changed mapping may take to show on the server.
constexpr std::chrono::milliseconds kMappingDeadline{1000};
// At most this many keycodes are lent at once, all within kMaxSpan keycodes that every change
// rewrites: Xlib clients fetch a changed mapping when they look a key up, and a change notice
// that arrives during that fetch is not fetched again; with every lent key in each fetched span,
// the key after it is still right.
// The more keycodes are lent, the faster text goes that the keyboard lacks: every empty keycode
// within kMaxSpan is taken (a wider span would rewrite more of the keyboard's own keys).
constexpr std::size_t kMaxSpares = 48;
constexpr std::uint32_t kMaxSpan = 64;
// How long a key waits while a grabbed hotkey (F7 starting the run) is still held.
constexpr std::chrono::milliseconds kHotkeyHoldLimit{500};

}  // namespace

X11Input::X11Input(Display* display, std::shared_ptr<InjectionLedger> ledger)
    : display_(display), ledger_(std::move(ledger)), trap_(display), layoutKeys_(display) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    const int count = maxCode - minCode + 1;
    KeySym* map =
        XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode), count, &keysymsPerKeycode_);
    if (map != nullptr) {
        std::vector<std::uint32_t> empty;
        for (int i = 0; i < count; ++i) {
            bool none = true;
            for (int k = 0; k < keysymsPerKeycode_; ++k) {
                if (map[i * keysymsPerKeycode_ + k] != NoSymbol) none = false;
            }
            if (none) empty.push_back(static_cast<std::uint32_t>(minCode + i));
        }
        XFree(map);
        for (const auto code : chooseSpareKeycodes(empty, kMaxSpan, kMaxSpares)) {
            spares_.push_back(Spare{static_cast<KeyCode>(code)});
        }
        if (!spares_.empty()) {
            spanFirst_ = spares_.front().keycode;
            spanCount_ = spares_.back().keycode - spares_.front().keycode + 1;
        }
    }
    const int screen = DefaultScreen(display_);
    screenWidth_ = DisplayWidth(display_, screen);
    screenHeight_ = DisplayHeight(display_, screen);
    restorer_ = std::thread([this] { restorer(); });
}

X11Input::~X11Input() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    restorer_.join();
    restoreSpares(true);
    XSync(display_, False);
    XCloseDisplay(display_);
}

base::Status X11Input::flush(const char* what) {
    XFlush(display_);
    // Errors of earlier sends have had time to arrive; none is waited for.
    if (const auto error = trap_.first()) {
        trap_.reset();
        return base::Error(std::string(what) + ": " + errorText(display_, *error));
    }
    return {};
}

void X11Input::key(KeyCode keycode, bool press) {
    ledger_->sent(InjectionLedger::Kind::Key, keycode, press, InjectionLedger::Clock::now());
    XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
}

void X11Input::button(unsigned number, bool press) {
    ledger_->sent(InjectionLedger::Kind::Button, number, press, InjectionLedger::Clock::now());
    XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime);
}

base::Status X11Input::send(const Action& action) {
    const bool typing = action.kind == InputKind::Key || action.kind == InputKind::Text;
    // Keys sent while a grabbed hotkey is down would go to the grab: they wait for its release.
    if (typing && !action.release) ledger_->waitHotkeyReleased(kHotkeyHoldLimit);
    std::unique_lock guard(lock_);
    guard_ = &guard;
    interruptSeen_ = interrupts_;
    const auto sent = dispatch(action);
    guard_ = nullptr;
    return sent;
}

void X11Input::interruptWaits() {
    {
        std::lock_guard guard(lock_);
        ++interrupts_;
    }
    wake_.notify_all();
}

base::Status X11Input::dispatch(const Action& action) {
    // A Ctrl held back to see whether AltGr's Right Alt follows goes out before anything else.
    if (action.kind != InputKind::Key) {
        if (auto status = sendPresses(layoutKeys_.beforeOther()); !status) return status;
    }
    switch (action.kind) {
        case InputKind::Key: return sendKey(action.key, action.release);
        case InputKind::Text: return sendUnicode(action.unit, action.release);
        case InputKind::Button: return sendButton(action.button, action.release);
        case InputKind::Wheel: return sendWheel(action.amount, action.horizontal);
        case InputKind::Move: return moveTo(action.x, action.y);
    }
    return base::Error("unknown input action");
}

base::Status X11Input::sendKey(std::uint32_t virtualKey, bool release) {
    return sendPresses(layoutKeys_.key(virtualKey & 0xFFFF, release));
}

base::Status X11Input::sendPresses(const std::vector<LayoutKeys::Press>& presses) {
    for (const auto& press : presses) {
        if (press.keycode != 0) {
            key(static_cast<KeyCode>(press.keycode), !press.release);
            if (auto status = flush("XTestFakeKeyEvent"); !status) return status;
            continue;
        }
        // No key of the layout carries it: the key is typed by its keysym. A key X has no name
        // for is not sent, as Windows sends an unknown code to nobody.
        const KeySym keysym = keysymForVirtualKey(press.virtualKey);
        if (keysym == 0) continue;
        if (auto status = pressKeysym(keysym, press.release); !status) return status;
    }
    return {};
}

void X11Input::capsLockOff(bool release) {
    // A locked Caps Lock turns a typed letter into its capital, on any keycode: text goes in as
    // it is written, so the lock is lifted for the character and put back after it.
    if (!release) {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success &&
            (state.locked_mods & LockMask) != 0) {
            XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
            capsLifted_ = true;
        }
    } else if (capsLifted_) {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
        XFlush(display_);
        capsLifted_ = false;
    }
}

base::Status X11Input::sendUnicode(char16_t unit, bool release) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The high half alone types nothing; its low half completes the character.
        if (!release) highSurrogate_ = unit;
        return {};
    }
    char32_t cp = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!release) {
            if (!highSurrogate_) return {};  // a lone low half names no character
            cp = 0x10000 + ((static_cast<char32_t>(*highSurrogate_) - 0xD800) << 10) +
                 (unit - 0xDC00);
            highSurrogate_.reset();
            pairDown_ = cp;
        } else {
            if (!pairDown_) return {};
            cp = *pairDown_;
            pairDown_.reset();
        }
    }
    if (!release) capsLockOff(false);
    auto sent = pressKeysym(keysymForCodePoint(cp), release);
    if (release) capsLockOff(true);
    return sent;
}

base::Status X11Input::pressKeysym(KeySym keysym, bool release) {
    auto keycode = keycodeFor(keysym, release);
    // A stop during the wait for a keycode: nothing was sent, and nothing is wrong.
    if (!keycode && keycode.error().text() == kInterrupted) return {};
    if (!keycode) return keycode.error();
    if (*keycode == 0) return {};  // a release of a key that was never pressed
    key(*keycode, !release);
    for (auto& spare : spares_) {
        if (spare.keycode == *keycode) {
            spare.down = !release;
            spare.usedAt = std::chrono::steady_clock::now();
        }
    }
    if (release) {
        pressed_.erase(keysym);
        wake_.notify_all();
    }
    return flush("XTestFakeKeyEvent");
}

base::Result<KeyCode> X11Input::keycodeFor(KeySym keysym, bool release) {
    if (const auto it = pressed_.find(keysym); it != pressed_.end()) return it->second;
    for (const auto& spare : spares_) {
        if (spare.keysym == keysym) {
            if (!release) pressed_[keysym] = spare.keycode;
            return spare.keycode;
        }
    }
    // A keycode that gives the keysym without any modifier; a keysym only reachable with Shift
    // or a second group gets a spare keycode of its own, so nothing the user holds is changed.
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code != 0 && XkbKeycodeToKeysym(display_, code, 0, 0) != keysym) code = 0;
    if (code == 0) {
        if (release) return KeyCode{0};
        auto lent = lendSpare(keysym);
        if (!lent) return lent.error();
        code = *lent;
    }
    if (!release) pressed_[keysym] = code;
    return code;
}

base::Result<KeyCode> X11Input::lendSpare(KeySym keysym) {
    Spare* chosen = nullptr;
    for (auto& spare : spares_) {
        if (spare.down) continue;
        if (spare.keysym == 0) {
            chosen = &spare;
            break;
        }
        if (chosen == nullptr || spare.usedAt < chosen->usedAt) chosen = &spare;
    }
    if (chosen == nullptr) return base::Error("no free keycode to type the character with");
    // A client looks a key up with the mapping as it is when it gets to the event, which may be
    // well after the key went out: a keycode is given to another character only once it has
    // rested as long as before a restore. Past kMaxSpares new characters in that time, typing
    // slows down rather than typing wrong characters. The wait lets go of the lock (the screen
    // size, the restorer and a stop need it) and ends early when the run is stopped; then the
    // character is not typed.
    if (chosen->keysym != 0 && std::chrono::steady_clock::now() < chosen->usedAt + kSpareHold) {
        const auto until = chosen->usedAt + kSpareHold;
        const bool interrupted =
            wake_.wait_until(*guard_, until, [&] { return interrupts_ != interruptSeen_; });
        if (interrupted) return base::Error(std::string(kInterrupted));
        // The spares may have changed meanwhile (the restorer freed some): choose again.
        return lendSpare(keysym);
    }
    chosen->keysym = keysym;
    writeSpan();
    // The key goes out only once the server's mapping shows the character.
    const auto deadline = std::chrono::steady_clock::now() + kMappingDeadline;
    for (;;) {
        int per = 0;
        KeySym* now = XGetKeyboardMapping(display_, chosen->keycode, 1, &per);
        const bool done = now != nullptr && per > 0 && now[0] == keysym;
        if (now != nullptr) XFree(now);
        if (done) break;
        if (std::chrono::steady_clock::now() > deadline) {
            chosen->keysym = 0;
            return base::Error("the keyboard mapping did not take the character");
        }
        std::this_thread::yield();
    }
    chosen->keysym = keysym;
    chosen->usedAt = std::chrono::steady_clock::now();
    return chosen->keycode;
}

void X11Input::restoreSpares(bool all) {
    const auto now = std::chrono::steady_clock::now();
    bool changed = false;
    for (auto& spare : spares_) {
        if (spare.keysym == 0 || spare.down) continue;
        if (!all && now - spare.usedAt < kSpareHold) continue;
        spare.keysym = 0;
        changed = true;
    }
    if (changed) {
        writeSpan();
        XFlush(display_);
    }
}

void X11Input::writeSpan() {
    if (spanCount_ == 0) return;
    int per = 0;
    KeySym* current = XGetKeyboardMapping(display_, spanFirst_, spanCount_, &per);
    if (current == nullptr || per <= 0) {
        if (current != nullptr) XFree(current);
        return;
    }
    std::vector<KeySym> syms(current, current + static_cast<std::size_t>(per) * spanCount_);
    XFree(current);
    for (const auto& spare : spares_) {
        const auto at = static_cast<std::size_t>(spare.keycode - spanFirst_) * per;
        std::fill_n(syms.begin() + static_cast<std::ptrdiff_t>(at), per,
                    spare.keysym != 0 ? spare.keysym : NoSymbol);
    }
    XChangeKeyboardMapping(display_, spanFirst_, per, syms.data(), spanCount_);
}

void X11Input::restorer() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        bool lent = false;
        auto next = std::chrono::steady_clock::time_point::max();
        for (const auto& spare : spares_) {
            if (spare.keysym != 0 && !spare.down) {
                lent = true;
                next = std::min(next, spare.usedAt + kSpareHold);
            }
        }
        if (!lent) {
            wake_.wait(guard);
            continue;
        }
        if (wake_.wait_until(guard, next) == std::cv_status::timeout) restoreSpares(false);
    }
}

base::Status X11Input::sendButton(Button which, bool release) {
    unsigned number = 1;
    switch (which) {
        case Button::Left: number = 1; break;
        case Button::Middle: number = 2; break;
        case Button::Right: number = 3; break;
        case Button::X1: number = 8; break;
        case Button::X2: number = 9; break;
    }
    button(number, !release);
    return flush("XTestFakeButtonEvent");
}

base::Status X11Input::sendWheel(std::int32_t amount, bool horizontal) {
    // Each 120 is one step of the wheel button; a remainder of at least half a step counts as
    // one, so a small turn still scrolls.
    int steps = static_cast<int>((std::abs(static_cast<std::int64_t>(amount)) + 60) / 120);
    if (steps == 0 && amount != 0) steps = 1;
    const unsigned number = horizontal ? (amount > 0 ? 7 : 6) : (amount > 0 ? 4 : 5);
    for (int i = 0; i < steps; ++i) {
        button(number, true);
        button(number, false);
    }
    return flush("XTestFakeButtonEvent");
}

base::Status X11Input::moveTo(std::int32_t x, std::int32_t y) {
    // A motion through XTest, not a warp: a warp makes no raw event, and under Xwayland only
    // XTest reaches other clients. The protocol carries 16-bit coordinates, so a point far off
    // the screen would wrap (40000 to the left edge): it is clamped to the screen first, as the
    // server would clamp a point in range.
    x = std::clamp(x, 0, std::max(screenWidth_ - 1, 0));
    y = std::clamp(y, 0, std::max(screenHeight_ - 1, 0));
    ledger_->sent(InjectionLedger::Kind::Motion, 0, true, InjectionLedger::Clock::now());
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    return flush("XTestFakeMotionEvent");
}

ScreenRect X11Input::virtualScreen() {
    // The root window is the virtual screen; X has no monitor left of or above (0, 0). Read
    // without the lock: a long text holds it, and the status must not wait for the typing.
    // This connection reads no events, so its idea of the size is the one it opened with.
    return ScreenRect{0, 0, screenWidth_, screenHeight_};
}

std::vector<ScreenRect> X11Input::monitors() {
    std::vector<ScreenRect> found;
    {
        std::lock_guard guard(lock_);
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (XRRQueryExtension(display_, &eventBase, &errorBase) != 0 &&
            XRRQueryVersion(display_, &major, &minor) != 0 && (major > 1 || minor >= 5)) {
            int count = 0;
            XRRMonitorInfo* listed =
                XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
            if (listed != nullptr) {
                for (int i = 0; i < count; ++i) {
                    const ScreenRect rect{listed[i].x, listed[i].y, listed[i].width,
                                          listed[i].height};
                    if (listed[i].primary != 0) {
                        found.insert(found.begin(), rect);
                    } else {
                        found.push_back(rect);
                    }
                }
                XRRFreeMonitors(listed);
            }
        }
    }
    if (found.empty()) return {virtualScreen()};
    return found;
}

}  // namespace platform::x11
