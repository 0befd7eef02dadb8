#pragma once

// The working macro: the actions the editor shows, that a playback copies and that a recording
// or the overlay's markers fill. It owns its lock and knows nothing of the run: whoever must
// change the macro and the run together (a start claims the agent and empties the macro in one
// step) takes the run's lock first and calls in here while holding it. Nothing in here takes
// another lock, so that order cannot be turned round.
//
// Every change advances the macro's revision (a push, a load, a recording's every action, the
// overlay's edits), so that an editor can say which macro it edited from and a push made from
// an older one is refused instead of silently replacing the newer.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "input/recorder.h"
#include "storage/screen_file.h"
#include "timeline/timeline.h"

namespace agent {

class WorkingMacro {
public:
    WorkingMacro() = default;
    WorkingMacro(const WorkingMacro&) = delete;
    WorkingMacro& operator=(const WorkingMacro&) = delete;

    // The actions together with the revision they are at.
    struct Versioned {
        timeline::Timeline events;
        std::uint64_t revision = 0;
    };

    timeline::Timeline copy() const;
    Versioned copyVersioned() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    std::uint64_t revision() const;
    // Replaces the actions; the new revision.
    std::uint64_t replace(timeline::Timeline events);
    // Replaces the actions only when the macro is still at revision `from`; the revision it is
    // at afterwards either way, and whether it was replaced.
    std::pair<bool, std::uint64_t> replaceAt(std::uint64_t from, timeline::Timeline events);
    // Changes the macro in place (the overlay's markers move and delete its clicks).
    void edit(const std::function<void(timeline::Timeline&)>& change);

    // A new recording: the macro emptied, room made for the whole recording at once (an append
    // never moves it, however long it grows), and the recorder's clock started at `now`. From
    // here until closeRecording, appendRecorded adds to it.
    void beginRecording(input::RecordClock::time_point now);
    // One action the hooks saw, timed by its own stamp. Outside a recording nothing is added:
    // the hooks keep firing between a stop and their removal.
    void appendRecorded(const timeline::Event& action, input::RecordClock::time_point at);
    // The end of a recording, however it ends: the release of everything still held is
    // appended, and appendRecorded adds nothing more. Nothing when no recording is open.
    void closeRecording();

    // Which recording is open (each has its own number); nothing when none is.
    std::optional<std::uint64_t> openRecording() const;
    // The release of every key and button the open recording holds down, in the order they
    // went down; nothing when no recording is open.
    std::vector<timeline::Event> heldByRecording() const;
    // Appends, while the recording goes on, the release of every key and button it holds that
    // `comesUp` is true for (input::releaseHeld). Nothing when no recording is open.
    void releaseRecorded(const std::function<bool(const timeline::Event& release)>& comesUp);
    // Adds `more` to the open recording's warnings; nothing when none is open.
    void countWarnings(const input::RecordingWarnings& more);
    // The warnings of the open recording, or of the last one until the next begins.
    input::RecordingWarnings recordingWarnings() const;

    // A copy that never holds the lock long enough to keep the recording waiting: while a
    // recording is open it is taken in short slices, each under its own brief hold, and
    // starts over when a new recording begins meanwhile.
    // `revision`, when given, receives the revision of the copy.
    timeline::Timeline copyInSlices(std::uint64_t* revision = nullptr) const;

    // The screen the macro was made on, when known: set when a recording ends or the overlay
    // closes, carried with a saved macro, forgotten when a recording begins or the macro is
    // emptied. Other edits of the actions keep it; the editor changes it itself when it fits
    // the actions to a screen.
    std::optional<storage::MadeOnScreen> madeOn() const;
    void setMadeOn(std::optional<storage::MadeOnScreen> madeOn);

    // Writes the macro to `file` and the screen it was made on to the side file beside it
    // (storage::screenFileFor). Two saves never interleave their renames: the save lock is held
    // across the writes, with the macro's own lock taken inside it only for the copy.
    [[nodiscard]] base::Status save(const std::string& file) const;
    // Writes only the side file of `file`: the actions did not change.
    [[nodiscard]] base::Status saveMadeOn(const std::string& file) const;

private:
    // Called with lock_ held.
    void forgetScreenWhenEmpty();

    mutable std::mutex lock_;
    timeline::Timeline events_;
    bool recording_ = false;
    // Starts at 1, so that 0 never names a macro.
    std::uint64_t revision_ = 1;
    input::RecordingClock clock_;
    // Which recording this is, for copyInSlices.
    std::uint64_t serial_ = 0;
    std::optional<storage::MadeOnScreen> madeOn_;
    mutable std::mutex saving_;
};

}  // namespace agent
