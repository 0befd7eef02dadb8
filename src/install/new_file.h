#pragma once

// Puts a new file in place only once it is whole: written under a temporary name beside its
// target, made durable, and moved to the target name only where no file is. A failure on the
// way leaves nothing behind, and an existing file is never replaced, so a half-written copy can
// never come to stand for the real one.

#include <functional>
#include <string>

#include "base/result.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace install {

enum class Placed { Written, AlreadyThere };

// `fill` writes the content into the open temporary file.
[[nodiscard]] base::Result<Placed> placeNewFile(
    platform::System& system, const std::string& target, platform::files::Permission permission,
    const std::function<base::Status(platform::files::File&)>& fill);

}  // namespace install
