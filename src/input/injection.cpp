#include "input/injection.h"

#include <string>

#include "base/utf.h"

namespace input {

namespace {

// "SendInput keyboard: …" and its siblings: which kind of input the system refused, then its
// own reason.
base::Status send(platform::Input& input, const platform::Action& action, std::string_view what) {
    if (auto status = input.send(action); !status) return base::wrap(what, status.error());
    return {};
}

}  // namespace

base::Status sendKey(platform::Input& input, std::int64_t virtualKey, bool release) {
    return send(input,
                platform::keyAction(static_cast<std::uint32_t>(virtualKey & 0xFFFF), release),
                "SendInput keyboard");
}

base::Status sendUnicodeUnit(platform::Input& input, char16_t unit, bool release) {
    return send(input, platform::textAction(unit, release), "SendInput unicode");
}

base::Status sendButton(platform::Input& input, platform::Button button, bool release) {
    return send(input, platform::buttonAction(button, release), "SendInput mouse");
}

base::Status sendWheel(platform::Input& input, std::int64_t amount) {
    return send(input, platform::wheelAction(static_cast<std::int32_t>(amount & 0xFFFFFFFF)),
                "SendInput mouse");
}

base::Status setCursor(platform::Input& input, std::int64_t x, std::int64_t y) {
    return send(input,
                platform::moveAction(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                "SetCursorPos");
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

ScreenRect screen(platform::Input& input) { return input.virtualScreen(); }

void writeScreen(json::Writer& writer, const ScreenRect& rect) {
    writer.beginObject();
    writer.key("height").integer(rect.height);
    writer.key("left").integer(rect.left);
    writer.key("top").integer(rect.top);
    writer.key("width").integer(rect.width);
    writer.endObject();
}

}  // namespace input
