#include "agent/working_macro.h"

#include <algorithm>

#include "storage/storage.h"

namespace agent {

namespace {

// Actions copied per hold of the lock while recording: a few microseconds each.
constexpr std::size_t kCopySlice = 256;

}  // namespace

timeline::Timeline WorkingMacro::copy() const {
    std::lock_guard guard(lock_);
    return events_;
}

WorkingMacro::Versioned WorkingMacro::copyVersioned() const {
    std::lock_guard guard(lock_);
    return Versioned{events_, revision_};
}

std::uint64_t WorkingMacro::revision() const {
    std::lock_guard guard(lock_);
    return revision_;
}

std::size_t WorkingMacro::size() const {
    std::lock_guard guard(lock_);
    return events_.size();
}

std::uint64_t WorkingMacro::replace(timeline::Timeline events) {
    std::lock_guard guard(lock_);
    events_ = std::move(events);
    forgetScreenWhenEmpty();
    return ++revision_;
}

std::pair<bool, std::uint64_t> WorkingMacro::replaceAt(std::uint64_t from,
                                                       timeline::Timeline events) {
    std::lock_guard guard(lock_);
    if (from != revision_) return {false, revision_};
    events_ = std::move(events);
    forgetScreenWhenEmpty();
    return {true, ++revision_};
}

void WorkingMacro::edit(const std::function<void(timeline::Timeline&)>& change) {
    std::lock_guard guard(lock_);
    change(events_);
    ++revision_;
}

void WorkingMacro::beginRecording(input::RecordClock::time_point now) {
    std::lock_guard guard(lock_);
    events_.clear();
    events_.reserve(timeline::kMaxActions);
    input::startRecordingClock(clock_, now);
    recording_ = true;
    madeOn_.reset();
    ++serial_;
    ++revision_;
}

void WorkingMacro::appendRecorded(const timeline::Event& action,
                                  input::RecordClock::time_point at) {
    std::lock_guard guard(lock_);
    if (recording_ && input::addEvent(events_, clock_, action, at)) ++revision_;
}

void WorkingMacro::closeRecording() {
    std::lock_guard guard(lock_);
    if (!recording_) return;
    input::closeRecording(events_, clock_);
    recording_ = false;
    ++revision_;
}

std::optional<std::uint64_t> WorkingMacro::openRecording() const {
    std::lock_guard guard(lock_);
    if (!recording_) return std::nullopt;
    return serial_;
}

std::vector<timeline::Event> WorkingMacro::heldByRecording() const {
    std::lock_guard guard(lock_);
    if (!recording_) return {};
    return clock_.pendingReleases;
}

void WorkingMacro::releaseRecorded(
    const std::function<bool(const timeline::Event& release)>& comesUp) {
    std::lock_guard guard(lock_);
    if (!recording_) return;
    const auto before = events_.size();
    input::releaseHeld(events_, clock_, comesUp);
    if (events_.size() != before) ++revision_;
}

void WorkingMacro::countWarnings(const input::RecordingWarnings& more) {
    std::lock_guard guard(lock_);
    if (!recording_) return;
    auto& w = clock_.warnings;
    w.elevatedTarget += more.elevatedTarget;
    w.inputDropped += more.inputDropped;
    w.notRecordable += more.notRecordable;
    w.hooksReinstalled += more.hooksReinstalled;
}

input::RecordingWarnings WorkingMacro::recordingWarnings() const {
    std::lock_guard guard(lock_);
    return clock_.warnings;
}

timeline::Timeline WorkingMacro::copyInSlices(std::uint64_t* revision) const {
    timeline::Timeline copy;
    std::uint64_t serial = 0;
    std::size_t known = 0;
    for (;;) {
        // Room is made outside the lock, for what is there and a little more.
        copy.reserve(known + kCopySlice);
        std::lock_guard guard(lock_);
        if (!recording_) {
            // Nothing appends now: one copy.
            copy = events_;
            if (revision != nullptr) *revision = revision_;
            return copy;
        }
        if (serial != serial_) {
            serial = serial_;
            copy.clear();
        }
        known = events_.size();
        const std::size_t end = std::min(known, copy.size() + kCopySlice);
        if (copy.capacity() < end) continue;
        copy.insert(copy.end(), events_.begin() + static_cast<std::ptrdiff_t>(copy.size()),
                    events_.begin() + static_cast<std::ptrdiff_t>(end));
        if (end == known) {
            if (revision != nullptr) *revision = revision_;
            return copy;
        }
    }
}

void WorkingMacro::forgetScreenWhenEmpty() {
    // An emptied macro (cleared, or reset) was made on no screen: what is built in it next
    // must not inherit the screen of the recording before.
    if (events_.empty()) madeOn_.reset();
}

std::optional<storage::MadeOnScreen> WorkingMacro::madeOn() const {
    std::lock_guard guard(lock_);
    return madeOn_;
}

void WorkingMacro::setMadeOn(std::optional<storage::MadeOnScreen> madeOn) {
    std::lock_guard guard(lock_);
    madeOn_ = std::move(madeOn);
}

base::Status WorkingMacro::save(const std::string& file) const {
    std::lock_guard saving(saving_);
    timeline::Timeline events;
    std::optional<storage::MadeOnScreen> madeOn;
    {
        std::lock_guard guard(lock_);
        events = events_;
        madeOn = madeOn_;
    }
    if (auto saved = storage::save(file, events); !saved) return saved;
    return storage::saveScreenFile(storage::screenFileFor(file), madeOn);
}

base::Status WorkingMacro::saveMadeOn(const std::string& file) const {
    std::lock_guard saving(saving_);
    return storage::saveScreenFile(storage::screenFileFor(file), madeOn());
}

}  // namespace agent
