#pragma once
// The bits of the 16-bit PlayStation pad word as the game reads it: a set bit
// is a button held down. Every screen and machine that steps on pad words
// names its buttons from here.

#include <cstdint>

namespace kq::pad {

inline constexpr std::uint16_t kPadL2 = 0x0001;
inline constexpr std::uint16_t kPadR2 = 0x0002;
inline constexpr std::uint16_t kPadL1 = 0x0004;
inline constexpr std::uint16_t kPadR1 = 0x0008;
inline constexpr std::uint16_t kPadTriangle = 0x0010;
inline constexpr std::uint16_t kPadCircle = 0x0020;
inline constexpr std::uint16_t kPadCross = 0x0040;
inline constexpr std::uint16_t kPadSquare = 0x0080;
inline constexpr std::uint16_t kPadSelect = 0x0100;
inline constexpr std::uint16_t kPadStart = 0x0800;
inline constexpr std::uint16_t kPadUp = 0x1000;
inline constexpr std::uint16_t kPadRight = 0x2000;
inline constexpr std::uint16_t kPadDown = 0x4000;
inline constexpr std::uint16_t kPadLeft = 0x8000;

}  // namespace kq::pad
