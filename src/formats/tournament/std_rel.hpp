#pragma once
// The tournament overlay STD_REL.BIN: a memory image loaded at kLoadAddress,
// read by PlayStation address.

#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::std_rel {

inline constexpr std::uint32_t kLoadAddress = 0x80052ae0;

// The n bytes at `address`; fails with "0x{address}+{n} is past STD_REL.BIN"
// when they do not lie wholly in the file.
Result<std::span<const std::uint8_t>> range(std::span<const std::uint8_t> file, std::uint32_t address, std::uint64_t n);

}  // namespace kq::std_rel
