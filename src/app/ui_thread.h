#pragma once

// The UI thread: the one thread that owns the windows, the hotkeys and the input hooks, and
// handles the messages of its queue, including its half of every start.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "agent/agent.h"
#include "agent/recording.h"
#include "input/run_hotkeys.h"
#include "overlay/overlay_keys.h"
#include "overlay/overlay_windows.h"
#include "platform/platform.h"

namespace app {

// What the UI thread owns and does with the messages of its queue, and its half of every start.
// Everything here runs on the UI thread only.
class UiThread final : private agent::StartSide {
public:
    UiThread(agent::Agent& agent, platform::Platform& platform);
    ~UiThread() override;
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Registers the window class of the overlay and the indicator; at start, before the HTTP
    // server runs. A failure is recorded and the agent carries on: every later window fails.
    // Then spends the process's start-up show command, so that the first overlay shows.
    void registerWindowClass();
    // One message of the loop; false when the loop is to end (kMsgQuit).
    bool handleMessage(const platform::Message& message);
    // The desktop's display went away: the loop ended after saving what a stop saves.
    bool displayLost() const { return displayLost_; }
    // The UI thread's part of the shutdown: the recording hooks first, then F7, the indicator
    // and F8, then the overlay, which also saves the working macro.
    void shutdown();

    bool stopHotkeyArmed() const { return stopHotkey_.armed(); }
    bool startHotkeyArmed() const { return startHotkey_.armed(); }
    const overlay::OverlayWindows& windows() const { return overlay_; }

private:
    // The agent as the overlay's windows see it.
    class OverlayHost final : public overlay::Host {
    public:
        explicit OverlayHost(UiThread& ui) : ui_(ui) {}
        void withTimeline(const std::function<void(timeline::Timeline&)>& change) override;
        std::string language() override;
        overlay::RunLabel runLabel() override;
        void recordError(std::string_view text) override;
        void overlayFailed() override;
        void overlayClosed() override;
        void releaseStopKey() override;

    private:
        UiThread& ui_;
    };

    bool handle(const platform::Message& message);
    void handleThreadMessage(const platform::Message& message);
    // A start: F8 first, then the recording hooks and the indicator, the indicator (and the
    // hooks, when the person's input stops it) for a playback, or the overlay.
    base::Status setUp(agent::Mode mode, std::uint64_t run) override;
    // Takes down what run `run` holds on this thread (takeDown); nothing for another run.
    void tearDown(std::uint64_t run) override;
    // Everything a run holds on this thread: what stopInput removes, and the overlay.
    void takeDown();
    // Removes what the input side holds: recording hooks, the indicator and F8.
    void stopInput();
    // Tells the agent what is in place now (agent::Held).
    void publishHeld();
    // The open overlay's keys through the hook thread's filter, and back to normal at its close.
    void takeOverlayKeys();
    void releaseOverlayKeys();
    // A key the filter took for the overlay.
    void overlayKey(std::uintptr_t key);

    agent::Agent& agent_;
    platform::Platform& platform_;
    input::HotkeyRegistration stopHotkey_;
    input::HotkeyRegistration startHotkey_;
    // Before the hook thread: the filter outlives any hook that may still call it.
    overlay::OverlayKeys overlayKeys_;
    agent::RecordingHooks recording_;
    // The run whose hooks, indicator, F8 or overlay are in place (0: none has been set up). A
    // stop names its run, and one that reaches this thread after a later run was set up finds
    // another identity here and leaves that run alone.
    std::uint64_t heldRun_ = 0;
    bool displayLost_ = false;
    OverlayHost host_{*this};
    // Last: its windows go first, while the host and the registrations still exist.
    overlay::OverlayWindows overlay_;
};

}  // namespace app
