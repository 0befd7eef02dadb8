#include "platform/win32/win32_dialogs.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "base/unique_handle.h"
#include "platform/win32/win32_text.h"

namespace platform::win32 {

namespace {

// SHGetPathFromIDListW's buffer: long enough for any path the file system allows.
constexpr std::size_t kPathUnits = 32768;
constexpr UINT kPickerFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

// COM stays initialised only for the call that initialised it; a thread that already had it
// (S_FALSE) balances its own count too.
class ComApartment {
public:
    ComApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised_ = result == S_OK || result == S_FALSE;
    }
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_ = false;
};

void freeItemList(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }
using ItemList = base::UniqueHandle<PIDLIST_ABSOLUTE, freeItemList>;

class Win32Dialogs final : public Dialogs {
public:
    int messageBox(std::string_view caption, std::string_view text, std::uint32_t style) override {
        const base::WideText message = win32text::wide(text);
        const base::WideText title = win32text::wide(caption);
        return MessageBoxW(nullptr, win32text::ptr(message), win32text::ptr(title), style);
    }

    base::Result<std::optional<std::string>> pickFolder(std::string_view title) override {
        const ComApartment apartment;
        const base::WideText titleText = win32text::wide(title);
        wchar_t displayName[MAX_PATH] = {};
        BROWSEINFOW info{};
        info.hwndOwner = nullptr;
        info.pidlRoot = nullptr;
        info.pszDisplayName = displayName;
        info.lpszTitle = win32text::ptr(titleText);
        info.ulFlags = kPickerFlags;
        info.lpfn = nullptr;
        info.lParam = 0;
        info.iImage = 0;
        const ItemList chosen(SHBrowseForFolderW(&info));
        if (!chosen) return std::optional<std::string>();
        std::vector<wchar_t> path(kPathUnits);
        if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()),
                                   GPFIDL_DEFAULT)) {
            return base::Error(win32text::errorText(GetLastError()));
        }
        std::size_t length = 0;
        while (length < path.size() && path[length] != L'\0') ++length;
        return std::optional<std::string>(win32text::narrow(path.data(), length));
    }
};

}  // namespace

std::unique_ptr<Dialogs> makeDialogs() { return std::make_unique<Win32Dialogs>(); }

}  // namespace platform::win32
