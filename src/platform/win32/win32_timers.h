#pragma once

#include <memory>

#include "platform/timers.h"

namespace platform::win32 {

std::unique_ptr<Timers> makeTimers();

}  // namespace platform::win32
