#pragma once

// The low-level keyboard and mouse hooks: SetWindowsHookExW(WH_KEYBOARD_LL / WH_MOUSE_LL),
// UnhookWindowsHookEx and the two hook procedures. The backend's procedures translate the
// system's record into what it saw in our own vocabulary (platform::Seen), hand it to the core's
// handler and always pass the call on (CallNextHookEx): input is never swallowed. Calls with a
// negative code, without a record or with a message that stands for no input action never reach
// the handler. The one exception is a key filter (installKeyFilter): a keyboard hook of its own
// whose filter may end a key's way there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/result.h"
#include "platform/input_events.h"

namespace platform {

using HookHandle = std::uintptr_t;

// Which of the two low-level hooks.
enum class HookKind { Mouse, Keyboard };

// What the system tells the hook thread's watch window besides input.
enum class DesktopNotice {
    Resume,         // WM_POWERBROADCAST PBT_APMRESUMEAUTOMATIC or PBT_APMRESUMESUSPEND
    SessionLock,    // WM_WTSSESSION_CHANGE WTS_SESSION_LOCK
    SessionUnlock,  // WM_WTSSESSION_CHANGE WTS_SESSION_UNLOCK
    TimeChange,     // WM_TIMECHANGE
    // EVENT_SYSTEM_DESKTOPSWITCH (SetWinEventHook, out of context): the input desktop is now
    // the secure one (a UAC prompt, Ctrl+Alt+Del), which no hook of ours sees, or the user's
    // own again.
    SecureDesktop,
    NormalDesktop,
};

// Receives what the watch window gets, on the thread that made it, while it waits for messages.
// Like the hook procedures, the window procedure only translates the message into one call.
class WatchHandler {
public:
    virtual ~WatchHandler() = default;
    // WM_INPUT: a keyboard or mouse record of raw input; `fromDevice` when its hDevice is not
    // null (input a device made; injected input carries no device).
    virtual void onRawInput(HookKind kind, bool fromDevice) noexcept = 0;
    virtual void onNotice(DesktopNotice notice) noexcept = 0;
    // WM_TIMER of a timer set with setWatchTimer.
    virtual void onWatchTimer(std::uint32_t id) noexcept = 0;
};

using WatchHandle = std::uintptr_t;

// Receives what the hooks saw on the thread that installed them, while it waits for messages:
// keys and text from the keyboard hook, the rest from the mouse hook. Must return quickly: the
// system drops a hook whose procedure keeps it waiting too long.
class HookHandler {
public:
    virtual ~HookHandler() = default;
    virtual void onInput(const Seen& seen) noexcept = 0;
};

// Decides inside a keyboard hook procedure whether a key goes on. Must return quickly, like a
// HookHandler, and on the hook thread.
class KeyFilter {
public:
    virtual ~KeyFilter() = default;
    // True: the key ends here. The procedure returns 1 without calling the next hook, so neither
    // the window in front, nor a registered hotkey, nor a hook installed before it sees the key.
    virtual bool takesKey(const Seen& seen) noexcept = 0;
};

class Hooks {
public:
    virtual ~Hooks() = default;

    // SetWindowsHookExW(WH_MOUSE_LL, procedure, GetModuleHandleW(NULL), 0) for the calling
    // thread; the procedure hands everything it sees to `handler`, which must stay until the hook
    // is removed. Fails with the system's message.
    [[nodiscard]] virtual base::Result<HookHandle> installMouseHook(HookHandler& handler) = 0;
    // The same with WH_KEYBOARD_LL.
    [[nodiscard]] virtual base::Result<HookHandle> installKeyboardHook(HookHandler& handler) = 0;
    // UnhookWindowsHookEx; true when the system reports success.
    virtual bool removeHook(HookHandle hook) = 0;
    // SetWindowsHookExW(WH_KEYBOARD_LL) for the calling thread with a procedure of its own, beside
    // any keyboard hook of installKeyboardHook: every key goes to `filter`, which must stay until
    // the hook is removed (removeHook). A desktop whose input cannot be held back refuses.
    [[nodiscard]] virtual base::Result<HookHandle> installKeyFilter(KeyFilter& filter) {
        (void)filter;
        return base::Error("keys cannot be held back on this desktop");
    }

    // The hook thread: a thread of the backend's own that does nothing but wait for messages
    // and handle what they bring (the hook procedures of the hooks installed on it, the watch
    // window's messages, and the calls handed over with callOnHookThread). Started once; a
    // second start does nothing.
    [[nodiscard]] virtual base::Status startHookThread() = 0;
    // Runs `call` on the hook thread, after what was handed over before it; false, and `call`
    // dropped, when the thread is not running.
    virtual bool callOnHookThread(std::function<void()> call) = 0;
    // Ends the hook thread after the calls already handed over, and waits for it.
    virtual void stopHookThread() = 0;

    // The watch beside the hooks, on the calling thread: a message-only window registered for
    // raw keyboard and mouse input in the background (RegisterRawInputDevices, RIDEV_INPUTSINK)
    // and for resume notifications (RegisterSuspendResumeNotification), and a hidden top-level
    // window of the same procedure for WM_TIMECHANGE, which is only broadcast to top-level
    // windows. Everything they get goes to `handler`, which must stay until stopWatch.
    [[nodiscard]] virtual base::Result<WatchHandle> startWatch(WatchHandler& handler) = 0;
    // WTSRegisterSessionNotification(NOTIFY_FOR_THIS_SESSION) on the watch window; false while
    // the session service is not up yet.
    virtual bool watchSessions(WatchHandle watch) = 0;
    // SetTimer on the watch window: WM_TIMER `id` after `delay`, again every `delay` until
    // killWatchTimer.
    virtual void setWatchTimer(WatchHandle watch, std::uint32_t id,
                               std::chrono::milliseconds delay) = 0;
    virtual void killWatchTimer(WatchHandle watch, std::uint32_t id) = 0;
    // Unregisters everything startWatch and watchSessions registered and destroys the windows.
    virtual void stopWatch(WatchHandle watch) = 0;

    // The system's own key state (GetAsyncKeyState): whether the key or mouse button that
    // `press` presses is down now, whoever pressed it and wherever the key-up went (the secure
    // desktop's, which no hook sees). Nothing for anything else, and where the desktop cannot
    // say. Any thread.
    virtual std::optional<bool> systemHolds(const Action& press) {
        (void)press;
        return std::nullopt;
    }
};

}  // namespace platform
