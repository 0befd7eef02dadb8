#pragma once

// The end of the user's session (log off, restart, shut down). Windows asks every top-level
// window whether the session may end (WM_QUERYENDSESSION), then tells it whether it does
// (WM_ENDSESSION), and may end the process at any moment after that; a process without such a
// window, or with only a message-only one, is ended without a word. So the agent keeps one
// hidden top-level window of a class of its own for these two messages.

#include <cstdint>
#include <string_view>

#include "agent/agent.h"
#include "platform/windows.h"

namespace app {

inline constexpr std::string_view kSessionEndClassName = "QuorvantileSessionEndClassV1";
inline constexpr std::string_view kSessionEndTitle = "Quor Vantile session end";

// The hidden window. Its procedure only turns the two messages into the agent's end of
// session; everything else goes to the default procedure. Made and destroyed on the UI thread.
class SessionEndWindow final : public platform::WindowHandler {
public:
    SessionEndWindow(agent::Agent& agent, platform::Windows& windows)
        : agent_(agent), windows_(windows) {}
    ~SessionEndWindow() override;
    SessionEndWindow(const SessionEndWindow&) = delete;
    SessionEndWindow& operator=(const SessionEndWindow&) = delete;

    // Registers the class and makes the window, never shown. A failure is recorded (lastError)
    // and the agent runs on without it: only the end of the session goes unnoticed.
    void create();
    platform::WindowHandle window() const { return window_; }

    std::intptr_t onWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    agent::Agent& agent_;
    platform::Windows& windows_;
    platform::WindowHandle window_ = 0;
};

}  // namespace app
