#pragma once

// The one owner of an operating-system handle: move-only, closes on destruction. One line per
// handle kind, e.g.
//   using KernelHandle = base::UniqueHandle<HANDLE, closeKernelHandle>;
// where `Close` is a plain function taking the handle. `Invalid` is the value that owns nothing.

#include <utility>

namespace base {

template <class T, auto Close, T Invalid = T{}>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Invalid)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, Invalid));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid; }

    // Closes what is owned and takes `handle` instead.
    void reset(T handle = Invalid) {
        if (handle_ != Invalid) Close(handle_);
        handle_ = handle;
    }
    // Gives up ownership without closing.
    [[nodiscard]] T release() { return std::exchange(handle_, Invalid); }
    // For APIs that write a new handle through a pointer: closes what is owned first.
    T* put() {
        reset();
        return &handle_;
    }

private:
    T handle_ = Invalid;
};

}  // namespace base
