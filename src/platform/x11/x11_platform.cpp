#include "platform/x11/x11_platform.h"

#include "platform/x11/x11_xlib.h"
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/sim/sim_accounts.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_registry.h"
#include "platform/x11/x11_dialogs.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_windows.h"

namespace platform::x11 {

X11MessageQueue::~X11MessageQueue() {
    for (auto& [thread, queue] : queues_) {
        if (queue->wakeFd >= 0) close(queue->wakeFd);
    }
}

std::uint32_t X11MessageQueue::currentThreadId() {
    static std::atomic<std::uint32_t> next{1000};
    thread_local const std::uint32_t kId = next.fetch_add(4);
    return kId;
}

void X11MessageQueue::createQueue() { (void)queueOf(currentThreadId()); }

std::shared_ptr<X11MessageQueue::Queue> X11MessageQueue::queueOf(std::uint32_t thread) {
    std::lock_guard guard(lock_);
    auto& queue = queues_[thread];
    if (!queue) {
        queue = std::make_shared<Queue>();
        queue->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    return queue;
}

bool X11MessageQueue::postThreadMessage(std::uint32_t threadId, std::uint32_t message,
                                        std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard guard(lock_);
    const auto it = queues_.find(threadId);
    if (it == queues_.end()) return false;
    it->second->messages.push_back(Message{0, message, wParam, lParam});
    it->second->ready.notify_one();
    if (it->second->wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!write(it->second->wakeFd, &one, sizeof one);
    }
    return true;
}

bool X11MessageQueue::getMessage(Message& out) {
    const std::uint32_t self = currentThreadId();
    const auto queue = queueOf(self);
    bool ownsDisplay = false;
    {
        std::lock_guard guard(lock_);
        if (displayThread_ == 0) displayThread_ = self;
        ownsDisplay = displayThread_ == self;
    }
    for (;;) {
        {
            std::unique_lock guard(lock_);
            if (!ownsDisplay) queue->ready.wait(guard, [&] { return !queue->messages.empty(); });
            if (!queue->messages.empty()) {
                out = queue->messages.front();
                queue->messages.pop_front();
                return out.message != kWmQuit;
            }
        }
        // Xlib reads events into its own queue while it waits for replies, and then the socket
        // has nothing left to wake poll: everything already read is handled first.
        if (!lostReported_) desktop_->drain();
        // The server is gone: the owner hears it once, and from then on waits for its own
        // messages alone (its shutdown still comes through here).
        if (ownsDisplay && !lostReported_ && connectionLost()) {
            lostReported_ = true;
            out = Message{0, kWmDisplayLost, 0, 0};
            return true;
        }
        {
            std::lock_guard guard(lock_);
            if (!queue->messages.empty()) continue;
        }
        // Like WM_PAINT, a repaint comes when nothing else is waiting.
        if (X11Windows* windows = windows_.load(); windows != nullptr && windows->takePaint(out)) {
            return true;
        }
        pollfd fds[2] = {{queue->wakeFd, POLLIN, 0},
                         {lostReported_ ? -1 : ConnectionNumber(desktop_->display()), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!read(queue->wakeFd, &count, sizeof count);
        }
        // A hang-up is read by the next drain, which meets the loss and reports it.
    }
}

void X11MessageQueue::dispatchMessage(const Message& message) {
    if (message.window == 0) return;
    if (X11Windows* windows = windows_.load()) windows->dispatch(message);
}

void X11MessageQueue::attachWindows(X11Windows* windows) { windows_ = windows; }

void X11MessageQueue::postWindowMessage(const Message& message) {
    std::lock_guard guard(lock_);
    const auto it = queues_.find(displayThread_);
    if (it == queues_.end()) return;
    auto& messages = it->second->messages;
    if (message.message == kWmMouseMove && !messages.empty() &&
        messages.back().message == kWmMouseMove && messages.back().window == message.window) {
        messages.back() = message;
        return;
    }
    messages.push_back(message);
}

void X11MessageQueue::wakeDisplayThread() {
    std::lock_guard guard(lock_);
    const auto it = queues_.find(displayThread_);
    if (it == queues_.end() || it->second->wakeFd < 0) return;
    const std::uint64_t one = 1;
    (void)!write(it->second->wakeFd, &one, sizeof one);
}

base::Result<Platform> makeX11Platform(Display* display) {
    int opcode = 0, event = 0, error = 0;
    int major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return base::Error("the X server has no XTEST extension");
    }
    // 2.1: raw events reach the root window even while another client grabs the device.
    major = 2;
    minor = 1;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        return base::Error("the X server has no XInput 2.1");
    }
    Display* inputDisplay = XOpenDisplay(DisplayString(display));
    if (inputDisplay == nullptr) {
        XCloseDisplay(display);
        return base::Error("a second connection to the X display could not be opened");
    }
    Display* screenDisplay = XOpenDisplay(DisplayString(display));
    if (screenDisplay == nullptr) {
        XCloseDisplay(inputDisplay);
        XCloseDisplay(display);
        return base::Error("a third connection to the X display could not be opened");
    }
    watchConnection(display);
    watchConnection(inputDisplay);
    watchConnection(screenDisplay);
    auto ledger = std::make_shared<InjectionLedger>();
    auto desktop = std::make_shared<X11Desktop>(display, ledger);

    Platform p;
    const std::string displayName = DisplayString(display);
    p.system = withX11Boxes(std::make_unique<sim::SimSystem>(), displayName);
    auto queue = std::make_unique<X11MessageQueue>(desktop);
    desktop->attachQueue(*queue);
    X11MessageQueue& messages = *queue;
    p.messages = std::move(queue);
    p.registry = std::make_unique<sim::SimRegistry>(sim::SimRegistry::defaultFile());
    p.input = std::make_unique<X11Input>(inputDisplay, ledger);
    p.screen = std::make_unique<X11Screen>(screenDisplay);
    p.hooks = std::make_unique<X11Hooks>(desktop);
    p.timers = std::make_unique<ConditionTimers>();
    p.hotkeys = std::make_unique<X11Hotkeys>(desktop);
    p.windows = std::make_unique<X11Windows>(desktop, messages);
    p.dialogs = makeX11Dialogs(displayName);
    p.accounts = std::make_unique<sim::ProcAccounts>();
    return p;
}

}  // namespace platform::x11

namespace platform {

Desktop chooseDesktop() {
    const auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    };
    if (env("QV_DESKTOP") == "sim") {
        return {makeNativePlatform(), "simulated", "QV_DESKTOP=sim asks for it"};
    }
    const std::string display = env("DISPLAY");
    if (display.empty()) {
        if (!env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland") {
            return {makeNativePlatform(), "simulated",
                    "a Wayland session without an X display: Wayland lets no program record "
                    "or play the desktop's input"};
        }
        return {makeNativePlatform(), "simulated", "no X display (DISPLAY is not set)"};
    }
    XInitThreads();
    x11::installErrorHandler();
    Display* connection = XOpenDisplay(display.c_str());
    // A display that is named but unusable is the person's mistake or a broken session: the
    // simulated desktop would quietly record and play nothing, so only QV_DESKTOP=sim picks it.
    if (connection == nullptr) {
        return {makeNativePlatform(), "", "the X display " + display + " could not be opened",
                true};
    }
    auto x11 = x11::makeX11Platform(connection);
    if (!x11) {
        return {makeNativePlatform(), "",
                "the X display " + display + " cannot be used: " + x11.error().text(), true};
    }
    return {std::move(*x11), "X11", "on the X display " + display};
}

}  // namespace platform
