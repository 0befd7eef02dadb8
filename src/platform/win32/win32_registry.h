#pragma once

#include <memory>

#include "platform/registry.h"

namespace platform::win32 {

// HKEY_CURRENT_USER through advapi32.
std::unique_ptr<Registry> makeRegistry();

}  // namespace platform::win32
