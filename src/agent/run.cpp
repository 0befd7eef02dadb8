#include "agent/run.h"

namespace agent {

std::string_view modeName(Mode mode) {
    switch (mode) {
        case Mode::Idle: return "idle";
        case Mode::Recording: return "recording";
        case Mode::Playing: return "playing";
        case Mode::Overlay: return "overlay";
    }
    return "idle";
}

std::string_view stopReasonName(StopReason reason) {
    switch (reason) {
        case StopReason::End: return "end";
        case StopReason::Api: return "api";
        case StopReason::StopHotkey: return "stopHotkey";
        case StopReason::PersonInput: return "personInput";
        case StopReason::LastTabClosed: return "lastTabClosed";
        case StopReason::DesktopLocked: return "desktopLocked";
        case StopReason::Error: return "error";
    }
    return "end";
}

void Run::Claim::beginPlayback(std::function<void()> cancel, bool continuous) {
    run_.cancelPlay_ = std::move(cancel);
    run_.playbackActive_ = true;
    run_.playbackStopped_ = false;
    run_.continuous_ = continuous;
}

bool Run::free() const {
    std::lock_guard guard(lock_);
    return freeLocked();
}

Mode Run::mode() const {
    std::lock_guard guard(lock_);
    return mode_;
}

Mode Run::indicatedMode() const {
    std::lock_guard guard(lock_);
    return indicatedLocked();
}

Run::Status Run::status() const {
    std::lock_guard guard(lock_);
    return statusLocked();
}

bool Run::whileFree(const std::function<void()>& work) const {
    std::lock_guard guard(lock_);
    if (!freeLocked()) return false;
    work();
    return true;
}

void Run::inOneStep(const std::function<void(const Status&)>& read) const {
    std::lock_guard guard(lock_);
    read(statusLocked());
}

base::Result<std::uint64_t> Run::claim(Mode mode,
                                       const std::function<base::Status(Claim&)>& claim) {
    std::lock_guard guard(lock_);
    Claim view(*this);
    const bool wasPlaying = playbackActive_;
    if (auto refused = claim(view); !refused) return refused.error();
    const std::uint64_t id = ++lastStartId_;
    starting_ = StartInFlight{id, mode};
    if (playbackActive_ && !wasPlaying) playback_ = id;
    return id;
}

bool Run::inFlight(std::uint64_t id) const {
    std::lock_guard guard(lock_);
    return starting_ && starting_->id == id;
}

bool Run::enter(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (!starting_ || starting_->id != id) return false;
    mode_ = starting_->mode;
    current_ = id;
    starting_.reset();
    return true;
}

std::optional<Mode> Run::forget(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (!starting_ || starting_->id != id) return std::nullopt;
    const Mode mode = starting_->mode;
    starting_.reset();
    return mode;
}

Run::Stopped Run::stop(StopReason reason, std::int64_t atUnixMs,
                       const std::function<void()>& whileStopping) {
    std::lock_guard guard(lock_);
    // A stop while nothing runs (a second stop, a playback already winding down) changes
    // nothing of the last one.
    if (starting_ || mode_ != Mode::Idle) {
        lastStop_ = LastStop{reason, atUnixMs};
        if (playbackActive_) playbackStopped_ = true;
    }
    std::uint64_t run = 0;
    if (starting_) {
        run = starting_->id;
    } else if (mode_ != Mode::Idle) {
        run = current_;
    }
    const Stopped stopped{indicatedLocked(), run};
    whileStopping();
    // A start still in flight is forgotten: its late set-up on the UI thread is undone.
    starting_.reset();
    if (cancelPlay_) {
        cancelPlay_();
        cancelPlay_ = nullptr;
    }
    mode_ = Mode::Idle;
    continuous_ = false;
    // playbackActive_ stays: the playback task clears it once it has released its input.
    return stopped;
}

std::uint64_t Run::endPlayback(StopReason reason, std::int64_t atUnixMs) {
    std::function<void()> cancel;
    std::uint64_t ended = 0;
    {
        std::lock_guard guard(lock_);
        if (!playbackStopped_) lastStop_ = LastStop{reason, atUnixMs};
        playbackStopped_ = false;
        ended = playback_;
        playback_ = 0;
        if (mode_ == Mode::Playing) mode_ = Mode::Idle;
        continuous_ = false;
        // Dropped, not called; and let go after the lock, since it holds the run's timer.
        cancel = std::move(cancelPlay_);
        cancelPlay_ = nullptr;
        playbackActive_ = false;
    }
    return ended;
}

void Run::windDownPlayback() {
    std::lock_guard guard(lock_);
    playbackActive_ = false;
    playbackStopped_ = false;
    playback_ = 0;
}

void Run::endOverlay(std::int64_t atUnixMs) {
    std::lock_guard guard(lock_);
    if (mode_ == Mode::Overlay) {
        mode_ = Mode::Idle;
        lastStop_ = LastStop{StopReason::End, atUnixMs};
    }
}

std::optional<LastStop> Run::lastStop() const {
    std::lock_guard guard(lock_);
    return lastStop_;
}

bool Run::playing() const {
    std::lock_guard guard(lock_);
    return playbackActive_ || indicatedLocked() == Mode::Playing;
}

void Run::setError(std::string text) {
    std::lock_guard guard(lock_);
    lastError_ = std::move(text);
}

std::string Run::error() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

void Run::setAutoStart(bool enabled) {
    std::lock_guard guard(lock_);
    autoStart_ = enabled;
}

}  // namespace agent
