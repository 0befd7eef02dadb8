#include "platform/x11/x11_clicks.h"

#include "platform/x11/x11_xlib.h"
#include <X11/Xproto.h>

#include <algorithm>

#include "platform/x11/x11_errors.h"

namespace platform::x11 {

namespace {

// What is kept of button events nobody asked for (the agent's own clicks, say).
constexpr std::size_t kKept = 256;

}  // namespace

std::unique_ptr<ClickPositions> ClickPositions::start(const std::string& displayName) {
    Display* control = XOpenDisplay(displayName.c_str());
    if (control == nullptr) return nullptr;
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        XCloseDisplay(control);
        return nullptr;
    }
    Display* data = XOpenDisplay(displayName.c_str());
    if (data == nullptr) {
        XCloseDisplay(control);
        return nullptr;
    }
    watchConnection(control);
    watchConnection(data);
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) {
        XCloseDisplay(data);
        XCloseDisplay(control);
        return nullptr;
    }
    range->device_events.first = ButtonPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    // The context must exist on the server before the other connection enables it.
    XSync(control, False);
    if (context == 0) {
        XCloseDisplay(data);
        XCloseDisplay(control);
        return nullptr;
    }
    return std::unique_ptr<ClickPositions>(new ClickPositions(control, data, context));
}

ClickPositions::ClickPositions(Display* control, Display* data, XRecordContext context)
    : control_(control), data_(data), context_(context) {
    // XRecordEnableContext returns only once the context is disabled from the other connection.
    thread_ = std::thread([this] {
        XRecordEnableContext(data_, context_, &ClickPositions::intercepted,
                             reinterpret_cast<XPointer>(this));
    });
}

ClickPositions::~ClickPositions() {
    if (connectionLost()) {
        // The server is gone and the thread may never come back from the dead connection; the
        // process is ending, so the thread and its connections are left to it.
        thread_.detach();
        return;
    }
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    thread_.join();
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
}

void ClickPositions::intercepted(XPointer self, XRecordInterceptData* data) {
    auto* positions = reinterpret_cast<ClickPositions*>(self);
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        const int type = event->u.u.type & 0x7F;
        if (type == ButtonPress || type == ButtonRelease) {
            Seen seen{static_cast<std::uint32_t>(event->u.keyButtonPointer.time), event->u.u.detail,
                      type == ButtonPress,
                      Point{event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY}};
            {
                std::lock_guard guard(positions->lock_);
                positions->seen_.push_back(seen);
                if (positions->seen_.size() > kKept) positions->seen_.pop_front();
            }
            positions->arrived_.notify_all();
        }
    }
    XRecordFreeData(data);
}

std::optional<ClickPositions::Point> ClickPositions::find(std::uint32_t time, unsigned button,
                                                          bool press,
                                                          std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    std::optional<Point> found;
    const auto match = [&] {
        const auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
            return s.time == time && s.button == button && s.press == press;
        });
        if (it == seen_.end()) return false;
        found = it->at;
        // Everything up to it has been asked for or never will be.
        seen_.erase(seen_.begin(), std::next(it));
        return true;
    };
    arrived_.wait_for(guard, limit, match);
    return found;
}

}  // namespace platform::x11
