#pragma once

#include <memory>

#include "platform/hotkeys.h"

namespace platform::win32 {

std::unique_ptr<Hotkeys> makeHotkeys();

}  // namespace platform::win32
