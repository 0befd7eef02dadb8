#pragma once

#include <windows.h>

#include <memory>

#include "platform/input.h"
#include "platform/win32/win32_input_records.h"

namespace platform::win32 {

// The Windows INPUT record that carries `record`, every field not named in it zero.
INPUT toWindowsInput(const InputRecord& record);

std::unique_ptr<Input> makeInput();

}  // namespace platform::win32
