#include "overlay/overlay_windows.h"

#include "input/injection.h"

namespace overlay {

OverlayWindows::OverlayWindows(platform::Windows& windows, platform::Input& input, Host& host,
                               WindowHandles& handles)
    : windows_(windows), input_(input), host_(host), handles_(handles) {}

OverlayWindows::~OverlayWindows() {
    handles_.markerWindow = 0;
    handles_.indicatorWindow = 0;
    marker_.reset();
    scrim_.reset();
    indicator_.reset();
}

base::Status OverlayWindows::ensureOverlayClass() {
    if (auto registered = windows_.registerClass(kClassName, *this); !registered) {
        return base::wrap(kClassFailed, registered.error());
    }
    return {};
}

void OverlayWindows::spendStartupShow() {
    // No size, fully transparent, never activated, not in the taskbar, gone at once: started
    // without a hide command, the show below shows nothing anyone could see or click.
    const OwnedWindow window(windows_,
                             windows_.createWindow(kClickThroughExStyle, kClassName, kStartupTitle,
                                                   platform::kWsPopup, 0, 0, 0, 0));
    if (!window) return;
    (void)windows_.setLayeredAttributes(window.get(), platform::Rgb{}, 0, platform::kLwaAlpha);
    // SW_SHOWDEFAULT asks for the start's command explicitly, whatever other rules Windows
    // applies to decide which window is the main one.
    windows_.show(window.get(), platform::kSwShowDefault);
}

OwnedWindow OverlayWindows::createScrimWindow(std::int32_t x, std::int32_t y, std::int32_t width,
                                              std::int32_t height) {
    OwnedWindow window(windows_, windows_.createWindow(kScrimExStyle, kClassName, kScrimTitle,
                                                       platform::kWsPopup, x, y, width, height));
    if (!window) return {};
    if (!windows_.setLayeredAttributes(window.get(), platform::Rgb{}, kScrimAlpha,
                                       platform::kLwaAlpha)) {
        return {};
    }
    // Some systems accept the attributes and then do not blend: without the veil the user
    // would press on what looks like the bare desktop, so the window must prove it.
    const auto readBack = windows_.layeredAttributes(window.get());
    if (!readBack || readBack->alpha != kScrimAlpha ||
        (readBack->flags & platform::kLwaAlpha) == 0) {
        return {};
    }
    windows_.show(window.get(), platform::kSwShow);
    windows_.invalidate(window.get());
    windows_.update(window.get());
    return window;
}

bool OverlayWindows::createMarkerLayer(std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height) {
    const auto handle = windows_.createWindow(kClickThroughExStyle, kClassName, kMarkerTitle,
                                              platform::kWsPopup, x, y, width, height);
    if (handle == 0) return false;
    // Known before the first show, so the window procedure paints it from its first WM_PAINT.
    marker_ = OwnedWindow(windows_, handle);
    handles_.markerWindow = handle;
    if (!windows_.setLayeredAttributes(handle, colours::kTransparencyKey, 0,
                                       platform::kLwaColorKey)) {
        handles_.markerWindow = 0;
        marker_.reset();
        return false;
    }
    windows_.show(handle, platform::kSwShowNoActivate);
    windows_.update(handle);
    return true;
}

OwnedWindow OverlayWindows::createWindow(std::string_view title, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height,
                                         std::uint32_t extendedStyle) {
    OwnedWindow window(windows_, windows_.createWindow(extendedStyle, kClassName, title,
                                                       platform::kWsPopup | platform::kWsVisible, x,
                                                       y, width, height));
    if (!window) return {};
    // Opaque either way; a refusal changes nothing the user could see.
    (void)windows_.setLayeredAttributes(window.get(), platform::Rgb{}, 255, platform::kLwaAlpha);
    windows_.show(window.get(), (extendedStyle & platform::kWsExNoActivate) != 0
                                    ? platform::kSwShowNoActivate
                                    : platform::kSwShow);
    windows_.update(window.get());
    return window;
}

void OverlayWindows::raiseMarkerLayer() {
    if (marker_) windows_.raiseTopmost(marker_.get());
}

void OverlayWindows::invalidateMarkers() {
    if (!marker_) return;
    raiseMarkerLayer();
    windows_.invalidate(marker_.get());
}

void OverlayWindows::openOverlay() {
    if (scrim_) return;
    const auto screen = input::screen(input_);
    drag_.originX = screen.left;
    drag_.originY = screen.top;
    scrim_ = createScrimWindow(screen.left, screen.top, screen.width, screen.height);
    if (!scrim_) {
        host_.recordError(kScrimFailed);
        host_.overlayFailed();
        host_.releaseStopKey();
        return;
    }
    windows_.invalidate(scrim_.get());
    windows_.update(scrim_.get());
    windows_.setForeground(scrim_.get());
    if (!createMarkerLayer(screen.left, screen.top, screen.width, screen.height)) {
        host_.recordError(kMarkerLayerFailed);
        destroyOverlay();
        return;
    }
    raiseMarkerLayer();
    drag_.endDrag();
}

void OverlayWindows::destroyOverlay() {
    // Each field is cleared before its window goes: messages sent during DestroyWindow must not
    // find a window that is half gone. The marker layer first: it sits above the scrim.
    handles_.markerWindow = 0;
    if (auto old = std::move(marker_)) old.reset();
    if (auto old = std::move(scrim_)) old.reset();
    drag_.endDrag();
    host_.overlayClosed();
    host_.releaseStopKey();
}

bool OverlayWindows::keyPressed(std::uintptr_t key) {
    if (!scrim_ || (key != platform::kVkReturn && key != platform::kVkEscape)) return false;
    destroyOverlay();
    return true;
}

base::Status OverlayWindows::showIndicator() {
    if (indicator_) {
        windows_.invalidate(indicator_.get());
        return {};
    }
    const auto screen = input::screen(input_);
    indicator_ =
        createWindow(kIndicatorTitle, screen.left + kIndicatorInset, screen.top + kIndicatorInset,
                     kIndicatorWidth, kIndicatorHeight, kClickThroughExStyle);
    if (!indicator_) return base::Error(std::string(kIndicatorFailed));
    handles_.indicatorWindow = indicator_.get();
    windows_.invalidate(indicator_.get());
    windows_.update(indicator_.get());
    return {};
}

void OverlayWindows::hideIndicator() {
    handles_.indicatorWindow = 0;
    if (auto old = std::move(indicator_)) old.reset();
}

void OverlayWindows::refreshIndicator() {
    if (indicator_) windows_.invalidate(indicator_.get());
}

std::intptr_t OverlayWindows::onWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                              std::uintptr_t wParam, std::intptr_t lParam) {
    if (window != 0 && window == marker_.get()) {
        if (message == platform::kWmPaint) {
            paintMarkers(window);
            return 0;
        }
        if (message == platform::kWmNcHitTest) return platform::kHtTransparent;
    } else if (window != 0 && window == indicator_.get()) {
        if (message == platform::kWmPaint) {
            paintIndicatorWindow(window);
            return 0;
        }
        if (message == platform::kWmNcHitTest) return platform::kHtTransparent;
    } else if (window != 0 && window == scrim_.get()) {
        return onScrimMessage(window, message, wParam, lParam);
    }
    return windows_.defaultProcedure(window, message, wParam, lParam);
}

std::intptr_t OverlayWindows::onScrimMessage(platform::WindowHandle window, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
        case platform::kWmPaint: {
            if (auto canvas = windows_.beginPaint(window)) paintScrim(*canvas);
            return 0;
        }
        case platform::kWmClose: destroyOverlay(); return 0;
        case platform::kWmKeyDown:
            if (keyPressed(wParam)) return 0;
            break;
        case platform::kWmMouseMove: {
            const bool leftDown = (wParam & platform::kMkLButton) != 0;
            if (!drag_.dragging || drag_.dragIndex < 0 || !leftDown) return 0;
            const Point client = lparamPoint(lParam);
            host_.withTimeline(
                [&](timeline::Timeline& events) { moveDrag(drag_, events, client, leftDown); });
            invalidateMarkers();
            return 0;
        }
        case platform::kWmLButtonDown: {
            raiseMarkerLayer();
            const Point client = lparamPoint(lParam);
            bool dragging = false;
            // The hit test and the append are one hold of the lock: an API request cannot
            // replace the timeline between them.
            host_.withTimeline(
                [&](timeline::Timeline& events) { dragging = pressLeft(drag_, events, client); });
            if (dragging) windows_.setCapture(window);
            invalidateMarkers();
            return 0;
        }
        case platform::kWmLButtonUp:
            if (drag_.dragging) windows_.releaseCapture();
            drag_.endDrag();
            return 0;
        case platform::kWmCaptureChanged: drag_.endDrag(); return 0;
        case platform::kWmRButtonDown: {
            const Point client = lparamPoint(lParam);
            const bool wasDragging = drag_.dragging;
            bool removed = false;
            host_.withTimeline(
                [&](timeline::Timeline& events) { removed = pressRight(drag_, events, client); });
            if (!removed) return 0;
            // The dragged marker itself was deleted: its drag ends and the capture goes with it.
            if (wasDragging && !drag_.dragging) windows_.releaseCapture();
            invalidateMarkers();
            return 0;
        }
        default: break;
    }
    return windows_.defaultProcedure(window, message, wParam, lParam);
}

void OverlayWindows::paintMarkers(platform::WindowHandle window) {
    auto canvas = windows_.beginPaint(window);
    if (!canvas) return;
    const std::string language = host_.language();
    // The copy is taken under the lock in one short hold; the drawing runs outside it.
    timeline::Timeline copy;
    host_.withTimeline([&](timeline::Timeline& events) { copy = events; });
    paintMarkerLayer(*canvas, copy, drag_, language);
}

void OverlayWindows::paintIndicatorWindow(platform::WindowHandle window) {
    auto canvas = windows_.beginPaint(window);
    if (!canvas) return;
    paintIndicator(*canvas, host_.runLabel(), host_.language());
}

}  // namespace overlay
