#pragma once

// The UI thread's connection to the X server and what arrives on it: the raw input events the
// recording hooks translate, and the key presses of the grabbed hotkeys. Only the UI thread
// uses this connection; the message queue drains it while the UI thread waits for messages.

#include "platform/x11/x11_xlib.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_clicks.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_ledger.h"

namespace platform::x11 {

class X11Desktop {
public:
    // Takes `display` (opened by the caller) and the ledger the input side writes.
    X11Desktop(Display* display, std::shared_ptr<InjectionLedger> ledger);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    Display* display() const { return display_; }
    // Where WM_HOTKEY is posted; set once the queue exists.
    void attachQueue(MessageQueue& queue) { queue_ = &queue; }

    // Handles every event Xlib has read or can read without waiting. UI thread only.
    void drain();
    // Where events for the agent's own windows go: `take` answers whether an event was one of
    // theirs. A key press a hotkey matches is the hotkey's, whichever window holds the keyboard.
    void setWindowEvents(std::function<bool(XEvent&)> take) { windowEvents_ = std::move(take); }

    // ---- the recording hooks
    base::Result<HookHandle> installHook(bool keyboard, HookHandler& handler);
    bool removeHook(HookHandle hook);

    // ---- the hotkeys
    base::Status grabHotkey(std::int32_t id, std::uint32_t modifiers, std::uint32_t virtualKey);
    bool ungrabHotkey(std::int32_t id);

private:
    struct Hotkey {
        std::uint32_t thread = 0;
        std::int32_t id = 0;
        std::uint32_t modifiers = 0;  // MOD_* bits as registered
        std::uint32_t virtualKey = 0;
        unsigned keycode = 0;
        unsigned mask = 0;  // the X modifier mask, without the lock keys
    };

    void handle(XEvent& event);
    void handleRaw(XGenericEventCookie& cookie);
    // Whether the key belongs to a grabbed hotkey (a press posts it).
    bool handleKey(const XKeyEvent& event, bool press);
    void deliverMove();
    void selectRaw();
    // Whether the key is registered bare and with modifiers: one that fires whatever is held,
    // and so may fire from the raw stream, which ignores other clients' grabs.
    bool throughGrabs(unsigned keycode) const;
    bool anyThroughGrabs() const;
    void rawHotkey(unsigned keycode, bool press);
    void post(const Hotkey& h);
    std::vector<unsigned> lockCombinations() const;
    void ungrab(const Hotkey& key);

    Display* display_;
    Window root_;
    std::shared_ptr<InjectionLedger> ledger_;
    MessageQueue* queue_ = nullptr;
    int xiOpcode_ = 0;
    std::set<int> xtestDevices_;
    // Names the recorded keys by their place in the layout of the moment.
    KeyboardLayout keyboard_;

    HookHandler* keyboardHandler_ = nullptr;
    HookHandler* mouseHandler_ = nullptr;
    HookHandle nextHook_ = 1;
    HookHandle keyboardHook_ = 0;
    HookHandle mouseHook_ = 0;
    // A person's moves are reported once per drained batch, at the pointer's position then.
    bool movePending_ = false;
    // While the mouse is recorded: each button event's own position.
    std::unique_ptr<ClickPositions> clicks_;

    std::function<bool(XEvent&)> windowEvents_;

    std::vector<Hotkey> hotkeys_;
    std::set<unsigned> hotkeyKeysDown_;
    // Keys whose current press has fired its hotkey, from the grab or from the raw stream.
    std::set<unsigned> firedPress_;
    // The hotkey key whose press activated the passive grab, until its release.
    unsigned heldKeycode_ = 0;
};

class X11Hooks final : public Hooks {
public:
    explicit X11Hooks(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}
    base::Result<HookHandle> installMouseHook(HookHandler& handler) override {
        return desktop_->installHook(false, handler);
    }
    base::Result<HookHandle> installKeyboardHook(HookHandler& handler) override {
        return desktop_->installHook(true, handler);
    }
    bool removeHook(HookHandle hook) override { return desktop_->removeHook(hook); }

    // The raw events arrive on the UI thread's own connection, which only that thread may
    // use: on X the hooks' thread is the UI thread, and what is handed over runs at once when
    // the UI thread hands it over. Nothing else may install or remove the hooks. The raw
    // events come from the server's queue, which no procedure of ours can hold up, so nothing
    // is ever taken out behind our back and no watch is needed.
    base::Status startHookThread() override {
        owner_ = std::this_thread::get_id();
        return {};
    }
    bool callOnHookThread(std::function<void()> call) override {
        if (std::this_thread::get_id() != owner_) return false;
        call();
        return true;
    }
    void stopHookThread() override {}
    base::Result<WatchHandle> startWatch(WatchHandler&) override {
        return base::Error("X11: the raw events need no watch");
    }
    bool watchSessions(WatchHandle) override { return false; }
    void setWatchTimer(WatchHandle, std::uint32_t, std::chrono::milliseconds) override {}
    void killWatchTimer(WatchHandle, std::uint32_t) override {}
    void stopWatch(WatchHandle) override {}

private:
    std::shared_ptr<X11Desktop> desktop_;
    std::thread::id owner_;
};

class X11Hotkeys final : public Hotkeys {
public:
    explicit X11Hotkeys(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}
    base::Status registerHotKey(std::int32_t id, std::uint32_t modifiers,
                                std::uint32_t virtualKey) override {
        return desktop_->grabHotkey(id, modifiers, virtualKey);
    }
    bool unregisterHotKey(std::int32_t id) override { return desktop_->ungrabHotkey(id); }

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace platform::x11
