#include "storage/storage.h"

#include "base/json.h"
#include "storage/backup_file.h"
#include "storage/fast_reader.h"

namespace storage {

namespace {

constexpr std::string_view kUnsupportedFormat = "지원하지 않는 저장 형식: ";
constexpr std::string_view kDamaged = "매크로 저장 파일 손상";

struct Workspace {
    std::int64_t version = 0;
    timeline::Timeline events;
};

const json::Field<Workspace> kWorkspaceFields[] = {
    {"version",
     [](const json::Value& v, Workspace& w) { return json::readInt(v, w.version, "version"); }},
    {"events",
     [](const json::Value& v, Workspace& w) { return timeline::readTimeline(v, w.events); }},
};

}  // namespace

base::Result<std::string> encode(const timeline::Timeline& events) {
    if (auto valid = timeline::validate(events); !valid) return valid.error();
    json::Writer w(json::Style::Indented);
    w.beginObject();
    w.key("version").integer(kFormatVersion);
    w.key("events");
    timeline::writeTimeline(w, events);
    w.endObject();
    return w.take();
}

base::Result<timeline::Timeline> decode(std::string_view bytes) {
    Workspace workspace;
    if (auto plain = readPlainDocument(bytes, VersionKey | EventsKey)) {
        workspace.version = plain->version.value_or(0);
        if (plain->events) workspace.events = std::move(*plain->events);
    } else {
        auto value = json::parseWhole(bytes);
        if (!value) return value.error();
        if (auto read =
                json::readObject<Workspace>(*value, workspace, kWorkspaceFields, "Workspace");
            !read) {
            return read.error();
        }
    }
    if (workspace.version != kFormatVersion) {
        return base::Error(std::string(kUnsupportedFormat) + std::to_string(workspace.version));
    }
    if (auto valid = timeline::validate(workspace.events); !valid) return valid.error();
    return std::move(workspace.events);
}

base::Status save(const std::string& path, const timeline::Timeline& events) {
    auto bytes = encode(events);
    if (!bytes) return bytes.error();
    return saveWithBackup(path, *bytes, {"macro-", ".tmp"});
}

base::Result<timeline::Timeline> load(const std::string& path) {
    return loadWithBackup<timeline::Timeline>(path, decode, kDamaged,
                                              [] { return timeline::Timeline{}; });
}

}  // namespace storage
