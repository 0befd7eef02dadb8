#pragma once

#include <atomic>

#include "platform/windows.h"

namespace overlay {

// The windows other tasks may ask to repaint: the language endpoint wants the marker layer and
// the indicator redrawn in the new language. Only the UI thread sets these; readers load them
// atomically and ask Windows to invalidate, which is safe from any thread because the repaint
// itself is delivered to the window's own thread. A handle read just before the window goes is
// harmless: InvalidateRect on a destroyed window fails and does nothing.
struct WindowHandles {
    std::atomic<platform::WindowHandle> indicatorWindow{0};
    std::atomic<platform::WindowHandle> markerWindow{0};
};

}  // namespace overlay
