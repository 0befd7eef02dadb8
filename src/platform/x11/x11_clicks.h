#pragma once

// Where the pointer was when each button went down or up, as the server saw it. Raw button
// events carry no position, and asking the server for the pointer when the event is handled
// gives where it is by then: a click sent with a move in the same instant was recorded at the
// point the move went to. The RECORD extension hands over the core button events with their own
// root coordinates, on connections of their own and a thread that waits for them; the UI
// thread looks each raw button event up by its server time.

#include "platform/x11/x11_xlib.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::x11 {

class ClickPositions {
public:
    // Starts watching the display named `displayName`; nullptr when the server has no RECORD
    // extension or the context cannot be made (the caller asks the server for the pointer then).
    static std::unique_ptr<ClickPositions> start(const std::string& displayName);
    ~ClickPositions();
    ClickPositions(const ClickPositions&) = delete;
    ClickPositions& operator=(const ClickPositions&) = delete;

    struct Point {
        int x = 0;
        int y = 0;
    };
    // The position of the button event with this server time, button and direction; waits for
    // it up to `limit` (the record connection may be a moment behind the UI thread's).
    std::optional<Point> find(std::uint32_t time, unsigned button, bool press,
                              std::chrono::milliseconds limit);

private:
    struct Seen {
        std::uint32_t time;
        unsigned button;
        bool press;
        Point at;
    };
    ClickPositions(Display* control, Display* data, XRecordContext context);
    static void intercepted(XPointer self, XRecordInterceptData* data);

    Display* control_;
    Display* data_;
    XRecordContext context_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Seen> seen_;
    std::thread thread_;
};

}  // namespace platform::x11
