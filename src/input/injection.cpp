#include "input/injection.h"

#include <string>

#include "base/utf.h"

namespace input {

namespace {

// "SendInput keyboard: …" and its siblings: which kind of record the system refused, then its
// own reason.
base::Status send(platform::Input& input, const platform::InputRecord& record,
                  std::string_view what) {
    if (auto status = input.sendInput(record); !status) return base::wrap(what, status.error());
    return {};
}

}  // namespace

base::Status sendKey(platform::Input& input, std::int64_t virtualKey, bool release) {
    platform::InputRecord record;
    record.type = platform::kInputKeyboard;
    record.virtualKey = static_cast<std::uint16_t>(virtualKey & 0xFFFF);
    record.flags = release ? platform::kKeyEventKeyUp : 0;
    return send(input, record, "SendInput keyboard");
}

base::Status sendUnicodeUnit(platform::Input& input, char16_t unit, bool release) {
    platform::InputRecord record;
    record.type = platform::kInputKeyboard;
    record.scanCode = static_cast<std::uint16_t>(unit);
    record.flags = platform::kKeyEventUnicode | (release ? platform::kKeyEventKeyUp : 0);
    return send(input, record, "SendInput unicode");
}

base::Status sendMouse(platform::Input& input, std::uint32_t flags, std::int64_t mouseData) {
    platform::InputRecord record;
    record.type = platform::kInputMouse;
    record.mouseData = static_cast<std::uint32_t>(mouseData & 0xFFFFFFFF);
    record.flags = flags;
    return send(input, record, "SendInput mouse");
}

base::Status setCursor(platform::Input& input, std::int64_t x, std::int64_t y) {
    const auto status =
        input.setCursorPos(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    if (!status) return base::wrap("SetCursorPos", status.error());
    return {};
}

base::Status typeText(platform::Input& input, std::string_view text) {
    for (const char16_t unit : base::utf8ToUtf16(text)) {
        // Tab and line feed go in as the keys that make them, so that a form field moves on and
        // a multi-line field breaks the line, as when the user types them.
        std::int64_t key = 0;
        if (unit == u'\t') key = kVkTab;
        if (unit == u'\n') key = kVkReturn;
        if (key != 0) {
            if (auto s = sendKey(input, key, false); !s) return s;
            if (auto s = sendKey(input, key, true); !s) return s;
            continue;
        }
        // Surrogates too: the system pairs the two Unicode keystrokes into one character.
        if (auto s = sendUnicodeUnit(input, unit, false); !s) return s;
        if (auto s = sendUnicodeUnit(input, unit, true); !s) return s;
    }
    return {};
}

base::Status playHotkey(platform::Input& input, std::span<const std::int64_t> keys) {
    // Nothing may stay held down for the user once the chord is over, whichever step fails: a
    // Ctrl left pressed would turn the user's next keystrokes into shortcuts. So every key that
    // went down is released, and the first failure is what the caller hears about.
    const auto releaseDownTo = [&](std::size_t count) {
        base::Status first;
        for (std::size_t i = count; i-- > 0;) {
            if (auto s = sendKey(input, keys[i], true); !s && first.ok()) first = s;
        }
        return first;
    };
    for (std::size_t pressed = 0; pressed < keys.size(); ++pressed) {
        if (auto s = sendKey(input, keys[pressed], false); !s) {
            (void)releaseDownTo(pressed);
            return s;
        }
    }
    return releaseDownTo(keys.size());
}

ScreenRect screen(platform::Input& input) {
    return ScreenRect{input.systemMetrics(platform::kSmXVirtualScreen),
                      input.systemMetrics(platform::kSmYVirtualScreen),
                      input.systemMetrics(platform::kSmCxVirtualScreen),
                      input.systemMetrics(platform::kSmCyVirtualScreen)};
}

void writeScreen(json::Writer& writer, const ScreenRect& rect) {
    writer.beginObject();
    writer.key("height").integer(rect.height);
    writer.key("left").integer(rect.left);
    writer.key("top").integer(rect.top);
    writer.key("width").integer(rect.width);
    writer.endObject();
}

}  // namespace input
