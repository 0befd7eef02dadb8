#pragma once

// The simulated desktop's low-level hooks. Tests play the user: `physicalKey` and
// `physicalMouse` deliver input to the installed hooks as a keyboard or mouse would. Input the
// agent sends through the simulated SendInput reaches them too, flagged injected, as Windows
// flags it. Records are handed to the handlers on the thread that caused them; plain tables,
// no Linux in them, so the tests that use them run against the Windows build too.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <ios>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/hooks.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_journal.h"
#include "platform/sim/sim_windows.h"

namespace platform::sim {

struct PhysicalLine;

class SimHooks final : public Hooks {
public:
    // Watches `input` for the records the agent sends, to hand them to the hooks.
    explicit SimHooks(SimInput& input);
    ~SimHooks() override;
    SimHooks(const SimHooks&) = delete;
    SimHooks& operator=(const SimHooks&) = delete;

    base::Result<HookHandle> installMouseHook(HookHandler& handler) override;
    base::Result<HookHandle> installKeyboardHook(HookHandler& handler) override;
    bool removeHook(HookHandle hook) override;
    // Key filters run before every keyboard hook, as the hook installed last; a key one of them
    // takes reaches no hook and is not passed on.
    base::Result<HookHandle> installKeyFilter(KeyFilter& filter) override;

    base::Status startHookThread() override;
    bool callOnHookThread(std::function<void()> call) override;
    void stopHookThread() override;
    base::Result<WatchHandle> startWatch(WatchHandler& handler) override;
    bool watchSessions(WatchHandle watch) override;
    void setWatchTimer(WatchHandle watch, std::uint32_t id,
                       std::chrono::milliseconds delay) override;
    void killWatchTimer(WatchHandle watch, std::uint32_t id) override;
    void stopWatch(WatchHandle watch) override;
    // The keys and buttons down now by every input the desktop got, the person's (seen by the
    // hooks or not) and what was sent.
    std::optional<bool> systemHolds(const Action& press) override;

    using Kind = HookKind;
    struct Call {
        bool installing = false;
        Kind kind = Kind::Mouse;  // of the hook installed or removed
        HookHandle hook = 0;      // 0 for a refused installation
        bool operator==(const Call&) const = default;
    };

    // ---- set-up by tests
    // The next installations of this kind fail with `message`; an empty message lets them
    // succeed again.
    void refuseInstall(Kind kind, std::string_view message);
    // The next key filters are refused with `message`, as a desktop that cannot hold keys back
    // refuses them; an empty message lets them in again.
    void refuseKeyFilter(std::string_view message);
    // Runs inside every successful installation, before it returns: what else happens while
    // the UI thread is busy installing.
    void duringInstall(std::function<void(Kind)> action);

    // The desktop's windows: while the program in front runs elevated, the person's input
    // reaches no hook of ours, as Windows keeps a higher integrity level's input from them.
    void attachWindows(SimWindows& windows);
    // The secure desktop (a UAC prompt, Ctrl+Alt+Del) takes the input, or gives it back: the
    // watch hears of the switch, and while it is secure the person's keys and buttons change
    // the system's key state but reach no hook and no raw input.
    void switchDesktop(bool secure);

    // The user presses or releases a key.
    void physicalKey(std::uint32_t vkCode, bool release);
    // The user moves the mouse to (x, y), or presses a button or turns a wheel there. The
    // simulated cursor follows.
    void physicalMouse(const Action& action, std::int32_t x, std::int32_t y);
    void physicalMove(std::int32_t x, std::int32_t y) { physicalMouse(moveAction(x, y), x, y); }

    // Plays the user from a text file: the lines appended to `path` are delivered as they
    // arrive, one input per line (see parsePhysicalLine); a line that does not parse is skipped.
    // The file need not exist yet; reading starts with the first hook installed. For the Linux
    // agent's end-to-end tests, which have no keyboard or mouse of their own to record.
    void feedFrom(std::string path);

    // The system takes the installed hooks of `kind` out without telling anyone, as Windows
    // does with a procedure that overran its time-out: they get no more input, and removing
    // them later fails. Physical input still reaches the watch as raw input.
    void removeSilently(Kind kind);
    // Raw input alone, without the hooks seeing it: `fromDevice` for a real device.
    void rawInput(Kind kind, bool fromDevice = true);
    // A notification to the watch window: resume, lock, unlock, a change of the clock.
    void notice(DesktopNotice notice);
    // The session service refuses `times` more registrations (WTSRegisterSessionNotification
    // before the service is up).
    void refuseSessionRegistration(int times);
    // Delivers WM_TIMER `id` to the watch, if that timer is set; false otherwise.
    bool fireWatchTimer(std::uint32_t id);

    // ---- what the system saw
    // The most recent Journal::kLimit installations and removals, oldest first.
    std::vector<Call> calls() const;
    // How many hooks of the kind are installed now.
    std::size_t installed(Kind kind) const;
    // The watch's timers as set now (id -> period), and whether its window is registered for
    // session notifications.
    std::map<std::uint32_t, std::chrono::milliseconds> watchTimers() const;
    bool watchingSessions() const;
    bool watching() const;
    // The keys that went past every hook and filter on to the window in front, the most recent
    // Journal::kLimit, oldest first; and how many key filters are installed now.
    std::vector<Seen> passedOn() const;
    std::size_t keyFilters() const;

private:
    // Whether the person's input is kept from the hooks now (the secure desktop, an elevated
    // program in front), after it has changed the system's key state.
    bool personInputHidden(const Action& action);
    void noteKeyState(const Action& action);
    void deliver(const Seen& seen);
    void observeInjected(const Action& action);
    base::Result<HookHandle> install(Kind kind, HookHandler& handler);
    void startFeed();
    void play(const PhysicalLine& line);
    void deliverRaw(Kind kind, bool fromDevice);

    SimInput& input_;
    mutable std::mutex lock_;
    HookHandle next_ = 0x4000;
    std::map<HookHandle, std::pair<Kind, HookHandler*>> hooks_;
    std::map<HookHandle, KeyFilter*> filters_;
    std::string filterRefusal_;
    Journal<Seen> passedOn_;
    std::map<Kind, std::string> refusals_;
    std::function<void(Kind)> duringInstall_;
    Journal<Call> calls_;
    std::map<HookHandle, Kind> removedSilently_;
    // Hook procedures and watch messages of one thread never run at the same time: deliveries
    // from the tests' threads take turns, as Windows calls them from one thread's loop.
    std::recursive_mutex deliverLock_;
    WatchHandler* watch_ = nullptr;
    bool watchingSessions_ = false;
    int sessionRefusals_ = 0;
    std::map<std::uint32_t, std::chrono::milliseconds> timers_;
    SimWindows* windows_ = nullptr;
    bool secureDesktop_ = false;
    std::set<std::uint32_t> systemKeys_;
    std::set<Button> systemButtons_;

    std::mutex threadLock_;
    std::condition_variable threadWake_;
    std::deque<std::function<void()>> threadCalls_;
    bool threadStop_ = false;
    std::thread hookThread_;

    std::string feedPath_;
    // How much of the feed was there when this desktop was given it: that input was meant for an
    // earlier agent and is never played here.
    std::streamoff feedStart_ = 0;
    std::mutex feedLock_;
    std::condition_variable feedWake_;
    bool feedStop_ = false;
    std::thread feeder_;
};

// One line of a physical-input file:
//   key down|up|sysdown|sysup VK          (sysdown and sysup, Alt combinations, are down and up;
//                                          VK 0-255)
//   mouse move|leftdown|leftup|rightdown|rightup|middledown|middleup X Y
//   mouse x1down|x1up|x2down|x2up X Y
//   mouse wheel|hwheel X Y DELTA          (hwheel: the horizontal wheel)
//   desktop secure|normal                 (the secure desktop takes the input, or gives it back)
//   foreground elevated|normal            (an elevated program comes to the front, or one of
//                                          our own level)
struct PhysicalLine {
    enum class What : std::uint8_t {
        Input,
        SecureDesktop,
        NormalDesktop,
        ElevatedForeground,
        NormalForeground
    };
    Action action;       // for an input line
    std::int32_t x = 0;  // where the pointer is, for a mouse line
    std::int32_t y = 0;
    What what = What::Input;
    bool operator==(const PhysicalLine&) const = default;
};
std::optional<PhysicalLine> parsePhysicalLine(std::string_view line);

}  // namespace platform::sim
