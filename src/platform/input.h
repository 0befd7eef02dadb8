#pragma once

// Synthesized input and the virtual screen, in the product's own vocabulary
// (platform/input_events.h).

#include <vector>

#include "base/result.h"
#include "platform/input_events.h"

namespace platform {

class Input {
public:
    virtual ~Input() = default;

    // Sends one action. A key, text unit, button or wheel action goes into the system's input
    // stream, and fails, with the system's message, when it was not inserted. A move places the
    // cursor, and fails with the system's message when the system refuses; a point off the
    // screen is clamped by the system and is not a failure.
    [[nodiscard]] virtual base::Status send(const Action& action) = 0;
    // The virtual screen: all monitors together.
    virtual ScreenRect virtualScreen() = 0;
    // Each monitor's rectangle in the same coordinates, the primary first where the system
    // says which it is. A desktop that cannot tell its monitors apart answers the whole
    // virtual screen as one.
    virtual std::vector<ScreenRect> monitors() { return {virtualScreen()}; }
    // A run is being stopped: a send waiting inside (a character waiting for the system to take
    // it) returns now, without sending. Any thread; later sends wait as before.
    virtual void interruptWaits() {}
};

}  // namespace platform
