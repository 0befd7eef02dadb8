#include "install/new_file.h"

#include <array>

#include "base/hex.h"

namespace install {

namespace {

constexpr int kNameAttempts = 4;

base::Result<std::string> temporaryName(platform::System& system, const std::string& target) {
    std::array<std::uint8_t, 6> random{};
    if (auto filled = system.randomBytes(random); !filled) return filled.error();
    return target + ".partial-" + base::hexLower(random);
}

}  // namespace

base::Result<Placed> placeNewFile(platform::System& system, const std::string& target,
                                  platform::files::Permission permission,
                                  const std::function<base::Status(platform::files::File&)>& fill) {
    std::string temporary;
    platform::files::File file;
    for (int attempt = 0;; ++attempt) {
        auto name = temporaryName(system, target);
        if (!name) return name.error();
        auto created = platform::files::createNew(*name, permission);
        if (created) {
            temporary = std::move(*name);
            file = std::move(*created);
            break;
        }
        const bool taken = created.error().is(base::ErrorKind::Exists);
        if (!taken || attempt + 1 == kNameAttempts) return created.error();
    }

    base::Status written = fill(file);
    if (written) written = file.flush();
    if (written) {
        written = file.close();
    } else {
        (void)file.close();
    }
    if (!written) {
        (void)platform::files::removeFile(temporary);
        return written.error();
    }
    if (auto moved = platform::files::renameNew(temporary, target); !moved) {
        (void)platform::files::removeFile(temporary);
        // Someone put a file there meanwhile: theirs stays.
        if (moved.error().is(base::ErrorKind::Exists)) return Placed::AlreadyThere;
        return moved.error();
    }
    return Placed::Written;
}

}  // namespace install
