#pragma once

// The real X11 desktop of the Linux build: XTest for input, XInput2 raw events for recording,
// key grabs for the hotkeys. What X has no part in (files, registry, processes) is shared with
// the simulated desktop.

#include "platform/x11/x11_xlib.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/x11/x11_desktop.h"

namespace platform::x11 {

class X11Windows;

// A queue per thread, like the simulated one; the thread that owns the X connection (the UI
// thread) waits on the connection and on its queue's eventfd together, so hotkeys and raw input
// are handled while it waits for messages.
class X11MessageQueue final : public MessageQueue {
public:
    explicit X11MessageQueue(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}
    ~X11MessageQueue() override;

    std::uint32_t currentThreadId() override;
    void createQueue() override;
    bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override;
    bool getMessage(Message& out) override;
    void dispatchMessage(const Message& message) override;

    // The agent's windows, whose repaints the display thread takes when its queue is empty and
    // whose messages it dispatches; nullptr detaches them.
    void attachWindows(X11Windows* windows);
    // Queues a message for one of our windows on the display thread (called there, while it
    // drains the connection). A move follows the move before it when nothing came between:
    // only the latest position counts, as with WM_MOUSEMOVE.
    void postWindowMessage(const Message& message);
    // Wakes the display thread from its wait, so it looks for repaints. Any thread.
    void wakeDisplayThread();

private:
    struct Queue {
        std::deque<Message> messages;
        std::condition_variable ready;
        int wakeFd = -1;  // an eventfd, written on every post
    };
    std::shared_ptr<Queue> queueOf(std::uint32_t thread);

    std::shared_ptr<X11Desktop> desktop_;
    std::mutex lock_;
    std::map<std::uint32_t, std::shared_ptr<Queue>> queues_;
    // The first thread to wait for messages owns the X connection.
    std::uint32_t displayThread_ = 0;
    // The display thread has been told that the server went away.
    bool lostReported_ = false;
    std::atomic<X11Windows*> windows_{nullptr};
};

// The X11 desktop on `display`, or an error saying why it cannot be used (an extension missing).
base::Result<Platform> makeX11Platform(Display* display);

}  // namespace platform::x11
