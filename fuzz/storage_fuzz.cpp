// workspace.json as the agent reads it at start. Two readers stand behind storage::decode: a
// quick one for the plain form the agent writes, and the general one for everything else; on
// every input the quick one accepts, both must read the same workspace. A workspace that loads
// must save as bytes that load back to it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "storage/fast_reader.h"
#include "storage/storage.h"
#include "timeline/timeline.h"

using fuzzsupport::check;

namespace {

struct Workspace {
    std::int64_t version = 0;
    timeline::Timeline events;
};

const json::Field<Workspace> kFields[] = {
    {"version",
     [](const json::Value& v, Workspace& w) { return json::readInt(v, w.version, "version"); }},
    {"events",
     [](const json::Value& v, Workspace& w) { return timeline::readTimeline(v, w.events); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzzsupport::expand(data, size);

    if (auto plain = storage::readPlainDocument(bytes, storage::VersionKey | storage::EventsKey)) {
        auto value = json::parseWhole(bytes);
        check(value.ok(), "the general reader parses what the quick reader took",
              value.ok() ? "" : value.error().text());
        Workspace general;
        const auto read = json::readObject<Workspace>(*value, general, kFields, "Workspace");
        check(read.ok(), "the general reader reads what the quick reader took",
              read.ok() ? "" : read.error().text());
        check(general.version == plain->version.value_or(0), "both readers see one version");
        check(general.events == plain->events.value_or(timeline::Timeline{}),
              "both readers see the same events");
    }

    auto events = storage::decode(bytes);
    if (!events) return 0;
    check(timeline::validate(*events).ok(), "a decoded workspace is valid");
    auto encoded = storage::encode(*events);
    check(encoded.ok(), "a decoded workspace encodes");
    auto again = storage::decode(*encoded);
    check(again.ok() && *again == *events, "an encoded workspace decodes to itself", *encoded);
    auto twice = storage::encode(*again);
    check(twice.ok() && *twice == *encoded, "encoding is stable", *encoded);
    return 0;
}
