#pragma once
// Integers written as text: the command line's number syntax, also used by
// the scripted inputs. Decimal takes an optional leading '+', and a '-' only
// for signed types; `parse_number` also takes a `0x` prefix for hexadecimal
// (digits 0-9, a-f, A-F; a '+' may follow the prefix). A value that does not
// fit its type is an error, never truncated. The messages are the standard
// integer-parse reasons: "cannot parse integer from empty string", "invalid
// digit found in string", "number too large to fit in target type" and
// "number too small to fit in target type".

#include <string_view>
#include <type_traits>

#include "base/error.hpp"

namespace kq::number {

namespace detail {

inline int digit_value(char c, int radix) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < radix ? v : -1;
}

template <typename T>
Result<T> parse_radix(std::string_view text, int radix) {
    static_assert(std::is_integral_v<T>);
    if (text.empty()) return invalid_data("cannot parse integer from empty string");
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // A sign alone, or a minus before an unsigned value, is no digit.
        if (text.empty() || (negative && !std::is_signed_v<T>)) return invalid_data("invalid digit found in string");
    }
    T value = 0;
    for (const char c : text) {
        const int d = digit_value(c, radix);
        if (d < 0) return invalid_data("invalid digit found in string");
        T scaled = 0;
        const bool overflow = __builtin_mul_overflow(value, static_cast<T>(radix), &scaled) ||
                              (negative ? __builtin_sub_overflow(scaled, static_cast<T>(d), &value)
                                        : __builtin_add_overflow(scaled, static_cast<T>(d), &value));
        if (overflow) {
            return invalid_data(
                "{}", negative ? "number too small to fit in target type" : "number too large to fit in target type");
        }
    }
    return value;
}

}  // namespace detail

template <typename T>
Result<T> parse_decimal(std::string_view text) {
    return detail::parse_radix<T>(text, 10);
}

template <typename T>
Result<T> parse_number(std::string_view text) {
    if (text.starts_with("0x")) return detail::parse_radix<T>(text.substr(2), 16);
    return detail::parse_radix<T>(text, 10);
}

}  // namespace kq::number
