#pragma once
// The shop's built-in tables of the shop overlay SHOP_REL.BIN.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::shop {

// SHOP_REL.BIN is the memory image loaded at this address.
inline constexpr std::uint32_t kOverlayBase = 0x80080800;
inline constexpr std::uint32_t kTablesAddress = 0x800881f8;
inline constexpr std::size_t kTableValues = 63;

struct ShopTables {
    std::array<std::uint16_t, kTableValues> values{};

    bool operator==(const ShopTables&) const = default;
};

// The 63 little-endian 16-bit values at 0x800881f8 (offset 31224); an overlay
// shorter than 31350 bytes fails with "0x800881f8+126 is past the shop overlay".
Result<ShopTables> load_tables(std::span<const std::uint8_t> overlay);

}  // namespace kq::shop
