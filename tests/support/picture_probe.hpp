#pragma once
// Pixel probes on RGBA8 pictures of the software-drawn screens (320 pixels
// a row unless told otherwise).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kq::test {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr Rgba kClear{0, 0, 0, 0};

inline Rgba rgba_at(std::span<const std::uint8_t> picture, std::uint32_t x, std::uint32_t y,
                    std::uint32_t width = 320) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
}

// A 15-bit colour as an opaque pixel, each channel widened by repeating its
// top bits.
constexpr Rgba opaque15(std::uint16_t c) {
    const auto five = [](std::uint32_t v) { return static_cast<std::uint8_t>((v & 31) << 3 | (v & 31) >> 2); };
    return {five(c), five(c >> 5), five(c >> 10), 255};
}

}  // namespace kq::test
