#include "storage/screen_file.h"

#include "platform/files.h"
#include "storage/backup_file.h"
#include "timeline/timeline.h"

namespace storage {

namespace {

constexpr std::string_view kBadScreen = "화면 정보가 올바르지 않습니다";
constexpr std::string_view kUnsupportedScreenFormat = "지원하지 않는 화면 정보 형식: ";
constexpr std::string_view kJsonExtension = ".json";

struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

const json::Field<Rect> kRectFields[] = {
    {"left", [](const json::Value& v, Rect& r) { return json::readInt(v, r.left, "left"); }},
    {"top", [](const json::Value& v, Rect& r) { return json::readInt(v, r.top, "top"); }},
    {"width", [](const json::Value& v, Rect& r) { return json::readInt(v, r.width, "width"); }},
    {"height", [](const json::Value& v, Rect& r) { return json::readInt(v, r.height, "height"); }},
};

bool validRect(const platform::ScreenRect& r) {
    const auto within = [](std::int64_t v) {
        return v >= -timeline::kMaxCoordinate && v <= timeline::kMaxCoordinate;
    };
    return r.width > 0 && r.height > 0 && r.width <= 2 * timeline::kMaxCoordinate &&
           r.height <= 2 * timeline::kMaxCoordinate && within(r.left) && within(r.top);
}

base::Status readRect(const json::Value& value, platform::ScreenRect& out) {
    if (!value.is_object()) return base::Error(std::string(kBadScreen));
    Rect rect;
    if (auto read = json::readObject<Rect>(value, rect, kRectFields, "screen"); !read) {
        return base::Error(std::string(kBadScreen));
    }
    const auto fits = [](std::int64_t v) {
        return v >= -4 * timeline::kMaxCoordinate && v <= 4 * timeline::kMaxCoordinate;
    };
    if (!fits(rect.left) || !fits(rect.top) || !fits(rect.width) || !fits(rect.height)) {
        return base::Error(std::string(kBadScreen));
    }
    out = platform::ScreenRect{
        static_cast<std::int32_t>(rect.left), static_cast<std::int32_t>(rect.top),
        static_cast<std::int32_t>(rect.width), static_cast<std::int32_t>(rect.height)};
    return {};
}

void writeRect(json::Writer& w, const platform::ScreenRect& r) {
    w.beginObject();
    w.key("left").integer(r.left);
    w.key("top").integer(r.top);
    w.key("width").integer(r.width);
    w.key("height").integer(r.height);
    w.endObject();
}

void writeMembers(json::Writer& w, const MadeOnScreen& madeOn) {
    w.key("screen");
    writeRect(w, madeOn.screen);
    w.key("monitors").beginArray();
    for (const auto& monitor : madeOn.monitors) writeRect(w, monitor);
    w.endArray();
}

// The members of the record in `value` (other keys ignored), checked.
base::Status readMembers(const json::Value& value, MadeOnScreen& out) {
    if (!value.is_object()) return base::Error(std::string(kBadScreen));
    MadeOnScreen madeOn;
    bool sawScreen = false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (json::sameKey(it.key(), "screen")) {
            if (auto read = readRect(it.value(), madeOn.screen); !read) return read;
            sawScreen = true;
        } else if (json::sameKey(it.key(), "monitors") && !it.value().is_null()) {
            if (!it.value().is_array() || it.value().size() > kMaxMonitors) {
                return base::Error(std::string(kBadScreen));
            }
            madeOn.monitors.clear();
            for (const auto& item : it.value()) {
                platform::ScreenRect monitor;
                if (auto read = readRect(item, monitor); !read) return read;
                madeOn.monitors.push_back(monitor);
            }
        }
    }
    if (!sawScreen) return base::Error(std::string(kBadScreen));
    if (auto valid = validateMadeOn(madeOn); !valid) return valid;
    out = std::move(madeOn);
    return {};
}

}  // namespace

std::string screenFileFor(std::string_view dataFile) {
    std::string_view stem = dataFile;
    if (stem.ends_with(kJsonExtension)) stem.remove_suffix(kJsonExtension.size());
    return std::string(stem) + std::string(kScreenSuffix);
}

void writeMadeOn(json::Writer& writer, const MadeOnScreen& madeOn) {
    writer.beginObject();
    writeMembers(writer, madeOn);
    writer.endObject();
}

base::Status readMadeOn(const json::Value& value, MadeOnScreen& out) {
    return readMembers(value, out);
}

base::Status validateMadeOn(const MadeOnScreen& madeOn) {
    if (!validRect(madeOn.screen) || madeOn.monitors.size() > kMaxMonitors) {
        return base::Error(std::string(kBadScreen));
    }
    for (const auto& monitor : madeOn.monitors) {
        if (!validRect(monitor)) return base::Error(std::string(kBadScreen));
    }
    return {};
}

std::string encodeScreenFile(const MadeOnScreen& madeOn) {
    json::Writer w(json::Style::Indented);
    w.beginObject();
    w.key("version").integer(kScreenFileVersion);
    writeMembers(w, madeOn);
    w.endObject();
    return w.take();
}

base::Result<MadeOnScreen> decodeScreenFile(std::string_view bytes) {
    auto value = json::parseWhole(bytes);
    if (!value) return value.error();
    if (!value->is_object()) return base::Error(std::string(kBadScreen));
    std::int64_t version = 0;
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (json::sameKey(it.key(), "version") && !it.value().is_null()) {
            if (auto read = json::readInt(it.value(), version, "version"); !read) {
                return read.error();
            }
        }
    }
    if (version != kScreenFileVersion) {
        return base::Error(std::string(kUnsupportedScreenFormat) + std::to_string(version));
    }
    MadeOnScreen madeOn;
    if (auto read = readMembers(*value, madeOn); !read) return read.error();
    return madeOn;
}

base::Status saveScreenFile(const std::string& path, const std::optional<MadeOnScreen>& madeOn) {
    if (!madeOn) {
        if (auto removed = platform::files::removeFile(path); !removed) return removed.error();
        if (auto removed = platform::files::removeFile(path + std::string(kBackupSuffix));
            !removed) {
            return removed.error();
        }
        return {};
    }
    if (auto valid = validateMadeOn(*madeOn); !valid) return valid;
    return saveWithBackup(path, encodeScreenFile(*madeOn), {"screen-", ".tmp"});
}

base::Result<std::optional<MadeOnScreen>> loadScreenFile(const std::string& path) {
    const Decoder<std::optional<MadeOnScreen>> decode =
        [](std::string_view bytes) -> base::Result<std::optional<MadeOnScreen>> {
        auto madeOn = decodeScreenFile(bytes);
        if (!madeOn) return madeOn.error();
        return std::optional<MadeOnScreen>(std::move(*madeOn));
    };
    return loadWithBackup<std::optional<MadeOnScreen>>(
        path, decode, "", [] { return base::Result<std::optional<MadeOnScreen>>(std::nullopt); });
}

}  // namespace storage
