#include "overlay/native_text.h"

#include <array>

#include "base/json.h"
#include "installpaths/app_path.h"
#include "installpaths/paths.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "storage/backup_file.h"

namespace overlay {

namespace {

constexpr std::array<std::string_view, 4> kLanguages = {"ko", "en", "ja", "zh-CN"};

struct NativeText {
    std::string_view key;
    std::array<std::string_view, kLanguages.size()> text;  // in the order of kLanguages
};

// The separator of "overlayKeys" is a middle dot (U+00B7) with two blanks on either side.
constexpr NativeText kNativeTextTable[] = {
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
    for (const auto& entry : kNativeTextTable) {
        if (entry.key != key) continue;
        for (std::size_t i = 0; i < kLanguages.size(); ++i) {
            if (kLanguages[i] == language) return entry.text[i];
        }
        return entry.text[0];
    }
    return "";
}

std::string languageFile(platform::System& system) {
    auto folder = installpaths::userConfigFolder(system);
    if (!folder) return "";
    return installpaths::join({*folder, "Quorvantile", "language.json"});
}

std::optional<std::string> readLanguage(platform::System& system) {
    const std::string path = languageFile(system);
    if (path.empty()) return std::nullopt;
    const auto content = platform::files::readFile(path);
    if (!content) return std::nullopt;

    const auto value = json::parseWhole(*content);
    if (!value || !value->is_object()) return std::nullopt;
    LanguageRecord record;
    if (!json::readObject<LanguageRecord>(*value, record, kLanguageFields, "languageFile")) {
        return std::nullopt;
    }
    if (!supportedLanguage(record.lang)) return std::nullopt;
    return record.lang;
}

base::Status writeLanguage(platform::System& system, std::string_view code) {
    const std::string path = languageFile(system);
    if (path.empty()) return base::Error("User config directory unavailable");
    json::Writer w;
    w.beginObject();
    w.key("lang").string(code);
    w.endObject();
    // Swapped in whole, so that two writers never mix their bytes and a reader never sees half
    // a file; no ".bak": a lost language only falls back to Korean.
    return storage::writeReplacing(path, w.take(), {"language-", ".tmp"});
}

}  // namespace overlay
