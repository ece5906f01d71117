#pragma once
// The game's font, and the readers of bytes and zero-terminated strings that
// the boot executable holds at PlayStation addresses.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::font {

using Bytes = std::vector<std::uint8_t>;

// `length` bytes at `address`, checked by the executable's address rule.
Result<Bytes> exe_bytes(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address,
                        std::uint64_t length);

// The bytes from `address` up to, not including, the first zero byte; the
// search runs to the end of the file's bytes.
Result<Bytes> exe_string(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address);

// `count` strings through a table of 32-bit pointers at `address`; a zero
// pointer gives an empty string.
Result<std::vector<Bytes>> exe_string_table(std::span<const std::uint8_t> image, const exe::PsxExe& header,
                                            std::uint32_t address, std::uint32_t count);

}  // namespace kq::font
