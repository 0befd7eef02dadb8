#pragma once

#include <memory>

#include "platform/dialogs.h"

namespace platform::win32 {

std::unique_ptr<Dialogs> makeDialogs();

}  // namespace platform::win32
