#include "platform/win32/win32_input.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/win32_text.h"

namespace platform::win32 {

// SendInput is always told an element size of 40: the 64-bit layout of type, 4 bytes of padding
// and the 32-byte union of MOUSEINPUT and KEYBDINPUT.
static_assert(sizeof(INPUT) == 40, "SendInput expects 40-byte INPUT records on x86-64");
static_assert(offsetof(INPUT, mi) == 8 && offsetof(INPUT, ki) == 8);
static_assert(sizeof(MOUSEINPUT) == 32 && sizeof(KEYBDINPUT) <= 32);

INPUT toWindowsInput(const InputRecord& record) {
    // Every byte the record does not set, padding included, goes out as zero.
    INPUT input;
    std::memset(&input, 0, sizeof(input));
    input.type = record.type;
    if (record.type == kInputKeyboard) {
        input.ki.wVk = record.virtualKey;
        input.ki.wScan = record.scanCode;
        input.ki.dwFlags = record.flags;
        input.ki.time = record.time;
        input.ki.dwExtraInfo = record.extraInfo;
    } else {
        input.mi.dx = record.dx;
        input.mi.dy = record.dy;
        input.mi.mouseData = record.mouseData;
        input.mi.dwFlags = record.flags;
        input.mi.time = record.time;
        input.mi.dwExtraInfo = record.extraInfo;
    }
    return input;
}

namespace {

class Win32Input final : public Input {
public:
    base::Status send(const Action& action) override {
        if (action.kind == InputKind::Move) {
            if (!SetCursorPos(action.x, action.y)) {
                return base::Error(win32text::errorText(GetLastError()));
            }
            return {};
        }
        // The scan code comes from the layout at the moment of sending, so that a program that
        // reads scan codes (games, remote desktops, terminals) sees the key a keyboard would send.
        const std::uint32_t layoutScan =
            action.kind == InputKind::Key
                ? MapVirtualKeyW(static_cast<UINT>(action.key & 0xFFFF), MAPVK_VK_TO_VSC_EX)
                : 0;
        auto record = toInputRecord(action, layoutScan);
        if (!record) return {};
        record->extraInfo = kAgentInputMark;
        INPUT input = toWindowsInput(*record);
        if (SendInput(1, &input, sizeof(INPUT)) != 1) {
            return base::Error(win32text::errorText(GetLastError()));
        }
        return {};
    }

    ScreenRect virtualScreen() override {
        return ScreenRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    std::vector<ScreenRect> monitors() override {
        std::vector<ScreenRect> found;
        // The callback only collects; the primary monitor is moved to the front afterwards.
        const auto collect = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (GetMonitorInfoW(monitor, &info) == 0) return TRUE;
            auto& list = *reinterpret_cast<std::vector<std::pair<bool, ScreenRect>>*>(data);
            const RECT& r = info.rcMonitor;
            list.emplace_back((info.dwFlags & MONITORINFOF_PRIMARY) != 0,
                              ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
            return TRUE;
        };
        std::vector<std::pair<bool, ScreenRect>> listed;
        if (EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&listed)) ==
                0 ||
            listed.empty()) {
            return {virtualScreen()};
        }
        std::stable_partition(listed.begin(), listed.end(),
                              [](const auto& entry) { return entry.first; });
        found.reserve(listed.size());
        for (const auto& entry : listed) found.push_back(entry.second);
        return found;
    }
};

}  // namespace

std::unique_ptr<Input> makeInput() { return std::make_unique<Win32Input>(); }

}  // namespace platform::win32
