// A named macro's file as the profile store reads it (load, read and list all go through the
// same reading): the quick reader and the general reader must agree on every document the quick
// one takes, a document that reads as valid must hold a valid name, events and settings, and
// names must trim the same way twice.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "profiles/profiles.h"
#include "storage/fast_reader.h"
#include "timeline/timeline.h"

using fuzzsupport::check;

namespace {

struct Document {
    std::string name;
    std::int64_t version = 0;
    timeline::Timeline events;
    std::optional<profiles::Settings> settings;
};

const json::Field<Document> kFields[] = {
    {"name", [](const json::Value& v, Document& d) { return json::readString(v, d.name, "name"); }},
    {"version",
     [](const json::Value& v, Document& d) { return json::readInt(v, d.version, "version"); }},
    {"events",
     [](const json::Value& v, Document& d) { return timeline::readTimeline(v, d.events); }},
    {"settings",
     [](const json::Value& v, Document& d) { return profiles::readSettings(v, d.settings); }},
};

// One file per process, rewritten for every input: the store reads files, not bytes.
const std::string& scratchFile() {
    static const std::string kPath = [] {
        char folder[] = "/tmp/qv-profiles-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) fuzzsupport::fail("no scratch folder");
        return std::string(folder) + "/profile.json";
    }();
    return kPath;
}

void writeScratch(const std::string& bytes) {
    std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) fuzzsupport::fail("cannot write the scratch file");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) fuzzsupport::fail("cannot write the scratch file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzzsupport::expand(data, size);
    const unsigned allKeys =
        storage::NameKey | storage::VersionKey | storage::EventsKey | storage::SettingsKey;

    std::optional<Document> general;
    if (auto value = json::parseWhole(bytes)) {
        Document document;
        if (json::readObject<Document>(*value, document, kFields, "Document")) {
            general = std::move(document);
        }
    }
    if (auto plain = storage::readPlainDocument(bytes, allKeys)) {
        check(general.has_value(), "the general reader reads what the quick reader took");
        check(general->name == plain->name.value_or(""), "both readers see one name");
        check(general->version == plain->version.value_or(0), "both readers see one version");
        check(general->events == plain->events.value_or(timeline::Timeline{}),
              "both readers see the same events");
        check(general->settings == plain->settings, "both readers see the same settings");
    }

    // The name the file claims, as a load of that name would ask for it; the store's callers
    // only ever ask for a name that passed validateName.
    std::string name = "fuzz";
    if (general) {
        if (auto trimmed = profiles::validateName(general->name)) {
            auto again = profiles::validateName(*trimmed);
            check(again.ok() && *again == *trimmed, "a trimmed name trims to itself", *trimmed);
            name = *trimmed;
        }
    }
    writeScratch(bytes);
    auto profile = profiles::readValidProfile(scratchFile(), name);
    if (!profile) return 0;
    check(general.has_value() && general->version == 3 && general->name == name,
          "a valid profile is a version 3 document of its own name", name);
    check(timeline::validate(profile->events).ok(), "a valid profile holds valid events");
    check(profiles::validateSettings(profile->settings).ok(),
          "a valid profile holds valid settings");
    return 0;
}
