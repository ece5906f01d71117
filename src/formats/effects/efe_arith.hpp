#pragma once
// The effect machine's 32-bit arithmetic: its registers are 32-bit words, so
// sums and products wrap as on the console, while results handed to the
// screen and the world are clamped to the 32-bit range.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kq::efe_engine::arith {

// A register's bits read as unsigned.
constexpr std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The low 32 bits of a wider result, as the console's register keeps them.
constexpr std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// A wider result clamped to the 32-bit range.
constexpr std::int32_t saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace kq::efe_engine::arith
