#include "storage/storage.h"

#include "base/json.h"
#include "storage/backup_file.h"
#include "storage/fast_reader.h"

namespace storage {

namespace {

constexpr std::string_view kUnsupportedFormat = "지원하지 않는 저장 형식: ";
constexpr std::string_view kDamaged = "매크로 저장 파일 손상";

struct Workspace {
    std::int64_t Version = 0;
    timeline::Timeline Events;
};

const json::Field<Workspace> kWorkspaceFields[] = {
    {"version",
     [](const json::Value& v, Workspace& w) { return json::readInt(v, w.Version, "version"); }},
    {"events",
     [](const json::Value& v, Workspace& w) { return timeline::readTimeline(v, w.Events); }},
};

}  // namespace

base::Result<std::string> Encode(const timeline::Timeline& events) {
    if (auto valid = timeline::Validate(events); !valid) return valid.error();
    json::Writer w(json::Style::Indented);
    w.beginObject();
    w.key("version").integer(kFormatVersion);
    w.key("events");
    timeline::writeTimeline(w, events);
    w.endObject();
    return w.take();
}

base::Result<timeline::Timeline> Decode(std::string_view bytes) {
    Workspace workspace;
    if (auto plain = readPlainDocument(bytes, kVersionKey | kEventsKey)) {
        workspace.Version = plain->version.value_or(0);
        if (plain->events) workspace.Events = std::move(*plain->events);
    } else {
        auto value = json::parseWhole(bytes);
        if (!value) return value.error();
        if (auto read =
                json::readObject<Workspace>(*value, workspace, kWorkspaceFields, "Workspace");
            !read) {
            return read.error();
        }
    }
    if (workspace.Version != kFormatVersion) {
        return base::Error(std::string(kUnsupportedFormat) + std::to_string(workspace.Version));
    }
    if (auto valid = timeline::Validate(workspace.Events); !valid) return valid.error();
    return std::move(workspace.Events);
}

base::Status Save(const std::string& path, const timeline::Timeline& events) {
    auto bytes = Encode(events);
    if (!bytes) return bytes.error();
    return SaveWithBackup(path, *bytes, {"macro-", ".tmp"});
}

base::Result<timeline::Timeline> Load(const std::string& path) {
    return LoadWithBackup<timeline::Timeline>(path, Decode, kDamaged,
                                              [] { return timeline::Timeline{}; });
}

}  // namespace storage
