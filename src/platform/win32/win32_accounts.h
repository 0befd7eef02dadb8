#pragma once

#include <memory>

#include "platform/accounts.h"

namespace platform::win32 {

std::unique_ptr<Accounts> makeAccounts();

}  // namespace platform::win32
