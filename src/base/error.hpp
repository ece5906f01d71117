#pragma once
// The one error type of the project. Every operation that can fail returns
// std::expected<T, Error>; nothing is thrown across a module boundary.

#include <expected>
#include <fmt/format.h>
#include <string>
#include <utility>

namespace kq {

enum class ErrorKind {
    InvalidData,  // the input does not have the expected shape
    NotFound,     // a named thing (file, entry) does not exist
    Io,           // the operating system reported a failure
};

struct Error {
    ErrorKind kind = ErrorKind::InvalidData;
    std::string message;

    bool operator==(const Error&) const = default;
};

template <typename T>
using Result = std::expected<T, Error>;

// Result of an operation that returns nothing on success.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> make_error(ErrorKind kind, std::string message) {
    return std::unexpected<Error>(Error{kind, std::move(message)});
}

template <typename... Args>
std::unexpected<Error> invalid_data(fmt::format_string<Args...> format, Args&&... args) {
    return make_error(ErrorKind::InvalidData, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
std::unexpected<Error> not_found(fmt::format_string<Args...> format, Args&&... args) {
    return make_error(ErrorKind::NotFound, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
std::unexpected<Error> io_error(fmt::format_string<Args...> format, Args&&... args) {
    return make_error(ErrorKind::Io, fmt::format(format, std::forward<Args>(args)...));
}

// An error with the same kind and a new message (for example with a prefix).
inline std::unexpected<Error> with_message(const Error& error, std::string message) {
    return make_error(error.kind, std::move(message));
}

}  // namespace kq

#define KQ_CONCAT_INNER(a, b) a##b
#define KQ_CONCAT(a, b) KQ_CONCAT_INNER(a, b)

// KQ_TRY(auto value, expression): evaluates a Result; on failure returns its
// error from the enclosing function, otherwise declares `value` from it.
#define KQ_TRY(decl, expr)                                                                                      \
    auto KQ_CONCAT(kq_try_, __LINE__) = (expr);                                                                 \
    if (!KQ_CONCAT(kq_try_, __LINE__)) return std::unexpected(std::move(KQ_CONCAT(kq_try_, __LINE__).error())); \
    decl = std::move(*KQ_CONCAT(kq_try_, __LINE__))

// KQ_CHECK(expression): evaluates a Status (or any Result) and returns its
// error from the enclosing function on failure.
#define KQ_CHECK(expr)                                                                    \
    do {                                                                                  \
        auto kq_check_result = (expr);                                                    \
        if (!kq_check_result) return std::unexpected(std::move(kq_check_result.error())); \
    } while (false)
