#pragma once

// The simulated desktop's screen: black until a test paints rectangles of colour on it; the
// latest paint shows where several overlap. Reads can be made to fail as the system's would.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_events.h"
#include "platform/screen.h"

namespace platform::sim {

class SimScreen final : public Screen {
public:
    base::Result<Color> pixel(std::int32_t x, std::int32_t y) override;

    // ---- set-up by tests
    // Shows `color` on every point of `area` from now on.
    void paint(ScreenRect area, Color color);
    // From now on every read fails with `message`; nothing reads again.
    void refuseReads(std::optional<std::string> message);

    // ---- what the screen saw: how many points were read.
    std::uint64_t reads() const;

private:
    struct Paint {
        ScreenRect area;
        Color color;
    };
    mutable std::mutex lock_;
    std::vector<Paint> paints_;
    std::optional<std::string> refusal_;
    std::uint64_t reads_ = 0;
};

}  // namespace platform::sim
