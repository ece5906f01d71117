#include "formats/menus/shop.hpp"

#include <algorithm>
#include <fmt/format.h>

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

std::string kind_name(std::uint8_t kind) {
    static constexpr std::array<const char*, 12> kNames{"Buy",     "Sell",     "Recycle", "Skyrel",
                                                        "Keeper",  "Kepra",    "Merit",   "MeritCards",
                                                        "CardBuy", "CardSell", "Jukebox", "Schedule"};
    if (kind < kNames.size()) return kNames[kind];
    return fmt::format("kind {}", kind);
}

bool run_counter(ShopCounter&, CounterContext&) { return false; }

bool run_counter_second_host(ShopCounter&, CounterContext&) { return false; }

BagItems collect_bag_items(const game_state::Inventory& bag, std::span<const std::uint8_t> goods, std::size_t slots) {
    BagItems out;
    const std::size_t n = std::min({slots, bag.usable_slots(), bag.types.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t item = bag.types[i];
        if (item == game_state::kEmptySlot) continue;
        const std::uint64_t at = std::uint64_t{item} * kGoodsRecordSize + kGoodsSellableByte;
        const bool sellable = at < goods.size() && goods[at] != 0;
        out.entries.push_back({item, static_cast<std::uint8_t>((bag.amounts[i] & 0x7F) | (sellable ? 0x80 : 0))});
    }
    out.found = !out.entries.empty();
    return out;
}

}  // namespace kq::shop
