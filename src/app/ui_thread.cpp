#include "app/ui_thread.h"

#include "agent/playback.h"
#include "platform/hotkeys.h"

namespace app {

UiThread::UiThread(agent::Agent& agent, platform::Platform& platform)
    : agent_(agent),
      platform_(platform),
      stopHotkey_(input::stopHotkey(*platform.hotkeys)),
      startHotkey_(input::startHotkey(*platform.hotkeys)),
      // Only handed on: the hook procedure must not wait for this thread.
      overlayKeys_([&agent](std::uint32_t key) { (void)agent.post(agent::kMsgOverlayKey, key); }),
      recording_(agent, *platform.hooks),
      overlay_(*platform.windows, *platform.input, host_, agent.windowHandles()) {
    agent_.attachStartSide(this);
}

UiThread::~UiThread() { agent_.attachStartSide(nullptr); }

void UiThread::OverlayHost::withTimeline(const std::function<void(timeline::Timeline&)>& change) {
    ui_.agent_.editWorkingMacro(change);
}

std::string UiThread::OverlayHost::language() { return ui_.agent_.language(); }

overlay::RunLabel UiThread::OverlayHost::runLabel() {
    // The panel may be painted while its start is still being set up.
    switch (ui_.agent_.indicatedMode()) {
        case agent::Mode::Recording: return overlay::RunLabel::Recording;
        case agent::Mode::Playing: return overlay::RunLabel::Playing;
        default: return overlay::RunLabel::None;
    }
}

void UiThread::OverlayHost::recordError(std::string_view text) {
    ui_.agent_.markErr(base::Error(std::string(text)));
}

// The overlay opens only while its start is set up; that start's failed answer frees the agent.
void UiThread::OverlayHost::overlayFailed() {}

void UiThread::OverlayHost::overlayClosed() {
    ui_.releaseOverlayKeys();
    ui_.agent_.overlayClosed();
}

void UiThread::OverlayHost::releaseStopKey() { ui_.stopHotkey_.disarm(); }

void UiThread::registerWindowClass() {
    if (auto registered = overlay_.ensureOverlayClass(); !registered) {
        agent_.markErr(registered);
        return;
    }
    overlay_.spendStartupShow();
}

bool UiThread::handleMessage(const platform::Message& message) {
    const bool goOn = handle(message);
    publishHeld();
    return goOn;
}

void UiThread::publishHeld() {
    agent_.publishHeld(agent::Held{recording_.installed(), stopHotkey_.armed(),
                                   overlay_.indicatorShown(), overlay_.overlayOpen()});
}

bool UiThread::handle(const platform::Message& message) {
    // Thread messages are recognised by number alone, whatever window the record names.
    switch (message.message) {
        case agent::kMsgQuit: return false;
        case agent::kMsgDesktopLocked:
            if (message.wParam == agent::kSecureDesktopSwitch) {
                agent_.secureDesktop();
            } else {
                agent_.desktopLocked();
            }
            return true;
        case platform::kWmDisplayLost:
            // Nothing reaches the desktop any more: what records or edits is stopped and saved
            // as at the end of the session, and the loop ends.
            displayLost_ = true;
            agent_.endSession();
            return false;
        case agent::kMsgHooksLost:
            // Only the recording whose hooks are gone: a later one that has its own goes on.
            if (agent_.mode() == agent::Mode::Recording && !recording_.installed()) {
                agent_.stopAll(agent::StopReason::Error);
            }
            // A run the person's input was to stop cannot keep that promise without its hooks.
            if (agent_.mode() == agent::Mode::Playing && agent_.personWatch().armed() &&
                !recording_.installed()) {
                agent_.stopAll(agent::StopReason::Error);
            }
            return true;
        case agent::kMsgRunTask: agent_.uiTasks().run(message); return true;
        case agent::kMsgOverlayKey: overlayKey(message.wParam); return true;
        case agent::kMsgStopInput:
        case agent::kMsgRefreshIndicator:
        case agent::kMsgArmStartHotkey:
        case agent::kMsgDisarmStartHotkey: handleThreadMessage(message); return true;
        case platform::kWmHotkey:
            if (input::isStopHotkey(message.wParam)) {
                agent_.stopAll(agent::StopReason::StopHotkey);
            } else if (message.wParam == static_cast<std::uintptr_t>(input::kHotkeyStart)) {
                agent::playFromF7(agent_);
            }
            return true;
        default: platform_.messages->dispatchMessage(message); return true;
    }
}

void UiThread::handleThreadMessage(const platform::Message& message) {
    const auto& tracker = agent_.tabs();
    const auto run = static_cast<std::uint64_t>(message.wParam);
    switch (message.message) {
        case agent::kMsgStopInput: tearDown(run); break;
        // A playback has ended: its indicator and F8 go, unless a later run holds them by now.
        case agent::kMsgRefreshIndicator:
            if (run != 0 && run == heldRun_) {
                takeDown();
            } else {
                overlay_.refreshIndicator();
            }
            break;
        // Session opens and closes race with these messages, so each looks at the session table
        // as it is now and lets F7 follow it: armed while at least one editor tab holds a
        // session, disarmed when none does. A refused F7 is only recorded: it stays dead until
        // the next session open tries again.
        case agent::kMsgArmStartHotkey:
            if (tracker.count() > 0) agent_.markErr(startHotkey_.arm());
            break;
        case agent::kMsgDisarmStartHotkey:
            if (tracker.count() == 0) startHotkey_.disarm();
            break;
        default: break;
    }
}

base::Status UiThread::setUp(agent::Mode mode, std::uint64_t run) {
    // The agent has claimed run `run`, so an earlier run whose things are still here is over;
    // its own teardown may still be on its way, and finds another identity here when it
    // arrives. What this run uses as well (F8, the indicator, the hooks) is taken over as it is,
    // the rest goes now.
    if (heldRun_ != run) {
        if (mode != agent::Mode::Recording) recording_.remove();
        if (mode == agent::Mode::Overlay) overlay_.hideIndicator();
        if (mode != agent::Mode::Overlay && overlay_.overlayOpen()) overlay_.destroyOverlay();
        heldRun_ = run;
    }
    // F8 first: nothing records, runs or covers the screen that F8 cannot stop.
    if (auto armed = stopHotkey_.arm(); !armed) {
        agent_.markErr(armed);
        agent_.stopAll(agent::StopReason::Error);
        return agent_.currentError(input::kStopHotkeyFailed);
    }
    if (mode == agent::Mode::Overlay) {
        overlay_.openOverlay();
        if (!overlay_.overlayOpen()) return agent_.currentError(agent::kStartOverlay.failedText);
        takeOverlayKeys();
        return {};
    }
    if (mode == agent::Mode::Recording && !recording_.install()) {
        stopHotkey_.disarm();
        return agent_.currentError(agent::kStartRecord.failedText);
    }
    // A playback that the person's input stops watches the same hooks for the run's length; a
    // run that was promised that stop does not go without it.
    if (mode == agent::Mode::Playing && agent_.personWatch().armed() && !recording_.install()) {
        stopHotkey_.disarm();
        return agent_.currentError(agent::kStartPlay.failedText);
    }
    // Nothing runs or records without the panel that says F8 stops it.
    if (auto shown = overlay_.showIndicator(); !shown) {
        agent_.markErr(shown);
        agent_.stopAll(agent::StopReason::Error);
        return shown;
    }
    return {};
}

void UiThread::tearDown(std::uint64_t run) {
    if (run == 0 || run != heldRun_) return;
    takeDown();
}

void UiThread::takeDown() {
    stopInput();
    if (overlay_.overlayOpen()) overlay_.destroyOverlay();
}

void UiThread::stopInput() {
    // Hooks first: while they are in, every keystroke and mouse move of the whole desktop waits
    // for this thread.
    recording_.remove();
    overlay_.hideIndicator();
    stopHotkey_.disarm();
}

void UiThread::takeOverlayKeys() {
    overlayKeys_.setOpen(true);
    // Without the filter (a desktop that cannot hold keys back, a hook the system refused) the
    // overlay still has its veil's own keys once it is in front, and F8's hotkey.
    (void)recording_.hookThread().installKeyFilter(overlayKeys_);
}

void UiThread::releaseOverlayKeys() {
    // Open no more before the filter goes: a key pressed meanwhile already passes.
    overlayKeys_.setOpen(false);
    recording_.hookThread().removeKeyFilter();
}

void UiThread::overlayKey(std::uintptr_t key) {
    // A key taken just before the overlay closed arrives after it: nothing left to close.
    if (!overlay_.overlayOpen()) return;
    if (key == platform::kVkF8) {
        // What F8's hotkey does, which never fires for a key the filter took.
        agent_.stopAll(agent::StopReason::StopHotkey);
        return;
    }
    (void)overlay_.keyPressed(key);
}

void UiThread::shutdown() {
    recording_.remove();
    startHotkey_.disarm();
    stopInput();
    // Closing the overlay ends its mode and saves the working macro, whatever the mode was.
    overlay_.destroyOverlay();
    publishHeld();
}

}  // namespace app
