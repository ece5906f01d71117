#pragma once
// Rigging the PlayStation generator x = x * 1103515245 + 12345 in tests: the
// state whose next step gives a chosen word.

#include <cstdint>

namespace kq::test {

// The state s with s * 1103515245 + 12345 == wanted (mod 2^32).
constexpr std::uint32_t rng_state_before(std::uint32_t wanted) {
    // The inverse of 1103515245 modulo 2^32 by Newton's iteration.
    std::uint32_t inv = 1103515245u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 1103515245u * inv;
    return (wanted - 12345u) * inv;
}

// The state whose next step has `value` as its (x >> 16) & 0x7fff.
constexpr std::uint32_t rng_state_for_value(std::uint16_t value) {
    return rng_state_before(static_cast<std::uint32_t>(value & 0x7fff) << 16);
}

}  // namespace kq::test
