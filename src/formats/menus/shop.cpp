#include "formats/menus/shop.hpp"

#include "base/bytes.hpp"

namespace kq::shop {

Result<ShopTables> load_tables(std::span<const std::uint8_t> overlay) {
    constexpr std::uint64_t offset = kTablesAddress - kOverlayBase;
    constexpr std::uint64_t length = 2 * kTableValues;
    if (!bytes::in_range(overlay.size(), offset, length)) {
        return invalid_data("0x{:08x}+{} is past the shop overlay", kTablesAddress, length);
    }
    ShopTables t;
    for (std::size_t i = 0; i < kTableValues; ++i) t.values[i] = bytes::le16(overlay.data() + offset + 2 * i);
    return t;
}

}  // namespace kq::shop
