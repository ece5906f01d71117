#include "formats/menus/shop.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::shop {

Result<ShopTables> load_tables(std::span<const std::uint8_t> overlay) {
    constexpr std::uint64_t length = 2 * kTableValues;
    const auto range =
        exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, kTablesAddress, length);
    if (!range) return invalid_data("0x{:08x}+{} is past the shop overlay", kTablesAddress, length);
    ShopTables t;
    for (std::size_t i = 0; i < kTableValues; ++i) t.values[i] = bytes::le16(range->data() + 2 * i);
    return t;
}

}  // namespace kq::shop
