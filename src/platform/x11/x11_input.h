#pragma once

// Synthesized input through XTest on a connection of its own: the playback task sends from its
// thread while the UI thread waits on the other connection. Every event goes out without a
// round trip (an XTest send costs microseconds and the playback's pacing depends on it); only a
// character that needs a keyboard-mapping change waits for the server.

#include "platform/x11/x11_xlib.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_ledger.h"

namespace platform::x11 {

class X11Input final : public Input {
public:
    // Takes `display`, a connection for this object alone.
    X11Input(Display* display, std::shared_ptr<InjectionLedger> ledger);
    ~X11Input() override;
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    base::Status send(const Action& action) override;
    ScreenRect virtualScreen() override;
    // The monitors RandR reports (1.5 and later), the primary first; the root window as one
    // monitor on a server without them.
    std::vector<ScreenRect> monitors() override;
    void interruptWaits() override;

private:
    // A keycode with no keysyms at start, lent to one character at a time.
    struct Spare {
        KeyCode keycode = 0;
        KeySym keysym = 0;  // what it carries now; 0 when restored
        bool down = false;
        std::chrono::steady_clock::time_point usedAt{};
    };

    static constexpr std::string_view kInterrupted = "interrupted";

    base::Status dispatch(const Action& action);
    void capsLockOff(bool release);
    base::Status sendKey(std::uint32_t virtualKey, bool release);
    base::Status sendPresses(const std::vector<LayoutKeys::Press>& presses);
    base::Status sendButton(Button button, bool release);
    base::Status sendWheel(std::int32_t amount, bool horizontal);
    base::Status moveTo(std::int32_t x, std::int32_t y);
    base::Status sendUnicode(char16_t unit, bool release);
    base::Status pressKeysym(KeySym keysym, bool release);
    base::Result<KeyCode> keycodeFor(KeySym keysym, bool release);
    base::Result<KeyCode> lendSpare(KeySym keysym);
    void key(KeyCode keycode, bool press);
    void button(unsigned button, bool press);
    base::Status flush(const char* what);
    void restoreSpares(bool all);
    // Writes the span with each spare's current character, the other keys as the server has them.
    void writeSpan();
    void restorer();

    Display* display_;
    std::shared_ptr<InjectionLedger> ledger_;
    std::mutex lock_;
    // The lock as send holds it, so a wait inside can let go of it.
    std::unique_lock<std::mutex>* guard_ = nullptr;
    // interruptWaits counts here; a wait ends when the count moves past the one its send saw.
    std::uint64_t interrupts_ = 0;
    std::uint64_t interruptSeen_ = 0;
    bool capsLifted_ = false;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    ErrorTrap trap_;
    LayoutKeys layoutKeys_;
    int keysymsPerKeycode_ = 1;
    std::vector<Spare> spares_;
    // The keycodes every change rewrites: from the first spare to the last.
    KeyCode spanFirst_ = 0;
    int spanCount_ = 0;
    // The keycode each pressed keysym went down on, so its release lifts the same key.
    std::map<KeySym, KeyCode> pressed_;
    // A high surrogate waits here for its low half; the pair is one character.
    std::optional<char16_t> highSurrogate_;
    std::optional<char32_t> pairDown_;

    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread restorer_;
};

}  // namespace platform::x11
