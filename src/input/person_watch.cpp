#include "input/person_watch.h"

#include <algorithm>
#include <cstdlib>

namespace input {

namespace {

// Enough for a macro that moves every millisecond through a whole echo time.
constexpr std::size_t kMaxPlacements = 1024;

}  // namespace

void PersonInputWatch::arm(bool armed) {
    std::lock_guard guard(lock_);
    armed_ = armed;
    fired_ = false;
    placements_.clear();
}

bool PersonInputWatch::armed() const {
    std::lock_guard guard(lock_);
    return armed_ && !fired_;
}

void PersonInputWatch::useScreen(platform::ScreenRect screen) {
    std::lock_guard guard(lock_);
    screen_ = screen;
}

void PersonInputWatch::placed(std::int32_t x, std::int32_t y, Clock::time_point now) {
    std::lock_guard guard(lock_);
    if (!armed_) return;
    // The system keeps the cursor on the screen, and the echo comes from where it really went.
    if (screen_.width > 0 && screen_.height > 0) {
        x = std::clamp(x, screen_.left, screen_.left + screen_.width - 1);
        y = std::clamp(y, screen_.top, screen_.top + screen_.height - 1);
    }
    placements_.push_back(Placement{x, y, now});
    while (placements_.size() > kMaxPlacements) placements_.pop_front();
}

bool PersonInputWatch::nearPlacement(std::int32_t x, std::int32_t y, Clock::time_point now) const {
    for (auto it = placements_.rbegin(); it != placements_.rend(); ++it) {
        if (it != placements_.rbegin() && now - it->at > kPlacementEcho) break;
        if (std::abs(x - it->x) <= kPersonMoveSlack && std::abs(y - it->y) <= kPersonMoveSlack) {
            return true;
        }
    }
    return false;
}

bool PersonInputWatch::personal(const platform::Seen& seen, Clock::time_point now) {
    std::lock_guard guard(lock_);
    if (!armed_ || fired_) return false;
    const platform::Action& action = seen.action;
    bool person = false;
    if (action.kind == platform::InputKind::Key) {
        person = !action.release && !seen.ours && action.key != kStopKeyCode;
    } else if (action.kind == platform::InputKind::Move) {
        if (placements_.empty()) {
            // Where the pointer rests when the run begins: the person's moves count from here.
            placements_.push_back(Placement{action.x, action.y, now});
            return false;
        }
        person = !nearPlacement(action.x, action.y, now);
    }
    if (person) fired_ = true;
    return person;
}

}  // namespace input
