// A small X client for the X11 scenarios.
//   x11_probe type FILE X Y    a window at (X, Y) that takes the keyboard focus and appends
//                              every character it receives to FILE as UTF-8; prints its
//                              window id ("window N") after "ready"
//   x11_probe grab-f8          holds F8 as another program would
//   x11_probe grab-keyboard    holds the whole keyboard, as an open menu or a VM viewer does
//   x11_probe click-move DX DY  clicks button 1 through XTest and moves the pointer by (DX, DY)
//                              in the same instant (one flush), then ends with 0
//   x11_probe managed X Y W H  a red window the window manager manages (when one runs), mapped
//                              now; prints "ready" once it is on screen
//   x11_probe keymap           prints the server's keyboard mapping, one keycode a line
//   x11_probe clicks FILE X Y W H
//                              a W x H window at (X, Y) that appends "press BUTTON X Y" (root
//                              coordinates) to FILE for every button pressed on it
//   x11_probe backdrop R G B   a window of one colour over the whole screen, below every other
//   x11_probe compositor       ends with 0 when a compositing manager runs on screen 0, else 1
// All but keymap print "ready" once they are in place and end with 0 on SIGTERM. With
// X11_PROBE_TRACE set, `type` also prints each key's keycode and keysym to standard error.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t stopping = 0;
void onTerm(int) { stopping = 1; }

int usage() {
    std::fprintf(stderr,
                 "usage: x11_probe type FILE X Y | grab-f8 | grab-keyboard | keymap | "
                 "clicks FILE X Y W H | click-move DX DY | managed X Y W H | backdrop R G B | "
                 "compositor\n");
    return 2;
}

// An override-redirect window of one colour, mapped; the caller selects its events.
Window plainWindow(Display* display, int x, int y, int width, int height, unsigned long pixel) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, pixel);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    return window;
}

void sayReady() {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Waits for events until SIGTERM; `handle` gets each one.
template <typename Handle>
void loop(Display* display, Handle handle) {
    while (!stopping) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::signal(SIGTERM, onTerm);
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    if (mode == "keymap") {
        int minCode = 0, maxCode = 0, per = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode),
                                          maxCode - minCode + 1, &per);
        for (int code = minCode; code <= maxCode && map != nullptr; ++code) {
            std::printf("%d", code);
            for (int k = 0; k < per; ++k) std::printf(" %lx", map[(code - minCode) * per + k]);
            std::printf("\n");
        }
        if (map != nullptr) XFree(map);
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "grab-f8") {
        XGrabKey(display, XKeysymToKeycode(display, XK_F8), 0, root, False, GrabModeAsync,
                 GrabModeAsync);
        XSync(display, False);
        std::printf("ready\n");
        std::fflush(stdout);
        loop(display, [](XEvent&) {});
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "grab-keyboard") {
        if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
            GrabSuccess) {
            std::fprintf(stderr, "x11_probe: the keyboard grab was refused\n");
            XCloseDisplay(display);
            return 1;
        }
        XSync(display, False);
        sayReady();
        loop(display, [](XEvent&) {});
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "click-move" && argc == 4) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XTestFakeRelativeMotionEvent(display, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "managed" && argc == 6) {
        const Window window =
            XCreateSimpleWindow(display, root, std::atoi(argv[2]), std::atoi(argv[3]),
                                static_cast<unsigned>(std::atoi(argv[4])),
                                static_cast<unsigned>(std::atoi(argv[5])), 0, 0, 0xFF0000);
        XSelectInput(display, window, StructureNotifyMask);
        XMapRaised(display, window);
        loop(display, [&](XEvent& event) {
            if (event.type == MapNotify) {
                XSync(display, False);
                sayReady();
            }
        });
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "compositor") {
        const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
        const bool running = XGetSelectionOwner(display, selection) != None;
        XCloseDisplay(display);
        return running ? 0 : 1;
    }
    if (mode == "backdrop" && argc == 5) {
        const unsigned long pixel = (std::strtoul(argv[2], nullptr, 10) << 16) |
                                    (std::strtoul(argv[3], nullptr, 10) << 8) |
                                    std::strtoul(argv[4], nullptr, 10);
        const Window window =
            plainWindow(display, 0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0), pixel);
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XLowerWindow(display, window);
        loop(display, [&](XEvent& event) {
            if (event.type == MapNotify) {
                XSync(display, False);
                sayReady();
            }
        });
        XCloseDisplay(display);
        return 0;
    }
    if (mode == "clicks" && argc == 7) {
        std::FILE* out = std::fopen(argv[2], "a");
        if (out == nullptr) return 1;
        const Window window = plainWindow(display, std::atoi(argv[3]), std::atoi(argv[4]),
                                          std::atoi(argv[5]), std::atoi(argv[6]), 0xFFFFFF);
        XSelectInput(display, window, ButtonPressMask | StructureNotifyMask);
        XMapRaised(display, window);
        loop(display, [&](XEvent& event) {
            if (event.type == MapNotify) {
                XSync(display, False);
                sayReady();
                return;
            }
            if (event.type != ButtonPress) return;
            std::fprintf(out, "press %u %d %d\n", event.xbutton.button, event.xbutton.x_root,
                         event.xbutton.y_root);
            std::fflush(out);
        });
        std::fclose(out);
        XCloseDisplay(display);
        return 0;
    }
    if (mode != "type" || argc != 5) return usage();
    std::FILE* out = std::fopen(argv[2], "a");
    if (out == nullptr) return 1;
    XSetLocaleModifiers("");
    XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
    const Window window = XCreateSimpleWindow(display, root, std::atoi(argv[3]), std::atoi(argv[4]),
                                              200, 100, 0, 0, 0xFFFFFF);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XIC ic = im != nullptr ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                       XNClientWindow, window, XNFocusWindow, window, nullptr)
                           : nullptr;
    XMapRaised(display, window);
    loop(display, [&](XEvent& event) {
        if (event.type == MapNotify) {
            // A client that has been running a while has its copy of the keyboard mapping; this
            // one fetches it now, not at its first key.
            XKeysymToKeycode(display, XK_a);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            std::printf("ready\nwindow %lu\n", window);
            std::fflush(stdout);
            return;
        }
        // What every X client does when the keyboard mapping changes; the agent types
        // characters outside the keymap by changing it.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        if (event.type != KeyPress) return;
        char text[64] = {};
        KeySym keysym = NoSymbol;
        Status status = 0;
        int n = ic != nullptr
                    ? Xutf8LookupString(ic, &event.xkey, text, sizeof text - 1, &keysym, &status)
                    : XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
        if (keysym == XK_Return || keysym == XK_KP_Enter) {
            text[0] = '\n';
            n = 1;
        }
        if (std::getenv("X11_PROBE_TRACE") != nullptr) {
            std::fprintf(stderr, "key %u sym %lx n %d\n", event.xkey.keycode, keysym, n);
        }
        if (n > 0) {
            std::fwrite(text, 1, static_cast<std::size_t>(n), out);
            std::fflush(out);
        }
    });
    std::fclose(out);
    if (ic != nullptr) XDestroyIC(ic);
    if (im != nullptr) XCloseIM(im);
    XCloseDisplay(display);
    return 0;
}
