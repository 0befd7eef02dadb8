// Prints every pointer motion the X server processes, with the server's own time stamp, as
// "<time-ms> <x> <y>" lines, until SIGTERM (exit 0). It listens through the RECORD extension on
// a connection of its own, so it sees the motion the agent sends through XTest exactly as the
// server takes it in, whoever owns the windows. "ready" comes first, once recording has begun.
// With --keys it prints the keys as well, as "key <time-ms> <keycode> press|release" lines.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
bool withKeys = false;

void onTerm(int) { stopRequested = 1; }

void onData(XPointer, XRecordInterceptData* data) {
    if (data->category == XRecordStartOfData) {
        std::printf("ready\n");
        std::fflush(stdout);
    } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        const int type = event->u.u.type & 0x7f;
        if (withKeys && (type == KeyPress || type == KeyRelease)) {
            std::printf("key %lu %d %s\n",
                        static_cast<unsigned long>(event->u.keyButtonPointer.time),
                        event->u.u.detail, type == KeyPress ? "press" : "release");
            std::fflush(stdout);
        } else if (type == MotionNotify) {
            std::printf("%lu %d %d\n", static_cast<unsigned long>(event->u.keyButtonPointer.time),
                        event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY);
            std::fflush(stdout);
        }
    }
    XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
    withKeys = argc > 1 && std::string_view(argv[1]) == "--keys";
    std::signal(SIGTERM, onTerm);
    Display* control = XOpenDisplay(nullptr);
    Display* stream = XOpenDisplay(nullptr);
    if (control == nullptr || stream == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        std::fprintf(stderr, "the X server has no RECORD extension\n");
        return 1;
    }
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = withKeys ? KeyPress : MotionNotify;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (context == 0) {
        std::fprintf(stderr, "cannot create a RECORD context\n");
        return 1;
    }
    XSync(control, False);
    if (!XRecordEnableContextAsync(stream, context, onData, nullptr)) {
        std::fprintf(stderr, "cannot enable the RECORD context\n");
        return 1;
    }
    pollfd wait{ConnectionNumber(stream), POLLIN, 0};
    while (stopRequested == 0) {
        XRecordProcessReplies(stream);
        (void)poll(&wait, 1, 50);
    }
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XSync(control, False);
    XCloseDisplay(stream);
    XCloseDisplay(control);
    return 0;
}
