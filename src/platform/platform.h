#pragma once

// The seam between the product and the operating system. The core calls these interfaces with
// the arguments and result handling the product needs; `win32` forwards them to Windows almost
// mechanically, `sim` models their observable effect on Linux and records what was asked.
// Backends decide nothing.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/accounts.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/hooks.h"
#include "platform/hotkeys.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/timers.h"
#include "platform/windows.h"

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

struct ProcessOutput {
    int exitCode = 0;
    std::string output;  // standard output and standard error together
};

// Process-wide facilities: randomness, digests, where we run, the environment.
class System {
public:
    virtual ~System() = default;

    // Fills `out` from the system's cryptographic random source.
    [[nodiscard]] virtual base::Status randomBytes(std::span<std::uint8_t> out) = 0;
    // The SHA-256 digest of `data`. A digest that could not be computed is an error, never an
    // all-zero value that would make every input look alike.
    [[nodiscard]] virtual base::Result<Sha256Digest> sha256(std::string_view data) = 0;
    // Full path of the running executable (UTF-8).
    [[nodiscard]] virtual base::Result<std::string> ownExePath() = 0;
    // The variable's value, or nothing when it is not set.
    virtual std::optional<std::string> environment(std::string_view name) = 0;

    // Window, hook and cursor coordinates in physical pixels on every monitor, whatever its
    // scaling (per-monitor DPI awareness where the system has it, else SetProcessDPIAware).
    virtual void setProcessDpiAware() = 0;
    // Takes the session-wide named object (CreateMutexW); false when another process already
    // holds the name (ERROR_ALREADY_EXISTS). The object stays held until the process ends.
    // Where the object is a lock file (Linux), it lives in a folder of the user alone: the
    // runtime folder, else `dataFolder`; a lock that cannot be taken there fails with the reason.
    [[nodiscard]] virtual base::Result<bool> claimSingleInstance(std::string_view name,
                                                                 const std::string& dataFolder) = 0;
    // The folder of the system's own programs (GetSystemDirectoryW), UTF-8.
    [[nodiscard]] virtual base::Result<std::string> systemFolder() = 0;
    // Starts `program`, a full path, without waiting for it (hidden: STARTF_USESHOWWINDOW with
    // SW_HIDE and no console window), in `workingFolder` (empty: the caller's current folder).
    [[nodiscard]] virtual base::Status startProcess(const std::string& program,
                                                    const std::vector<std::string>& arguments,
                                                    bool hidden,
                                                    const std::string& workingFolder) = 0;
    // Runs `program`, a full path, hidden, waits for it (at most `timeout`) and returns its
    // output.
    [[nodiscard]] virtual base::Result<ProcessOutput> runProcess(
        const std::string& program, const std::vector<std::string>& arguments,
        std::chrono::milliseconds timeout) = 0;
    // MessageBoxW(NULL, text, caption, MB_ICONERROR); blocks until the user answers.
    virtual void messageBox(std::string_view caption, std::string_view text) = 0;
};

// WM_APP: the first message number a program may use for messages of its own.
inline constexpr std::uint32_t kWmApp = 0x8000;

// The display the desktop runs on went away (the X server ended or its connection broke):
// getMessage hands this to the thread that owns the display, once, and then goes on with the
// thread's own messages. Windows never sends it.
inline constexpr std::uint32_t kWmDisplayLost = kWmApp + 0x3D0;

// One message taken from a thread's queue. `window` is 0 for thread messages.
struct Message {
    std::uintptr_t window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Thread message queues: PostThreadMessageW, PeekMessageW(PM_NOREMOVE), GetMessageW,
// TranslateMessage + DispatchMessageW.
class MessageQueue {
public:
    virtual ~MessageQueue() = default;

    virtual std::uint32_t currentThreadId() = 0;
    // Makes sure the calling thread has a queue, so that posts to it are not lost.
    virtual void createQueue() = 0;
    virtual bool postThreadMessage(std::uint32_t threadId, std::uint32_t message,
                                   std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Waits for the next message of the calling thread; false on WM_QUIT (or a queue failure).
    virtual bool getMessage(Message& out) = 0;
    virtual void dispatchMessage(const Message& message) = 0;
};

// The backend the agent is built with; every part receives what it needs from here.
struct Platform {
    std::unique_ptr<System> system;
    std::unique_ptr<MessageQueue> messages;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Input> input;
    // What the screen shows (the colour waits, /api/pixel); may be missing on a desktop made
    // for a test that does not read it.
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Hotkeys> hotkeys;
    std::unique_ptr<Windows> windows;
    // The recording hooks and the playback's pauses.
    std::unique_ptr<Hooks> hooks;
    std::unique_ptr<Timers> timers;
    // Only the installer and the remover ask the user anything.
    std::unique_ptr<Dialogs> dialogs;
    // Who owns the other end of a connection to the agent.
    std::unique_ptr<Accounts> accounts;
};

// The real one for this build: win32 on Windows, the simulated desktop on Linux.
Platform makeNativePlatform();

// The desktop the agent acts on, and why that one, for the agent to say at start.
struct Desktop {
    Platform platform;
    std::string name;    // "Windows", "X11" or "simulated"
    std::string reason;  // one line: what was found or missing
    // Linux: DISPLAY names an X display that cannot be used. The agent does not start then:
    // on the simulated desktop every record and play would answer ok and do nothing.
    bool refused = false;
};
// Windows: the native platform. Linux: the X11 desktop when the display named by DISPLAY opens
// (with XTEST and XInput 2.1) and QV_DESKTOP is not "sim"; the simulated desktop with
// QV_DESKTOP=sim, without DISPLAY or under Wayland without X; refused (with the reason) when
// DISPLAY is set but its display cannot be used.
Desktop chooseDesktop();

}  // namespace platform
