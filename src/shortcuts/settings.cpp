#include "shortcuts/settings.h"

#include <cmath>

#include "base/json.h"
#include "storage/backup_file.h"
#include "storage/temp_file.h"

namespace shortcuts {

namespace {

constexpr std::string_view kBadMode = "지원하지 않는 매크로 종류";
constexpr std::string_view kBadRepeat = "반복 횟수는 1~10000 사이여야 합니다";
constexpr std::string_view kBadSpeed = "실행 속도 오류";
constexpr std::string_view kBadCountdown = "시작 전 대기 시간 오류";

const json::Field<Config> kConfigFields[] = {
    {"mode", [](const json::Value& v, Config& c) { return json::readString(v, c.mode, "mode"); }},
    {"repeat",
     [](const json::Value& v, Config& c) { return json::readInt(v, c.repeat, "repeat"); }},
    {"speed",
     [](const json::Value& v, Config& c) { return json::readNumber(v, c.speed, "speed"); }},
    {"countdown",
     [](const json::Value& v, Config& c) { return json::readInt(v, c.countdown, "countdown"); }},
    {"continuous",
     [](const json::Value& v, Config& c) { return json::readBool(v, c.continuous, "continuous"); }},
};

// A file's content as a valid Config, or why it is not one.
base::Result<Config> decodeValid(std::string_view bytes) {
    auto config = decode(bytes);
    if (!config) return config;
    if (auto valid = validate(*config); !valid) return valid.error();
    return config;
}

}  // namespace

base::Status validate(const Config& config) {
    if (config.mode != "click" && config.mode != "record")
        return base::Error(std::string(kBadMode));
    if (config.repeat < 1 || config.repeat > 10000) return base::Error(std::string(kBadRepeat));
    if (!std::isfinite(config.speed) || config.speed < 0.1 || config.speed > 10) {
        return base::Error(std::string(kBadSpeed));
    }
    if (config.countdown < 0 || config.countdown > 15) {
        return base::Error(std::string(kBadCountdown));
    }
    return {};
}

std::string encode(const Config& config) {
    json::Writer w(json::Style::Compact);
    w.beginObject();
    w.key("mode").string(config.mode);
    w.key("repeat").integer(config.repeat);
    w.key("speed").number(config.speed);
    w.key("countdown").integer(config.countdown);
    w.key("continuous").boolean(config.continuous);
    w.endObject();
    return w.take();
}

base::Result<Config> read(const json::Value& value) {
    Config config;
    if (auto read = json::readObject<Config>(value, config, kConfigFields, "Config"); !read) {
        return read.error();
    }
    return config;
}

base::Result<Config> decode(std::string_view bytes) {
    auto value = json::parseWhole(bytes);
    if (!value) return value.error();
    return read(*value);
}

base::Status save(const std::string& path, const Config& config) {
    if (auto valid = validate(config); !valid) return valid;
    return storage::saveWithBackup(path, encode(config), {"hotkey-", ".tmp"});
}

base::Result<Config> load(const std::string& path) {
    // No file is no error: F7 plays with the defaults. A ".bak" alone is what a save interrupted
    // between its two renames leaves behind, and it holds the settings the user saved last.
    auto loaded =
        storage::loadWithBackup<Config>(path, decodeValid, "", [] { return defaultConfig(); });
    // Without a main file a broken ".bak" alone is no reason to report anything: the defaults
    // apply, as when there is no file at all.
    if (!loaded && !storage::present(path)) return defaultConfig();
    return loaded;
}

namespace {

constexpr std::string_view kBadJitterMs = "일시 정지 흔들림은 0~1000ms 사이여야 합니다";
constexpr std::string_view kBadJitterPx = "위치 흔들림은 0~50px 사이여야 합니다";
constexpr std::string_view kPacingFileName = "shortcut-pacing.json";

const json::Field<Pacing> kPacingFields[] = {
    {"jitter_ms",
     [](const json::Value& v, Pacing& p) { return json::readInt(v, p.jitterMs, "jitter_ms"); }},
    {"jitter_px",
     [](const json::Value& v, Pacing& p) { return json::readInt(v, p.jitterPx, "jitter_px"); }},
};

base::Result<Pacing> decodeValidPacing(std::string_view bytes) {
    auto value = json::parseWhole(bytes);
    if (!value) return value.error();
    auto pacing = readPacing(*value);
    if (!pacing) return pacing;
    if (auto valid = validatePacing(*pacing); !valid) return valid.error();
    return pacing;
}

}  // namespace

base::Status validatePacing(const Pacing& pacing) {
    if (pacing.jitterMs < 0 || pacing.jitterMs > 1000) {
        return base::Error(std::string(kBadJitterMs));
    }
    if (pacing.jitterPx < 0 || pacing.jitterPx > 50) return base::Error(std::string(kBadJitterPx));
    return {};
}

std::string encodePacing(const Pacing& pacing) {
    json::Writer w(json::Style::Compact);
    w.beginObject();
    w.key("jitter_ms").integer(pacing.jitterMs);
    w.key("jitter_px").integer(pacing.jitterPx);
    w.endObject();
    return w.take();
}

base::Result<Pacing> readPacing(const json::Value& value) {
    Pacing pacing;
    if (auto read = json::readObject<Pacing>(value, pacing, kPacingFields, "Pacing"); !read) {
        return read.error();
    }
    return pacing;
}

std::string pacingPathBeside(std::string_view configPath) {
    const std::size_t slash = configPath.find_last_of("/\\");
    if (slash == std::string_view::npos) return std::string(kPacingFileName);
    return std::string(configPath.substr(0, slash + 1)) + std::string(kPacingFileName);
}

base::Status savePacing(const std::string& path, const Pacing& pacing) {
    if (auto valid = validatePacing(pacing); !valid) return valid;
    return storage::saveWithBackup(path, encodePacing(pacing), {"pacing-", ".tmp"});
}

base::Result<Pacing> loadPacing(const std::string& path) {
    auto loaded =
        storage::loadWithBackup<Pacing>(path, decodeValidPacing, "", [] { return Pacing{}; });
    if (!loaded && !storage::present(path)) return Pacing{};
    return loaded;
}

}  // namespace shortcuts
