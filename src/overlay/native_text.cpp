#include "overlay/native_text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "agent/agent.h"
#include "base/json.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace overlay {

namespace {

constexpr std::array<std::string_view, 4> kLanguages = {"ko", "en", "ja", "zh-CN"};

struct NativeText {
    std::string_view key;
    std::array<std::string_view, kLanguages.size()> text;  // in the order of kLanguages
};

// The separator of "overlayKeys" is a middle dot (U+00B7) with two blanks on either side.
constexpr NativeText nativeTextTable[] = {
    {"overlayTitle",
     {"클릭 위치 정하기", "Set click positions", "クリック位置を指定", "设置点击位置"}},
    {"overlayInstruction",
     {"번호 동그라미를 드래그하세요. 빈 곳을 누르면 위치가 추가돼요.",
      "Drag the circles. Click empty space to add a point.",
      "番号をドラッグ。空白をクリックすると位置を追加。", "拖动编号圆点。点击空白处添加位置。"}},
    {"overlayKeys",
     {"우클릭 삭제  ·  Enter 완료  ·  F8 중지", "Right-click delete  ·  Enter done  ·  F8 stop",
      "右クリックで削除  ·  Enterで完了  ·  F8で停止", "右键删除  ·  Enter完成  ·  F8停止"}},
    {"running", {"매크로 실행 중", "Macro running", "マクロ実行中", "宏正在运行"}},
    {"recording", {"매크로 녹화 중", "Recording macro", "マクロ記録中", "正在录制宏"}},
    {"stopHint", {"중지하려면 F8 키를 누르세요", "Press F8 to stop", "F8キーで停止", "按 F8 停止"}},
};

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string userConfigFolder(platform::System& system) {
#ifdef _WIN32
    return system.environment("APPDATA").value_or("");
#else
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules ask.
    if (auto xdg = system.environment("XDG_CONFIG_HOME");
        xdg && !xdg->empty() && xdg->front() == '/') {
        return *xdg;
    }
    const auto home = system.environment("HOME");
    if (!home || home->empty()) return "";
    return *home + "/.config";
#endif
}

std::string join(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != kSeparator) folder += kSeparator;
    folder += name;
    return folder;
}

// Paths are UTF-8 text everywhere in the agent; std::filesystem would take a plain std::string
// in the system's ANSI code page on Windows.
std::filesystem::path toPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

struct LanguageRecord {
    std::string lang;
};

const json::Field<LanguageRecord> kLanguageFields[] = {
    {"lang",
     [](const json::Value& v, LanguageRecord& r) { return json::readString(v, r.lang, "lang"); }},
};

}  // namespace

bool supportedLanguage(std::string_view code) {
    for (auto language : kLanguages) {
        if (language == code) return true;
    }
    return false;
}

std::string_view nativeTextIn(std::string_view language, std::string_view key) {
    for (const auto& entry : nativeTextTable) {
        if (entry.key != key) continue;
        for (std::size_t i = 0; i < kLanguages.size(); ++i) {
            if (kLanguages[i] == language) return entry.text[i];
        }
        return entry.text[0];
    }
    return "";
}

std::string_view nativeText(const agent::AgentState& state, std::string_view key) {
    std::string language;
    {
        std::lock_guard guard(state.stateLock);
        language = state.language;
    }
    return nativeTextIn(language, key);
}

std::string languageFile(platform::System& system) {
    const std::string folder = userConfigFolder(system);
    if (folder.empty()) return "";
    return join(join(folder, "Quorvantile"), "language.json");
}

void readLanguage(agent::Agent& agent) {
    const std::string path = languageFile(*agent.platform().system);
    if (path.empty()) return;
    const auto content = platform::files::readFile(path);
    if (!content) return;

    const auto value = json::parseFirst(*content);
    if (!value || !value->is_object()) return;
    LanguageRecord record;
    if (!json::readObject<LanguageRecord>(*value, record, kLanguageFields, "languageFile")) return;
    if (!supportedLanguage(record.lang)) return;

    std::lock_guard guard(agent.state.stateLock);
    agent.state.language = record.lang;
}

base::Status writeLanguage(platform::System& system, std::string_view code) {
    const std::string path = languageFile(system);
    if (path.empty()) return base::Error("User config directory unavailable");
    const std::string folder = path.substr(0, path.rfind(kSeparator));
    if (auto status = platform::files::createFolders(folder); !status) return status;

    json::Writer w;
    w.beginObject();
    w.key("lang").string(code);
    w.endObject();
    const std::string content = w.take();

    // Written in place, not swapped in through a temporary file: a torn write costs no more than
    // the language falling back to Korean once.
    const auto file = toPath(path);
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return base::Error("open " + path + ": " + std::strerror(errno));
    if (!existed) {
        std::filesystem::permissions(
            file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, ec);
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) return base::Error("write " + path + ": " + std::strerror(errno));
    return {};
}

}  // namespace overlay
