#pragma once

#include <memory>

#include "platform/windows.h"

namespace platform::win32 {

std::unique_ptr<Windows> makeWindows();

}  // namespace platform::win32
