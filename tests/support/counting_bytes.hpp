#pragma once
// Runs of bytes that tell copies apart: first, first + step, first + 2 * step, ...

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kq::test {

inline std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first, std::uint8_t step = 1) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + step * i);
    return out;
}

}  // namespace kq::test
