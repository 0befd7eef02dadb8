#pragma once

// The installer's and remover's boxes as small X windows: the caption, the text in Korean or
// any other script (pango), the buttons MessageBoxW would show for the style, the keyboard as
// Windows reads it (Return presses the focused button, Tab moves the focus, Escape cancels) and
// the same answers. Each box has a connection of its own and waits on it until it is answered.

#include <memory>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/platform.h"

namespace platform::x11 {

// The boxes on the X display `displayName`.
std::unique_ptr<Dialogs> makeX11Dialogs(std::string displayName);
// `system` with its messageBox shown on the X display `displayName`; the rest is `system`'s.
std::unique_ptr<System> withX11Boxes(std::unique_ptr<System> system, std::string displayName);

// For the roles that only ask (the installer): when the desktop would be X11 (DISPLAY names a
// display that opens, QV_DESKTOP is not "sim"), the platform's boxes become X windows. False
// when they stay as they were.
bool useX11Boxes(Platform& platform);

}  // namespace platform::x11
