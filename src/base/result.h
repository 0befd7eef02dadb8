#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace base {

// What kind of failure an error is, for the callers that act differently on it. Only the kinds
// some caller tells apart are here; everything else is Other and is reported by its text.
enum class ErrorKind {
    Other,
    NotFound,    // no file, folder, key or value of that name
    Exists,      // something already has that name
    EndOfInput,  // the input stopped before the value it held was complete
};

// A failure: one human-readable text, the one that reaches the user, and its kind.
class Error {
public:
    Error() = default;
    explicit Error(std::string text) : text_(std::move(text)) {}
    Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    ErrorKind kind() const { return kind_; }
    bool is(ErrorKind kind) const { return kind_ == kind; }
    const std::string& text() const { return text_; }
    bool operator==(const Error&) const = default;

private:
    ErrorKind kind_ = ErrorKind::Other;
    std::string text_;
};

// An outer step reports an inner failure as "outer: inner", of the inner failure's kind: a file
// that is missing stays missing, whatever step was reading it.
inline Error wrap(std::string_view outer, const Error& inner) {
    std::string text(outer);
    text += ": ";
    text += inner.text();
    return Error(inner.kind(), std::move(text));
}

// A value or the failure that prevented it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// Success with nothing to report, or a failure ("an error or none").
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    bool failed_ = false;
    Error error_;
};

using Status = Result<void>;

}  // namespace base
