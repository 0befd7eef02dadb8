#pragma once

// Every X header the backend uses, in one place and first: Xlib defines `Status` as a macro,
// which would rename the core's base::Status in every header included after it. The X headers
// are read with the macro, then it goes.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#undef Status
