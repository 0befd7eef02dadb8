#include "app/session_end.h"

#include <string>

namespace app {

SessionEndWindow::~SessionEndWindow() {
    if (window_ != 0) windows_.destroy(window_);
}

void SessionEndWindow::create() {
    if (auto registered = windows_.registerClass(kSessionEndClassName, *this); !registered) {
        agent_.markErr(base::wrap("session end window class", registered.error()));
        return;
    }
    // A tool window, so that it has no taskbar button even if something showed it.
    window_ = windows_.createWindow(platform::kWsExToolWindow, kSessionEndClassName,
                                    kSessionEndTitle, platform::kWsPopup, 0, 0, 0, 0);
    if (window_ == 0) agent_.markErr(base::Error("session end window: CreateWindowExW failed"));
}

std::intptr_t SessionEndWindow::onWindowMessage(platform::WindowHandle window,
                                                std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam) {
    switch (message) {
        case platform::kWmQueryEndSession:
            // Never in the way of the end: the work is saved here, and the answer is yes.
            agent_.endSession();
            return 1;
        case platform::kWmEndSession:
            // wParam TRUE: the session does end, and the process may be ended as soon as this
            // returns, so anything begun since the question stops and is saved too. A cancelled
            // end changes nothing.
            if (wParam != 0) agent_.endSession();
            return 0;
        default: return windows_.defaultProcedure(window, message, wParam, lParam);
    }
}

}  // namespace app
