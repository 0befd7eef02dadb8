#pragma once

#include <memory>

#include "platform/hooks.h"

namespace platform::win32 {

std::unique_ptr<Hooks> makeHooks();

}  // namespace platform::win32
