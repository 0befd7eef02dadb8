#pragma once

// The tests' one door into the agent: to put it into a state that would otherwise take a real
// desktop and a real run to reach (a mode without its hooks, a playback winding down), and to
// read what no reply shows. Production code has no such door: it calls the agent's operations.

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "agent/agent.h"

namespace agent {

class AgentProbe {
public:
    explicit AgentProbe(Agent& agent) : agent_(agent) {}

    // The mode, as though a start of it had been set up (no hooks, windows or F8 come with it).
    void setMode(Mode mode) {
        std::lock_guard guard(run().lock_);
        run().mode_ = mode;
    }
    void setPlaybackActive(bool active) {
        std::lock_guard guard(run().lock_);
        run().playbackActive_ = active;
    }
    bool playbackActive() {
        std::lock_guard guard(run().lock_);
        return run().playbackActive_;
    }
    void setContinuous(bool continuous) {
        std::lock_guard guard(run().lock_);
        run().continuous_ = continuous;
    }
    bool continuous() {
        std::lock_guard guard(run().lock_);
        return run().continuous_;
    }
    void setCancelPlay(std::function<void()> cancel) {
        std::lock_guard guard(run().lock_);
        run().cancelPlay_ = std::move(cancel);
    }
    bool cancelPlaySet() {
        std::lock_guard guard(run().lock_);
        return static_cast<bool>(run().cancelPlay_);
    }
    // The identity of the run in force (0 before the first).
    std::uint64_t currentRun() {
        std::lock_guard guard(run().lock_);
        return run().current_;
    }
    bool startInFlight() {
        std::lock_guard guard(run().lock_);
        return run().starting_.has_value();
    }

    void setLastError(std::string text) { run().setError(std::move(text)); }
    std::string lastError() { return run().error(); }

    // The working macro as it stands, without draining the hooks' queue.
    timeline::Timeline events() { return agent_.macro_.copy(); }
    void setEvents(timeline::Timeline events) { agent_.macro_.replace(std::move(events)); }
    // A recording begun as a start's claim begins one, without the UI thread's hooks and F8.
    void beginRecording(input::RecordClock::time_point now) {
        std::lock_guard guard(run().lock_);
        run().mode_ = Mode::Recording;
        agent_.macro_.beginRecording(now);
    }
    // One action the hooks saw, appended as the drain of their queue appends it.
    void appendRecorded(const timeline::Event& action, input::RecordClock::time_point at) {
        agent_.macro_.appendRecorded(action, at);
    }

    // Keeps every drain of the hooks' queue waiting while it is held, as a drain that falls
    // behind would: the queue fills.
    std::unique_lock<std::mutex> holdDrain() { return std::unique_lock(agent_.hookDrain_); }

    void setStartShortcut(const shortcuts::Config& config) {
        agent_.preferences_.setStartShortcut(config);
    }
    bool autoStart() { return agent_.statusSnapshot().autoStart; }
    // Held by a change of the F7 settings across the write of its file.
    std::mutex& shortcutChange() { return agent_.preferences_.shortcutChange(); }

private:
    Run& run() { return agent_.run_; }

    Agent& agent_;
};

}  // namespace agent
