#pragma once
// Fixed-size tables at PlayStation addresses of the boot executable, read
// through the checked address rule of exe.hpp: byte blocks, runs of records,
// and runs of little-endian 16- and 32-bit values.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::exe {

template <std::size_t N>
using Block = std::array<std::uint8_t, N>;

// N bytes at `address`.
template <std::size_t N>
Result<Block<N>> read_block(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const View b, exe_address_range(exe, address, N));
    Block<N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = b[i];
    return out;
}

// Count records of Size bytes, one after the other from `address`.
template <std::size_t Count, std::size_t Size>
Result<std::array<Block<Size>, Count>> read_records(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const View b, exe_address_range(exe, address, Count * Size));
    std::array<Block<Size>, Count> out{};
    for (std::size_t r = 0; r < Count; ++r) {
        for (std::size_t i = 0; i < Size; ++i) out[r][i] = b[r * Size + i];
    }
    return out;
}

// N little-endian 16-bit values (T: std::int16_t or std::uint16_t).
template <typename T, std::size_t N>
Result<std::array<T, N>> read_16s(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const View b, exe_address_range(exe, address, 2 * N));
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<T>(bytes::le16(b.data() + 2 * i));
    return out;
}

// N little-endian 32-bit values (T: std::int32_t or std::uint32_t).
template <typename T, std::size_t N>
Result<std::array<T, N>> read_32s(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const View b, exe_address_range(exe, address, 4 * N));
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<T>(bytes::le32(b.data() + 4 * i));
    return out;
}

}  // namespace kq::exe
