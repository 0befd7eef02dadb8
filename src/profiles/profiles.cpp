#include "profiles/profiles.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <set>

#include "base/utf.h"
#include "installpaths/paths.h"
#include "platform/files.h"
#include "base/hex.h"
#include "storage/backup_file.h"
#include "storage/fast_reader.h"
#include "storage/storage.h"

namespace profiles {

namespace {

constexpr std::string_view kBadNameLength = "매크로 이름은 1~48자로 입력하세요";
constexpr std::string_view kNameControlChar = "매크로 이름에 제어 문자를 사용할 수 없습니다";
constexpr std::string_view kUnsupportedSetting = "지원하지 않는 매크로 실행 설정: ";
constexpr std::string_view kFormatMismatch = "매크로 저장 형식이 일치하지 않습니다";
constexpr std::string_view kCannotRestore = "저장된 작업을 복구할 수 없습니다";
constexpr std::string_view kDeleteFailed = "매크로 삭제 실패";
constexpr std::string_view kDeleteBackupFailed = "이전 작업 백업 삭제 실패";

using storage::kBackupSuffix;
using storage::kFormatVersion;
constexpr std::string_view kExtension = ".json";
constexpr std::size_t kFileNameLength = 64 + kExtension.size();

struct SettingRange {
    std::string_view key;
    double minimum;
    double maximum;
};

constexpr SettingRange kSettingRanges[] = {
    {"clickInterval", 0.1, 600}, {"clickRepeat", 1, 10000}, {"clickCountdown", 0, 15},
    {"recordRepeat", 1, 10000},  {"recordSpeed", 0.1, 10},  {"clickContinuous", 0, 1},
    {"recordContinuous", 0, 1},  {"profileMode", 0, 1},
};

bool isWhiteSpace(char32_t cp) {
    switch (cp) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool isLatin1Control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

struct Document {
    std::string name;
    std::int64_t version = 0;
    timeline::Timeline events;
    std::optional<profiles::Settings> settings;
};

const json::Field<Document> kDocumentFields[] = {
    {"name", [](const json::Value& v, Document& d) { return json::readString(v, d.name, "name"); }},
    {"version",
     [](const json::Value& v, Document& d) { return json::readInt(v, d.version, "version"); }},
    {"events",
     [](const json::Value& v, Document& d) { return timeline::readTimeline(v, d.events); }},
    {"settings", [](const json::Value& v, Document& d) { return readSettings(v, d.settings); }},
};

base::Result<Document> decodeDocument(std::string_view bytes) {
    if (auto plain =
            storage::readPlainDocument(bytes, storage::NameKey | storage::VersionKey |
                                                  storage::EventsKey | storage::SettingsKey)) {
        Document document;
        document.name = std::move(plain->name).value_or(std::string());
        document.version = plain->version.value_or(0);
        if (plain->events) document.events = std::move(*plain->events);
        document.settings = std::move(plain->settings);
        return document;
    }
    auto value = json::parseWhole(bytes);
    if (!value) return value.error();
    Document document;
    if (auto read = json::readObject<Document>(*value, document, kDocumentFields, "Document");
        !read) {
        return read.error();
    }
    return document;
}

std::string encodeDocument(std::string_view name, const timeline::Timeline& events,
                           const std::optional<Settings>& settings) {
    json::Writer w(json::Style::Indented);
    w.beginObject();
    w.key("name").string(name);
    w.key("version").integer(kFormatVersion);
    w.key("events");
    timeline::writeTimeline(w, events);
    if (settings && !settings->empty()) {
        w.key("settings");
        writeSettings(w, *settings);
    }
    w.endObject();
    return w.take();
}

// Saves and deletes in one folder take turns within the process. Each file reaches its name
// only by a rename, so readers need no lock; but two writers of one name could otherwise move
// each other's ".bak" around (one renaming the file away just as the other looks for it, or a
// failed rename restoring an older ".bak" over a newer save).
std::mutex& folderLock(const std::string& folder) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard hold(guard);
    auto& lock = locks[installpaths::clean(folder)];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

}  // namespace

base::Result<std::string> validateName(std::string_view name) {
    struct CodePoint {
        std::size_t start;
        std::size_t end;
        char32_t value;
    };
    std::vector<CodePoint> points;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        const char32_t cp = base::decodeUtf8(name, pos);
        // A name that is not UTF-8 could not be written back unchanged, and its file would
        // never be found again.
        if (cp == base::kInvalidCodePoint) return base::Error(std::string(kBadNameLength));
        points.push_back({start, pos, cp});
    }
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && isWhiteSpace(points[first].value)) ++first;
    while (last > first && isWhiteSpace(points[last - 1].value)) --last;
    const std::size_t count = last - first;
    if (count == 0 || count > kMaxNameCodePoints) return base::Error(std::string(kBadNameLength));
    for (std::size_t i = first; i < last; ++i) {
        if (isLatin1Control(points[i].value)) return base::Error(std::string(kNameControlChar));
    }
    return std::string(
        name.substr(points[first].start, points[last - 1].end - points[first].start));
}

base::Result<std::string> filename(platform::System& system, std::string_view folder,
                                   std::string_view trimmedName) {
    auto digest = system.sha256(trimmedName);
    if (!digest) return digest.error();
    return installpaths::join(folder, base::hexLower(*digest) + std::string(kExtension));
}

base::Status validateSettings(const std::optional<Settings>& settings) {
    if (!settings) return {};
    for (const auto& [key, value] : *settings) {
        bool accepted = false;
        for (const auto& range : kSettingRanges) {
            if (range.key == key) {
                accepted = std::isfinite(value) && value >= range.minimum && value <= range.maximum;
                break;
            }
        }
        if (!accepted) return base::Error(std::string(kUnsupportedSetting) + key);
    }
    return {};
}

base::Status readSettings(const json::Value& value, std::optional<Settings>& out) {
    if (value.is_null()) return {};
    if (!value.is_object()) {
        return base::Error(std::string("json: cannot unmarshal ") + json::kindName(value) +
                           " into field \"settings\" of type map[string]float64");
    }
    Settings settings;
    for (auto it = value.begin(); it != value.end(); ++it) {
        double number = 0;
        if (!it.value().is_null()) {
            if (auto read = json::readNumber(it.value(), number, "settings"); !read) return read;
        }
        settings[it.key()] = number;
    }
    out = std::move(settings);
    return {};
}

void writeSettings(json::Writer& writer, const Settings& settings) {
    writer.beginObject();
    for (const auto& [key, value] : settings) writer.key(key).number(value);
    writer.endObject();
}

base::Status saveWithSettings(platform::System& system, const std::string& folder,
                              std::string_view name, const timeline::Timeline& events,
                              const std::optional<Settings>& settings) {
    if (auto valid = validateSettings(settings); !valid) return valid;
    auto trimmed = validateName(name);
    if (!trimmed) return trimmed.error();
    if (auto valid = timeline::validate(events); !valid) return valid;

    const std::string bytes = encodeDocument(*trimmed, events, settings);
    auto path = filename(system, folder, *trimmed);
    if (!path) return path.error();
    std::lock_guard turn(folderLock(folder));
    return storage::saveWithBackup(*path, bytes, {"tmp-", ".json"});
}

namespace {

base::Result<Profile> decodeValidProfile(std::string_view bytes, std::string_view trimmedName) {
    auto document = decodeDocument(bytes);
    if (!document) return document.error();
    if (document->version != kFormatVersion || document->name != trimmedName) {
        return base::Error(std::string(kFormatMismatch));
    }
    if (auto valid = timeline::validate(document->events); !valid) return valid.error();
    if (auto valid = validateSettings(document->settings); !valid) return valid.error();
    return Profile{std::move(document->events), std::move(document->settings)};
}

}  // namespace

base::Result<Profile> readValidProfile(const std::string& path, std::string_view trimmedName) {
    auto bytes = platform::files::readFile(path);
    if (!bytes) return bytes.error();
    return decodeValidProfile(*bytes, trimmedName);
}

base::Result<Profile> loadWithSettings(platform::System& system, const std::string& folder,
                                       std::string_view name) {
    auto trimmed = validateName(name);
    if (!trimmed) return trimmed.error();
    auto path = filename(system, folder, *trimmed);
    if (!path) return path.error();
    const storage::Decoder<Profile> decode = [&](std::string_view bytes) {
        return decodeValidProfile(bytes, *trimmed);
    };
    return storage::loadWithBackup<Profile>(
        *path, decode, kCannotRestore, [&]() -> base::Result<Profile> {
            // Never saved under this name: the read's own "not found" text says so. A save that
            // lands just now is read as it is.
            auto bytes = platform::files::readFile(*path);
            if (!bytes) return base::wrap(kCannotRestore, bytes.error());
            return decodeValidProfile(*bytes, *trimmed);
        });
}

base::Result<std::vector<std::string>> list(platform::System& system, const std::string& folder) {
    auto entries = platform::files::listFolder(folder);
    if (!entries) return entries.error();
    if (!entries->has_value()) return std::vector<std::string>();

    std::set<std::string> names;
    for (const auto& entry : **entries) {
        if (entry.kind == platform::files::EntryKind::Folder) continue;
        std::string_view stem = entry.name;
        if (stem.ends_with(kBackupSuffix)) stem.remove_suffix(kBackupSuffix.size());
        if (!stem.ends_with(kExtension) || stem.size() != kFileNameLength) continue;

        auto bytes = platform::files::readFile(installpaths::join(folder, entry.name));
        if (!bytes) continue;
        auto document = decodeDocument(*bytes);
        if (!document || document->version != kFormatVersion) continue;
        // The file must be the one its own name leads to: the digest of exactly that name,
        // in lower case.
        const auto own = filename(system, folder, document->name);
        if (!own || *own != installpaths::join(folder, stem)) continue;
        if (!timeline::validate(document->events) || !validateSettings(document->settings)) {
            continue;
        }
        names.insert(std::move(document->name));
    }
    return std::vector<std::string>(names.begin(), names.end());
}

base::Result<std::string> screenFilename(platform::System& system, std::string_view folder,
                                         std::string_view trimmedName) {
    auto path = filename(system, folder, trimmedName);
    if (!path) return path.error();
    return storage::screenFileFor(*path);
}

base::Status saveScreen(platform::System& system, const std::string& folder, std::string_view name,
                        const std::optional<storage::MadeOnScreen>& madeOn) {
    auto trimmed = validateName(name);
    if (!trimmed) return trimmed.error();
    auto path = screenFilename(system, folder, *trimmed);
    if (!path) return path.error();
    std::lock_guard turn(folderLock(folder));
    return storage::saveScreenFile(*path, madeOn);
}

std::optional<storage::MadeOnScreen> loadScreen(platform::System& system, const std::string& folder,
                                                std::string_view name) {
    auto trimmed = validateName(name);
    if (!trimmed) return std::nullopt;
    auto path = screenFilename(system, folder, *trimmed);
    if (!path) return std::nullopt;
    auto madeOn = storage::loadScreenFile(*path);
    if (!madeOn) return std::nullopt;
    return *madeOn;
}

base::Status deleteProfile(platform::System& system, const std::string& folder,
                           std::string_view name) {
    auto trimmed = validateName(name);
    if (!trimmed) return trimmed.error();
    auto path = filename(system, folder, *trimmed);
    if (!path) return path.error();
    std::lock_guard turn(folderLock(folder));
    // The screen goes first: a failure further on leaves a macro without its hint rather than
    // a hint that a later macro of this name would inherit.
    if (auto removed = storage::saveScreenFile(storage::screenFileFor(*path), std::nullopt);
        !removed) {
        return base::wrap(kDeleteFailed, removed.error());
    }
    if (auto removed = platform::files::removeFile(*path); !removed) {
        return base::wrap(kDeleteFailed, removed.error());
    }
    if (auto removed = platform::files::removeFile(*path + std::string(kBackupSuffix)); !removed) {
        return base::wrap(kDeleteBackupFailed, removed.error());
    }
    return {};
}

}  // namespace profiles
