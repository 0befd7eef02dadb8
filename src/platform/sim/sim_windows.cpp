#include "platform/sim/sim_windows.h"

namespace platform::sim {

// The device context of one paint: every call is kept and handed to the window's record when
// the paint ends, as EndPaint ends a real one.
class SimCanvas final : public Canvas {
public:
    SimCanvas(SimWindows& owner, WindowHandle window, Rect client, bool failFonts)
        : owner_(owner), window_(window), client_(client), failFonts_(failFonts) {}
    ~SimCanvas() override { owner_.recordPaint(window_, std::move(calls_)); }

    Rect clientRect() override { return client_; }
    void fill(const Rect& rect, Rgb colour) override {
        auto& c = add(DrawCall::Kind::Fill);
        c.rect = rect;
        c.colour = colour;
    }
    void frame(const Rect& rect, Rgb colour) override {
        auto& c = add(DrawCall::Kind::Frame);
        c.rect = rect;
        c.colour = colour;
    }
    void filledEllipse(const Rect& box, Rgb colour) override {
        auto& c = add(DrawCall::Kind::Ellipse);
        c.rect = box;
        c.colour = colour;
    }
    void setTransparentBackground() override { add(DrawCall::Kind::TransparentBackground); }
    bool pushFont(const FontSpec& font) override {
        if (failFonts_) return false;
        ++fonts_;
        auto& c = add(DrawCall::Kind::PushFont);
        c.face = std::string(font.face);
        c.height = font.height;
        c.weight = font.weight;
        return true;
    }
    void popFont() override {
        // A pop without a push would select a stale font on Windows; the record shows it as -1.
        add(DrawCall::Kind::PopFont).x = fonts_ > 0 ? 0 : -1;
        if (fonts_ > 0) --fonts_;
    }
    void setTextColour(Rgb colour) override { add(DrawCall::Kind::TextColour).colour = colour; }
    void textOut(std::int32_t x, std::int32_t y, std::u16string_view text) override {
        auto& c = add(DrawCall::Kind::TextOut);
        c.x = x;
        c.y = y;
        c.text = std::u16string(text);
    }
    void drawTextCentred(const Rect& box, std::u16string_view text) override {
        auto& c = add(DrawCall::Kind::DrawTextCentred);
        c.rect = box;
        c.text = std::u16string(text);
    }

private:
    SimWindows& owner_;
    WindowHandle window_;
    Rect client_;
    bool failFonts_;
    int fonts_ = 0;
    std::vector<DrawCall> calls_;

    DrawCall& add(DrawCall::Kind kind) {
        calls_.emplace_back();
        calls_.back().kind = kind;
        return calls_.back();
    }
};

base::Status SimWindows::registerClass(std::string_view className, WindowHandler& handler) {
    std::lock_guard guard(lock_);
    if (failRegister) return base::Error("the simulated desktop refused the class");
    const auto [at, added] = classes_.try_emplace(std::string(className), &handler);
    if (!added) return base::Error("Class already exists.");
    return {};
}

WindowHandle SimWindows::createWindow(std::uint32_t extendedStyle, std::string_view className,
                                      std::string_view title, std::uint32_t style, std::int32_t x,
                                      std::int32_t y, std::int32_t width, std::int32_t height) {
    std::lock_guard guard(lock_);
    // Like Windows: no window of a class that was never registered.
    if (!classes_.contains(std::string(className))) return 0;
    if (failCreate && failCreate(title)) return 0;
    SimWindow w;
    w.handle = next_;
    next_ += 0x10;
    w.className = std::string(className);
    w.title = std::string(title);
    w.extendedStyle = extendedStyle;
    w.style = style;
    w.screen = Rect{x, y, x + width, y + height};
    windows_[w.handle] = w;
    // A window made visible is shown by CreateWindowExW itself, and that show counts as the
    // process's first as much as a ShowWindow would. Activation is left to the calls after it.
    if ((style & kWsVisible) != 0) {
        applyShow(windows_[w.handle], effectiveShow(kSwShowNoActivate));
    }
    return w.handle;
}

bool SimWindows::setLayeredAttributes(WindowHandle window, Rgb colourKey, std::uint8_t alpha,
                                      std::uint32_t flags) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.destroyed) return false;
    if ((it->second.extendedStyle & kWsExLayered) == 0) return false;
    if (failLayered && failLayered(it->second.title)) return false;
    it->second.layered = LayeredAttributes{colourKey, alpha, flags};
    return true;
}

std::optional<LayeredAttributes> SimWindows::layeredAttributes(WindowHandle window) {
    std::lock_guard guard(lock_);
    if (readBack) return *readBack;
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.destroyed) return std::nullopt;
    return it->second.layered;
}

void SimWindows::show(WindowHandle window, std::int32_t command) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.destroyed) return;
    applyShow(it->second, effectiveShow(command));
}

std::int32_t SimWindows::effectiveShow(std::int32_t command) {
    if (startupShow && !startupShowUsed_) {
        startupShowUsed_ = true;
        return *startupShow;
    }
    return command == kSwShowDefault ? kSwShowNormal : command;
}

void SimWindows::applyShow(SimWindow& window, std::int32_t command) {
    if (command == kSwHide) {
        window.visible = false;
        if (foreground_ == window.handle) foreground_ = 0;
        return;
    }
    window.visible = true;
    if (command == kSwShow || command == kSwShowNormal) {
        window.activated = true;
        foreground_ = window.handle;
    }
}

void SimWindows::update(WindowHandle) {}

void SimWindows::invalidate(WindowHandle window) {
    std::lock_guard guard(lock_);
    invalidated_.push_back(window);
    if (invalidated_.size() > kJournalLimit) invalidated_.pop_front();
}

void SimWindows::setForeground(WindowHandle window) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.destroyed) return;
    foreground_ = window;
    it->second.activated = true;
}

void SimWindows::raiseTopmost(WindowHandle window) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it != windows_.end() && !it->second.destroyed) ++it->second.raises;
}

void SimWindows::setCapture(WindowHandle window) {
    std::lock_guard guard(lock_);
    capture_ = window;
}

void SimWindows::releaseCapture() {
    std::lock_guard guard(lock_);
    capture_ = 0;
}

void SimWindows::destroy(WindowHandle window) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.destroyed) return;
    it->second.destroyed = true;
    it->second.visible = false;
    if (capture_ == window) capture_ = 0;
    if (foreground_ == window) foreground_ = 0;
    destroyed_.push_back(window);
    if (destroyed_.size() > kDestroyedKept) {
        windows_.erase(destroyed_.front());
        destroyed_.pop_front();
    }
}

std::intptr_t SimWindows::defaultProcedure(WindowHandle, std::uint32_t, std::uintptr_t,
                                           std::intptr_t) {
    return 0;
}

std::unique_ptr<Canvas> SimWindows::beginPaint(WindowHandle window) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (failPaint || it == windows_.end() || it->second.destroyed) return nullptr;
    const Rect& s = it->second.screen;
    return std::make_unique<SimCanvas>(*this, window,
                                       Rect{0, 0, s.right - s.left, s.bottom - s.top}, failFonts);
}

void SimWindows::recordPaint(WindowHandle window, std::vector<DrawCall> calls) {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    if (it != windows_.end()) it->second.lastPaint = std::move(calls);
}

std::intptr_t SimWindows::send(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    WindowHandler* handler = nullptr;
    {
        std::lock_guard guard(lock_);
        const auto it = windows_.find(window);
        if (it == windows_.end() || it->second.destroyed) return 0;
        handler = classes_.at(it->second.className);
    }
    // Outside the lock: the procedure calls back into this table.
    return handler->onWindowMessage(window, message, wParam, lParam);
}

std::vector<DrawCall> SimWindows::paint(WindowHandle window) {
    {
        std::lock_guard guard(lock_);
        const auto it = windows_.find(window);
        if (it == windows_.end() || it->second.destroyed) return {};
        it->second.lastPaint.clear();
    }
    send(window, kWmPaint);
    std::lock_guard guard(lock_);
    const auto it = windows_.find(window);
    return it == windows_.end() ? std::vector<DrawCall>() : it->second.lastPaint;
}

std::optional<SimWindow> SimWindows::window(WindowHandle handle) const {
    std::lock_guard guard(lock_);
    const auto it = windows_.find(handle);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

std::vector<SimWindow> SimWindows::liveWindows() const {
    std::lock_guard guard(lock_);
    std::vector<SimWindow> out;
    for (const auto& [handle, w] : windows_) {
        if (!w.destroyed) out.push_back(w);
    }
    return out;
}

std::optional<SimWindow> SimWindows::liveWindowTitled(std::string_view title) const {
    std::lock_guard guard(lock_);
    for (const auto& [handle, w] : windows_) {
        if (!w.destroyed && w.title == title) return w;
    }
    return std::nullopt;
}

WindowHandle SimWindows::capture() const {
    std::lock_guard guard(lock_);
    return capture_;
}

WindowHandle SimWindows::foregroundWindow() { return foreground(); }

std::optional<std::uint32_t> SimWindows::windowIntegrity(WindowHandle window) {
    std::lock_guard guard(lock_);
    if (const auto it = foreign_.find(window); it != foreign_.end()) return it->second;
    // Our own windows, and the desktop with nothing in front, run at our level.
    return kIntegrityMedium;
}

std::optional<std::uint32_t> SimWindows::ownIntegrity() { return kIntegrityMedium; }

void SimWindows::foreignForeground(WindowHandle window, std::optional<std::uint32_t> integrity) {
    std::lock_guard guard(lock_);
    foreign_[window] = integrity;
    foreground_ = window;
}

void SimWindows::setForegroundElevated(bool elevated) {
    WindowHandle window = 0;
    {
        std::lock_guard guard(lock_);
        window = ++nextForeign_;
    }
    foreignForeground(window, elevated ? kIntegrityHigh : kIntegrityMedium);
}

WindowHandle SimWindows::foreground() const {
    std::lock_guard guard(lock_);
    return foreground_;
}

std::vector<WindowHandle> SimWindows::invalidated() const {
    std::lock_guard guard(lock_);
    return {invalidated_.begin(), invalidated_.end()};
}

bool SimWindows::classRegistered() const {
    std::lock_guard guard(lock_);
    return !classes_.empty();
}

}  // namespace platform::sim
