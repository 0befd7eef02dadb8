#include "installpaths/installpaths.h"

#include <array>
#include <cstdint>

#include "base/hex.h"

namespace installpaths {

namespace {

constexpr std::string_view kBadFolder = "설치 폴더가 올바르지 않습니다";
constexpr std::string_view kBadTarget = "설치 파일 경로 생성 실패";

constexpr std::size_t kHexDigits = 16;

bool isInstallFolder(std::string_view cleanedFolder, PathStyle style) {
    return equalFoldUnicode(lastElement(cleanedFolder, style), kInstallFolderName);
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool validInstalledExe(std::string_view path, PathStyle style) {
    if (path.empty() || !isAbsolute(path, style)) return false;
    const std::string cleaned = clean(path, style);
    if (!isInstallFolder(folderOf(cleaned, style), style)) return false;

    const std::string name = lowerAscii(lastElement(cleaned, style));
    if (name == lowerAscii(kPlainExeName)) return true;

    const std::string prefix = lowerAscii(kVersionedExePrefix);
    if (!name.starts_with(prefix) || !name.ends_with(kExeExtension)) return false;
    if (name.size() != prefix.size() + kHexDigits + kExeExtension.size()) return false;
    const std::string_view digits = std::string_view(name).substr(prefix.size(), kHexDigits);
    for (char c : digits) {
        if (!isLowerHex(c)) return false;
    }
    return true;
}

base::Result<std::string> newTarget(platform::System& system, std::string_view folder,
                                    PathStyle style) {
    if (!isAbsolute(folder, style) || !isInstallFolder(clean(folder, style), style)) {
        return base::Error(std::string(kBadFolder));
    }
    std::array<std::uint8_t, kHexDigits / 2> random{};
    if (auto status = system.randomBytes(random); !status) return status.error();

    std::string name(kVersionedExePrefix);
    name += base::hexLower(random);
    name += kExeExtension;

    std::string target = join(folder, name, style);
    if (!validInstalledExe(target, style)) return base::Error(std::string(kBadTarget));
    return target;
}

bool looksSynced(std::string_view path, PathStyle style) {
    const std::string cleaned = clean(path, style);
    std::size_t start = 0;
    while (start <= cleaned.size()) {
        std::size_t end = start;
        while (end < cleaned.size() && !isSeparator(cleaned[end], style)) ++end;
        const std::string element =
            lowerAscii(std::string_view(cleaned).substr(start, end - start));
        if (element.starts_with("onedrive")) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace installpaths
