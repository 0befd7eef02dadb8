#pragma once

#include <memory>

#include "platform/screen.h"

namespace platform::win32 {

std::unique_ptr<Screen> makeScreen();

}  // namespace platform::win32
