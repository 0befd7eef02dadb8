#include "installpaths/installpaths.h"
#include "platform/files.h"

namespace installpaths {

namespace {

// Copies everything and makes it durable; the caller closes and cleans up.
base::Status copyInto(platform::files::File& source, platform::files::File& target) {
    std::string buffer(1 << 16, '\0');
    for (;;) {
        auto n = source.read(buffer);
        if (!n) return n.error();
        if (*n == 0) break;
        if (auto written = target.write(std::string_view(buffer.data(), *n)); !written) {
            return written;
        }
    }
    return target.flush();
}

}  // namespace

base::Status copyNewAgent(const std::string& source, const std::string& target) {
    auto in = platform::files::openRead(source);
    if (!in) return in.error();
    auto out = platform::files::createNew(target, platform::files::Permission::Program);
    if (!out) return out.error();  // the source closes with `in`

    base::Status status = copyInto(*in, *out);
    if (status) {
        status = out->close();
    } else {
        (void)out->close();
    }
    if (!status) (void)platform::files::removeFile(target);
    return status;
}

}  // namespace installpaths
