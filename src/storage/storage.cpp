#include "storage/storage.h"

#include "base/json.h"
#include "installpaths/paths.h"
#include "platform/files.h"
#include "storage/fast_reader.h"
#include "storage/temp_file.h"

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
        auto value = json::parseFirst(bytes);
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

    const std::string folder = installpaths::folderOf(path);
    if (auto made = platform::files::createFolders(folder); !made) return made;

    auto temp = createTemp(folder, "macro-", ".tmp");
    if (!temp) return temp.error();
    const TempCleanup cleanup(temp->path());
    // Durable before the old file is moved aside, so that a crash never leaves a newer name
    // pointing at bytes that never reached the disk.
    if (auto filled = fillTemp(*temp, *bytes, /*flushToDisk=*/true); !filled) return filled;

    const std::string backup = path + ".bak";
    // The old ".bak" is dropped only when there is a current file to take its place: after an
    // interrupted save the ".bak" may be the only copy of the macro left.
    if (present(path)) {
        (void)platform::files::removeFile(backup);
        if (auto moved = platform::files::renameFile(path, backup); !moved) return moved;
    }
    if (auto placed = platform::files::renameFile(temp->path(), path); !placed) {
        if (present(backup)) (void)platform::files::renameFile(backup, path);
        return placed;
    }
    return {};
}

base::Result<timeline::Timeline> Load(const std::string& path) {
    auto main = platform::files::readIfPresent(path);
    if (!main) return main.error();
    const std::string backupPath = path + ".bak";
    if (!main->has_value()) {
        auto backup = platform::files::readIfPresent(backupPath);
        if (!backup) return backup.error();
        if (!backup->has_value()) return timeline::Timeline{};
        return Decode(**backup);
    }

    auto decoded = Decode(**main);
    if (decoded) return decoded;
    // The broken main file stays as it is; the next save moves it to ".bak".
    if (auto backup = platform::files::readIfPresent(backupPath); backup && backup->has_value()) {
        if (auto fromBackup = Decode(**backup); fromBackup) return fromBackup;
    }
    return base::wrap(kDamaged, decoded.error());
}

}  // namespace storage
