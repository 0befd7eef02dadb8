#pragma once

// The boxes the installer and the remover show: a message box whose answer counts, and the
// folder picker. The agent itself asks nothing, so it never needs these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// MessageBoxW styles and answers, with their Win32 numbers.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbOkCancel = 0x1;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconInformation = 0x40;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // MessageBoxW(NULL, text, caption, style): blocks until the user answers and returns the
    // answer (kIdOk, kIdCancel, kIdYes, ...); 0 when the box could not be shown.
    virtual int messageBox(std::string_view caption, std::string_view text,
                           std::uint32_t style) = 0;

    // SHBrowseForFolderW with `title` (file-system folders only, an edit box, the new dialog
    // style), then SHGetPathFromIDListW. Nothing when the user cancelled; an error carrying the
    // system's text when the chosen item has no file-system path.
    [[nodiscard]] virtual base::Result<std::optional<std::string>> pickFolder(
        std::string_view title) = 0;
};

}  // namespace platform
