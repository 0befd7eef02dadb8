#pragma once

// The agent's three windows — the overlay's scrim and marker layer, and the run-status
// indicator — and the window procedure of their one class. Everything here runs on the UI
// thread; what it needs of the agent comes through `Host`, so the overlay never sees the agent.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "overlay/markers.h"
#include "overlay/painting.h"
#include "overlay/window_handles.h"
#include "platform/input.h"
#include "platform/windows.h"
#include "timeline/timeline.h"

namespace overlay {

inline constexpr std::string_view kClassName = "QuorvantileOverlayClassV3";
inline constexpr std::string_view kScrimTitle = "Quor Vantile 실제 Windows 좌표 배치";
inline constexpr std::string_view kMarkerTitle = "Quor Vantile 좌표 표시";
inline constexpr std::string_view kIndicatorTitle = "Quor Vantile · 실행 상태";
inline constexpr std::string_view kStartupTitle = "Quor Vantile";

inline constexpr std::uint32_t kScrimExStyle =
    platform::kWsExLayered | platform::kWsExToolWindow | platform::kWsExTopmost;
inline constexpr std::uint32_t kClickThroughExStyle =
    platform::kWsExNoActivate | platform::kWsExLayered | platform::kWsExToolWindow |
    platform::kWsExTransparent | platform::kWsExTopmost;
inline constexpr std::uint8_t kScrimAlpha = 71;
inline constexpr std::int32_t kIndicatorInset = 18;
inline constexpr std::int32_t kIndicatorWidth = 290;
inline constexpr std::int32_t kIndicatorHeight = 72;

inline constexpr std::string_view kClassFailed = "오버레이 클래스 등록 실패";
inline constexpr std::string_view kScrimFailed =
    "Windows 반투명 화면 생성 실패: 실행 도구를 업데이트했는지 확인해 주세요";
inline constexpr std::string_view kMarkerLayerFailed = "클릭 아이콘 표시창을 열지 못했습니다";
inline constexpr std::string_view kIndicatorFailed = "매크로 실행 상태 표시창을 만들지 못했습니다";

// One window of ours: move-only, destroyed when the owner goes. `release` hands the handle back
// without destroying it, so that a field can be cleared before the window goes (its procedure
// must no longer recognise it while DestroyWindow runs).
class OwnedWindow {
public:
    OwnedWindow() = default;
    OwnedWindow(platform::Windows& windows, platform::WindowHandle handle)
        : windows_(&windows), handle_(handle) {}
    OwnedWindow(OwnedWindow&& other) noexcept
        : windows_(other.windows_), handle_(std::exchange(other.handle_, 0)) {}
    OwnedWindow& operator=(OwnedWindow&& other) noexcept {
        if (this != &other) {
            reset();
            windows_ = other.windows_;
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    ~OwnedWindow() { reset(); }

    platform::WindowHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    void reset() {
        if (const auto h = std::exchange(handle_, 0); h != 0) windows_->destroy(h);
    }

private:
    platform::Windows* windows_ = nullptr;
    platform::WindowHandle handle_ = 0;
};

// What the windows need of the agent.
class Host {
public:
    virtual ~Host() = default;
    // Runs `change` on the working timeline while holding the state lock: one short hold.
    virtual void withTimeline(const std::function<void(timeline::Timeline&)>& change) = 0;
    // The current UI language ("ko", "en", "ja", "zh-CN").
    virtual std::string language() = 0;
    // What the indicator should say for the current mode.
    virtual RunLabel runLabel() = 0;
    // Records a failure for the status reply (lastError).
    virtual void recordError(std::string_view text) = 0;
    // The overlay could not open at all: the mode goes back to idle, nothing is saved.
    virtual void overlayFailed() = 0;
    // The overlay closed: an "overlay" mode goes back to idle and the working macro is saved.
    virtual void overlayClosed() = 0;
    // Unregisters F8 when it is registered.
    virtual void releaseStopKey() = 0;
};

class OverlayWindows final : public platform::WindowHandler {
public:
    OverlayWindows(platform::Windows& windows, platform::Input& input, Host& host,
                   WindowHandles& handles);
    // Takes down whatever is still open, without saving: the saving close is `destroyOverlay`.
    ~OverlayWindows() override;
    OverlayWindows(const OverlayWindows&) = delete;
    OverlayWindows& operator=(const OverlayWindows&) = delete;

    // Registers the window class, once, at agent start.
    [[nodiscard]] base::Status ensureOverlayClass();
    // Uses up the show command the process was started with on a window nobody sees. The
    // installer starts the agent hidden, and Windows turns the process's first ShowWindow into
    // that hide: without this, the first overlay would be an invisible veil that lets every click
    // through. Call once, after the class is registered and before any other window is shown.
    void spendStartupShow();

    // Opens the scrim and the marker layer over the whole virtual screen; nothing when already
    // open. A failure is recorded through the host and leaves the overlay closed.
    void openOverlay();
    bool overlayOpen() const { return static_cast<bool>(scrim_); }
    // Closes both windows, ends a drag, ends an "overlay" mode, saves and releases F8. Safe when
    // nothing is open.
    void destroyOverlay();

    // Shows the indicator or, when it exists, asks it to repaint.
    [[nodiscard]] base::Status showIndicator();
    void hideIndicator();
    // Asks an existing indicator to repaint; nothing when there is none.
    void refreshIndicator();
    bool indicatorShown() const { return static_cast<bool>(indicator_); }

    // A key pressed on the overlay, by the veil's WM_KEYDOWN or taken for it while another window
    // is in front: Enter and Escape close it, keeping the changes. False for any other key.
    bool keyPressed(std::uintptr_t key);

    // Puts the marker layer back on top of the topmost band and asks it to repaint.
    void invalidateMarkers();

    std::intptr_t onWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) override;

    const DragState& drag() const { return drag_; }
    platform::WindowHandle scrimWindow() const { return scrim_.get(); }
    platform::WindowHandle markerWindow() const { return marker_.get(); }
    platform::WindowHandle indicatorWindow() const { return indicator_.get(); }

private:
    OwnedWindow createScrimWindow(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height);
    // Sets marker_ itself, before the first show, so its first paint is recognised.
    bool createMarkerLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    OwnedWindow createWindow(std::string_view title, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, std::uint32_t extendedStyle);
    void raiseMarkerLayer();
    std::intptr_t onScrimMessage(platform::WindowHandle window, std::uint32_t message,
                                 std::uintptr_t wParam, std::intptr_t lParam);
    void paintMarkers(platform::WindowHandle window);
    void paintIndicatorWindow(platform::WindowHandle window);

    platform::Windows& windows_;
    platform::Input& input_;
    Host& host_;
    WindowHandles& handles_;
    DragState drag_;
    // Declared last: destroyed first, while everything they call on still exists.
    OwnedWindow scrim_;
    OwnedWindow marker_;
    OwnedWindow indicator_;
};

}  // namespace overlay
