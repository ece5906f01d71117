/*
 * Drives a shop counter: it turns stock, bag, album and money into lists of 16-bit entries and
 * steps a small state machine that talks, asks, reads the pad and settles trades. A call to run
 * first resolves the wait the counter stands on (text, question or list), then goes through
 * kind_step, whose step tables answer with a new wait, a further step or the end. ShopCounter
 * holds the lists, the open deal and the step, while CounterContext holds the money, bag and album
 * that trades change. Flag bits in an entry say whether it may be chosen, and their place differs
 * by kind, so a list builder and the branch of choose that reads it must change together.
 */
#include "formats/menus/shop.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/pad.hpp"
#include "formats/script/script.hpp"
#include "formats/script/vm.hpp"

namespace kq::shop {

// The whole range is checked before a value is read, so the loop needs no bounds test of its own.
// Each value is a little-endian 16-bit word, hence the length of two bytes a value.
Result<ShopTables> load_tables(std::span<const std::uint8_t> overlay) {
    constexpr std::uint64_t length = 2 * kTableValues;
    const auto range =
        exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, kTablesAddress, length);
    if (!range) return invalid_data("0x{:08x}+{} is past the shop overlay", kTablesAddress, length);
    ShopTables t;
    for (std::size_t i = 0; i < kTableValues; ++i) t.values[i] = bytes::le16(range->data() + 2 * i);
    return t;
}

// The names stand in the order of the kind values, so a new kind must be added at the same place
// here. A value past the table gives its number, for example "kind 12".
std::string kind_name(std::uint8_t kind) {
    static constexpr std::array<const char*, 12> kNames{"Buy",     "Sell",     "Recycle", "Skyrel",
                                                        "Keeper",  "Kepra",    "Merit",   "MeritCards",
                                                        "CardBuy", "CardSell", "Jukebox", "Schedule"};
    if (kind < kNames.size()) return kNames[kind];
    return fmt::format("kind {}", kind);
}

// An empty list, or a highlight past its end, reads as kEmptyRow, which callers treat as nothing
// chosen.
std::uint16_t ShopList::chosen() const {
    const std::size_t i = chosen_index();
    return i < entries.size() ? entries[i] : kEmptyRow;
}

// ---- Tables ----

namespace {

constexpr std::int32_t kMoneyCap = 999999;
constexpr std::int16_t kMeritCap = 9999;
constexpr std::size_t kRecycledCounts = 78;
constexpr std::size_t kStockTypes = 128;

// The low byte of an entry. In the route list of collect_table_rows this byte also carries the
// affordable flag in bit 7, so there it is not the bare row.
std::uint8_t entry_id(std::uint16_t entry) { return static_cast<std::uint8_t>(entry & 0xFF); }
// Bits 8 to 14; bit 15 is left out because several lists use it as a flag. Entry 0x8305 gives id 5
// and count 3.
std::uint8_t entry_count(std::uint16_t entry) { return static_cast<std::uint8_t>((entry >> 8) & 0x7F); }
// Packs id and high byte without masking: an id above 255 would spill into the flags. With id 5
// and high 0x83 the result is 0x8305.
std::uint16_t entry(std::uint32_t id, std::uint32_t high) { return static_cast<std::uint16_t>((high << 8) | id); }

// The record of `item` in the item table, none past its whole records.
std::optional<bytes::View> item_record(std::span<const std::uint8_t> catalog, std::uint32_t item) {
    // item_count counts whole records, so a cut-off record at the end is treated as no item.
    if (item >= item_count(catalog)) return std::nullopt;
    return catalog.subspan(std::size_t{item} * kGoodsRecordSize, kGoodsRecordSize);
}

// Takes 64 bits so that a sum or product of price and count is still exact when it is clamped to
// 0..999999.
std::int32_t clamp_money(std::int64_t money) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(money, 0, kMoneyCap));
}
std::int16_t clamp_merit(std::int64_t merit) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(merit, 0, kMeritCap));
}
// Limits a 64-bit result to the 16 bits of the counter's price field instead of letting it wrap.
std::int16_t clamp_i16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

// Writes item records in the byte layout that item_price, item_merit_price and item_sellable read
// back. Record i lands at i * kGoodsRecordSize, so an item's id is its index, and bytes not
// written below stay 0.
std::vector<std::uint8_t> catalog_of(std::span<const item_box::ItemRecord> items) {
    std::vector<std::uint8_t> out(items.size() * kGoodsRecordSize, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const item_box::ItemRecord& r = items[i];
        std::uint8_t* p = out.data() + i * kGoodsRecordSize;
        const auto price = static_cast<std::uint32_t>(r.price);
        // Lowest byte first, to match the little-endian read in item_price: a price of 0x1234
        // becomes 34 12 00 00.
        for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(price >> (8 * b));
        const auto merit = static_cast<std::uint16_t>(r.merit_price);
        p[4] = static_cast<std::uint8_t>(merit);
        p[5] = static_cast<std::uint8_t>(merit >> 8);
        p[6] = static_cast<std::uint8_t>(r.category);
        p[7] = static_cast<std::uint8_t>(r.category >> 8);
        p[8] = r.use_class;
        // Any nonzero value here makes item_sellable answer true, which lets the item be sold.
        p[kGoodsSellableByte] = r.discard;
        p[10] = r.palette_row;
    }
    return out;
}

// Rounds down, so an incomplete last record does not count.
std::size_t item_count(std::span<const std::uint8_t> catalog) { return catalog.size() / kGoodsRecordSize; }

// An unknown item and a negative stored price both give 0. Callers therefore can't tell "free"
// from "no such item", and deal_for guards its division against 0.
std::int32_t item_price(std::span<const std::uint8_t> catalog, std::uint32_t item) {
    const auto r = item_record(catalog, item);
    if (!r) return 0;
    return std::max(bytes::le32s(r->data()), 0);
}

// 0 stands for "no merit price" as well as for an unknown item; merit_list leaves both out.
std::int16_t item_merit_price(std::span<const std::uint8_t> catalog, std::uint32_t item) {
    const auto r = item_record(catalog, item);
    if (!r) return 0;
    return std::max<std::int16_t>(bytes::le16s(r->data() + 4), 0);
}

bool item_sellable(std::span<const std::uint8_t> catalog, std::uint32_t item) {
    const auto r = item_record(catalog, item);
    return r && (*r)[kGoodsSellableByte] != 0;
}

// Divides rather than multiplies to test the id, so a partial last record is refused and a large
// id cannot overflow the check.
std::optional<CardRecord> card_record(std::span<const std::uint8_t> cards, std::uint32_t id) {
    if (id >= cards.size() / kCardRecordSize) return std::nullopt;
    const std::uint8_t* p = cards.data() + std::size_t{id} * kCardRecordSize;
    return CardRecord{bytes::le16s(p), p[2], p[3]};
}

// A card without a record is priced as rarity 4. A rarity past the five classes costs 0.
std::int32_t class_price(std::span<const std::int32_t, 5> prices, std::span<const std::uint8_t> cards,
                         std::uint32_t id) {
    const auto card = card_record(cards, id);
    const std::uint8_t rarity = card ? card->rarity : 4;
    return rarity < prices.size() ? prices[rarity] : 0;
}

// Two cards share a byte, the even one in the low four bits. Card 5 is the high half of byte 2. A
// card past the album counts 0.
std::uint8_t album_count(const Album& album, std::uint32_t card) {
    if (card >= kAlbumCards) return 0;
    const std::uint8_t byte = album[card / 2];
    return card % 2 == 0 ? byte & 0x0F : byte >> 4;
}

// Replaces one half of the byte and keeps the neighbouring card's count. The count is cut to four
// bits, so 16 would be stored as 0; callers limit it before they store. A card past the album is
// ignored.
void set_album_count(Album& album, std::uint32_t card, std::uint8_t count) {
    if (card >= kAlbumCards) return;
    std::uint8_t& byte = album[card / 2];
    if (card % 2 == 0)
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (count & 0x0F));
    else
        byte = static_cast<std::uint8_t>((byte & 0x0F) | ((count & 0x0F) << 4));
}

// Whether at least one more piece of the type can go in. The first stack of the type decides: when
// it is full the answer is no even with a free slot, so an item is not spread over a second stack.
// Without a stack, a free slot is needed.
bool fits(const game_state::Inventory& bag, std::uint8_t type) {
    const std::size_t n = bag.usable_slots();
    bool free = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (bag.types[i] == game_state::kEmptySlot) free = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (bag.types[i] != type) continue;
        // The two tests differ for an amount above kMaxStack, which counts as fitting while a slot
        // is free and as full otherwise.
        if (free) return bag.amounts[i] != game_state::kMaxStack;
        return bag.amounts[i] < game_state::kMaxStack;
    }
    return free;
}

// Partner kinds that earn the discount: quantity_choice charges them 90 percent, and the step
// tables pick another line of thanks.
bool discount_kind(std::uint8_t partner_kind) {
    static constexpr std::array<std::uint8_t, 8> kKinds{1, 2, 15, 16, 29, 30, 43, 44};
    return std::ranges::find(kKinds, partner_kind) != kKinds.end();
}

// ---- Lists ----

BuiltList build_offer(std::span<const std::uint8_t, 128> stock, std::span<const std::uint8_t> catalog,
                      const game_state::Inventory& bag, std::int32_t money) {
    BuiltList out;
    // Type 0 is skipped, so a stock flag at index 0 puts nothing on offer.
    for (std::uint32_t type = 1; type < kStockTypes; ++type) {
        if (stock[type] == 0) continue;
        // Items that are too dear or don't fit stay in the list with a high byte of 0, which
        // deal_for refuses. With nothing buyable, `any` stays false though the list may have
        // entries.
        const bool buyable = item_price(catalog, type) <= money && fits(bag, static_cast<std::uint8_t>(type));
        out.list.entries.push_back(entry(type, buyable ? 1 : 0));
        out.any = out.any || buyable;
    }
    return out;
}

// Makes one entry for each usable slot, empty ones included, so that a row number equals a slot
// number.
ShopList sale_list(const game_state::Inventory& bag, std::span<const std::uint8_t> catalog) {
    ShopList out;
    for (std::size_t i = 0; i < bag.usable_slots(); ++i) {
        const std::uint8_t type = bag.types[i];
        if (type == game_state::kEmptySlot) {
            out.entries.push_back(kEmptyRow);
            continue;
        }
        // Bit 7 of the high byte ends up as bit 15 of the entry, the sellable flag that deal_for
        // tests. A sellable stack of 12 pieces of item 7 becomes 0x8C07.
        const std::uint32_t flags = item_sellable(catalog, type) ? 0x80 : 0;
        out.entries.push_back(entry(type, (bag.amounts[i] & 0x7F) | flags));
    }
    return out;
}

std::vector<std::uint16_t> stock_entries(std::span<const std::uint8_t> counts, std::span<const std::uint8_t> ids,
                                         std::size_t start, std::span<const std::uint8_t> catalog, std::int32_t money) {
    std::vector<std::uint16_t> out;
    // Counts and ids are parallel arrays, so the walk ends with the shorter of them or at 78
    // entries.
    const std::size_t end = std::min({ids.size(), kRecycledCounts, counts.size()});
    for (std::size_t i = start; i < end; ++i) {
        const std::uint8_t count = counts[i];
        if (count == 0) continue;
        const std::uint8_t id = ids[i];
        // Bit 15 of the entry marks that the money covers one piece. Three affordable pieces of
        // item 20 give 0x8314, and 0x0314 when the money is short.
        const std::uint32_t high = money >= item_price(catalog, id) ? (count | 0x80u) : count;
        out.push_back(static_cast<std::uint16_t>((high << 8) + id));
    }
    return out;
}

ShopList merit_list(std::span<const std::uint8_t> catalog, const game_state::Inventory& bag, std::int16_t merit) {
    ShopList out;
    // Stops before kEmptyRow: an item with that id would be taken for an empty row, and larger ids
    // would not fit the low byte.
    const std::size_t n = std::min<std::size_t>(item_count(catalog), kEmptyRow);
    for (std::uint32_t id = 0; id < n; ++id) {
        const std::int16_t price = item_merit_price(catalog, id);
        if (price == 0) continue;
        // The flag needs both enough merit and room in the bag. It is a snapshot, which is why
        // merit_step tests both again when the trade is made.
        const bool choosable = merit >= price && fits(bag, static_cast<std::uint8_t>(id));
        out.entries.push_back(entry(id, choosable ? 1 : 0));
    }
    return out;
}

BuiltList album_list(const Album& album) {
    BuiltList out;
    // Cards that are not owned still take a row, so row 0 is card 1 and row 63 is card 64. The
    // `any` flag tells whether at least one card is owned.
    for (std::uint32_t id = 1; id <= 64; ++id) {
        const std::uint8_t count = album_count(album, id);
        out.list.entries.push_back(count > 0 ? entry(id, count) : kEmptyRow);
        out.any = out.any || count > 0;
    }
    return out;
}

BuiltList day_list(std::span<const std::uint8_t, 6> daily, const Album& album, std::span<const std::uint8_t> cards,
                   std::span<const std::int32_t, 5> prices, std::int32_t money) {
    BuiltList out;
    // A sold place stays as an empty row. card_confirm uses the row number as an index into the
    // same daily array, so rows must not be closed up here.
    for (const std::uint8_t id : daily) {
        if (id == kEmptyRow) {
            out.list.entries.push_back(kEmptyRow);
            continue;
        }
        const std::uint8_t count = album_count(album, id);
        const bool buyable = count < kAlbumMax && money >= class_price(prices, cards, id);
        // Bit 8 means the card can be bought and bit 9 that the album has none of it. A new,
        // affordable card 10 becomes 0x030A; the same card with too little money is 0x020A.
        out.list.entries.push_back(entry(id, (buyable ? 1u : 0u) | (count == 0 ? 2u : 0u)));
        // Set for a card that cannot be bought too, so the counter opens as long as one place is
        // unsold.
        out.any = true;
    }
    return out;
}

ShopList collect_table_rows(std::span<const std::uint8_t, 6> flags, std::int32_t money) {
    ShopList out;
    for (std::uint32_t row = 0; row < kSkyrelRoutes.size(); ++row) {
        if (flags[row] == 0) continue;
        // The row sits in the low seven bits and the affordable flag in bit 7 of the same byte,
        // unlike the other lists. Row 2 is 0x82 when the fare is covered and 0x02 when it is not,
        // so readers must mask with 0x7F.
        out.entries.push_back(static_cast<std::uint16_t>(row | (money >= kSkyrelRoutes[row].fare ? 0x80 : 0)));
    }
    return out;
}

// Builds both sides of the keeper's screen. Bit 15 of an entry means that the opposite side can
// take at least one piece, so any transfer makes the flags of both lists out of date.
KeeperLists keeper_lists(std::span<const std::uint8_t, 128> kept, const game_state::Inventory& bag) {
    KeeperLists out;
    // Both lists show five rows; follow_item and move_in_list scroll by this height.
    out.kept.rows = out.bag.rows = 5;
    for (std::uint32_t type = 0; type < kStockTypes; ++type) {
        if (kept[type] == 0) continue;
        const std::uint32_t flag = fits(bag, static_cast<std::uint8_t>(type)) ? 0x80 : 0;
        out.kept.entries.push_back(entry(type, (kept[type] & 0x7F) | flag));
    }
    for (std::size_t i = 0; i < bag.usable_slots(); ++i) {
        const std::uint8_t type = bag.types[i];
        if (type == game_state::kEmptySlot) {
            out.bag.entries.push_back(kEmptyRow);
            continue;
        }
        // A type past the keeper's 128 cannot be kept.
        const std::uint32_t flag = type < kStockTypes && kept[type] != game_state::kMaxStack ? 0x80 : 0;
        out.bag.entries.push_back(entry(type, (bag.amounts[i] & 0x7F) | flag));
    }
    return out;
}

KepraLists kepra_lists(std::uint8_t page, const game_state::Inventory& bag) {
    KepraLists out;
    // A page past the last one gives two empty lists, and this test keeps the table index below in
    // range.
    if (page >= kKepraPages) return out;
    for (std::size_t row = 0; row < 3; ++row) {
        // Three trades a page: page 2, row 1 is trade 7. kepra_step works out the same number to
        // find the gift.
        const std::size_t t = std::size_t{page} * 3 + row;
        const std::uint8_t asked = kKepraAsked[t];
        out.asked.entries.push_back(entry(asked, bag.count_of(asked) > 0 ? 0x80 : 0));
        out.given.entries.push_back(kKepraGiven[t]);
    }
    return out;
}

std::vector<std::uint16_t> music_entries(std::size_t songs, bool last_song) {
    // Entries are plain song numbers from 0. Song 62 is held back unless last_song is set, and a
    // shorter song list ends the loop earlier.
    const std::size_t end = std::min<std::size_t>(songs, last_song ? 63 : 62);
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < end; ++i) out.push_back(static_cast<std::uint16_t>(i));
    return out;
}

// Turns the chosen entry into a deal, or gives none when the entry's flag forbids it or not a
// single piece could change hands. The deal's max is the smallest of what is there, what the bag
// can take and what the money pays for.
std::optional<ShopDeal> deal_for(ShopKind kind, const ShopList& list, std::span<const std::uint8_t> catalog,
                                 const game_state::Inventory& bag, std::int32_t money) {
    const std::uint16_t chosen = list.chosen();
    const std::uint8_t id = entry_id(chosen);
    if (id == kEmptyRow) return std::nullopt;
    std::int64_t price = item_price(catalog, id);
    std::int64_t max = 0;
    switch (kind) {
        case ShopKind::Sell:
            if ((chosen & 0x8000) == 0) return std::nullopt;
            max = entry_count(chosen);
            // Selling pays half, rounded down: an item priced 25 brings 12.
            price /= 2;
            break;
        case ShopKind::Recycle:
            if ((chosen & 0x8000) == 0) return std::nullopt;
            // A recycled item that cannot go into the bag would be paid for
            // and lost.
            if (!fits(bag, id)) return std::nullopt;
            max = entry_count(chosen);
            break;
        case ShopKind::Buy:
            if ((chosen & 0xFF00) == 0) return std::nullopt;
            // The shop's stock has no count, so the size of a stack is the starting limit.
            max = game_state::kMaxStack;
            break;
        default: return std::nullopt;
    }
    if (kind != ShopKind::Sell) {
        // Capped so that the room worked out on the next line cannot become negative.
        const std::int64_t held = std::min<std::int64_t>(bag.count_of(id), game_state::kMaxStack);
        max = std::min<std::int64_t>(max, game_state::kMaxStack - held);
        // Divides when the money does not cover the whole amount: 250 money at a price of 100
        // leaves a max of 2. The price test avoids a division by 0. The limit is taken at full
        // price, so the reduced charge of a discount stays within the money as well.
        if (price > 0 && money < price * max) max = std::max<std::int64_t>(money, 0) / price;
    }
    // Nothing of it can be taken: a deal of one piece would take the money
    // and give nothing.
    if (max <= 0) return std::nullopt;
    // The count starts at 1 and quantity_choice keeps it within 1..max.
    return ShopDeal{static_cast<std::uint32_t>(price), id, static_cast<std::uint8_t>(max), 1,
                    static_cast<std::uint8_t>(kind)};
}

// Draws a rarity, then a card of that rarity, advancing the caller's generator by two steps.
std::uint8_t draw_card(std::uint32_t& rng, std::span<const std::uint8_t> cards) {
    const auto next = [&rng] {
        // The multiplication wraps at 32 bits on purpose, and the result is 15 bits from the upper
        // half, 0..32767.
        rng = rng * 1103515245u + 12345u;
        return (rng >> 16) & 0x7FFF;
    };
    const std::uint32_t v = next();
    // Out of 32768 values rarity 0 gets 328 (about 1 percent), rarity 1 gets 1311 (4), rarity 2
    // gets 4915 (15), rarity 3 gets 9830 (30) and rarity 4 the other half.
    const std::uint8_t rarity = v <= 327 ? 0 : v <= 1638 ? 1 : v < 6554 ? 2 : v < 16384 ? 3 : 4;
    std::vector<std::uint8_t> ids;
    // Ids stop at the album's size, as a count for a card beyond it could not be stored.
    const std::size_t n = std::min<std::size_t>(cards.size() / kCardRecordSize, kAlbumCards);
    for (std::uint32_t id = 0; id < n; ++id) {
        if (card_record(cards, id)->rarity == rarity) ids.push_back(static_cast<std::uint8_t>(id));
    }
    // Drawn before the empty test, so the generator moves on by the same number of steps whether
    // or not the rarity has cards.
    const std::uint32_t pick = next();
    if (ids.empty()) return 1;
    // Scales the 15-bit draw to the list: 16384 with ten ids gives index 5. The draw is below
    // 32768, so the index stays below the list's size.
    return ids[(pick * ids.size()) >> 15];
}

// Packs an item with its flag: bit 0 set, the item from bit 8 and the flag in bit 16. An item past
// the catalogue gives the fallback in the item's place with bit 0 clear.
std::uint32_t bag_entry(std::uint8_t item, const BagEntryContext& context) {
    if (item >= item_count(context.catalog)) return std::uint32_t{context.fallback} << 8;
    // Reads the price raw instead of through item_price, so a negative price stays negative here
    // and does not take the branch for 0.
    const std::int32_t price = bytes::le32s(context.catalog.data() + std::size_t{item} * kGoodsRecordSize);
    if (price == 0) return std::uint32_t{item} * 768;
    std::uint32_t flag = context.own_flag ? 256 : 0;
    if (context.bag) {
        // The bag's size byte counts its slots; there are 30 at most.
        const std::size_t n = std::min<std::size_t>(context.bag->size, game_state::kBagSlots);
        for (std::size_t i = 0; i < n; ++i) {
            // One stack of the item that is not full is enough to set the flag, even when own_flag
            // is false.
            if (context.bag->types[i] == item && context.bag->amounts[i] != game_state::kMaxStack) flag = 256;
        }
    }
    // Comes last because too little value overrides both sources of the flag.
    if (context.value < price) flag = 0;
    // With the flag set, item 5 becomes 0x10501; without it, 0x501.
    return ((flag | item) << 8) + 1;
}

// ---- Lines ----

Result<std::uint64_t> line_text(bytes::View maphead, std::uint16_t section, std::uint8_t line) {
    return script::maphead_entry(maphead, section, line);
}

void show_line(vm::GameHost& host, const ShopCounter& counter, const CounterContext& context, std::uint8_t line,
               std::uint8_t speaker) {
    const auto offset = line_text(host.scripts().maphead, counter.section, line);
    if (!offset) {
        // A line that cannot be found is logged and left out. The caller still sets its wait, so
        // the counter carries on.
        host.log(fmt::format("shop line {}/{}: {}", counter.section, line, offset.error().message));
        return;
    }
    // The numbers go to the host ahead of the text, so the money, price and merit it holds are
    // current when the line opens.
    host.mirror_text_values({context.money, counter.price, context.merit});
    host.show_text(0, *offset, speaker, context.pstats);
}

// ---- The step ----

namespace {

using pad::kPadCircle;
using pad::kPadSquare;
using pad::kPadStart;
using vm::kPadCross;
using vm::kPadDown;
using vm::kPadLeft;
using vm::kPadR1;
using vm::kPadRight;
using vm::kPadTriangle;
using vm::kPadUp;

constexpr std::uint8_t kSoundMove = 2;
constexpr std::uint8_t kSoundAccept = 3;
constexpr std::uint8_t kSoundBack = 4;
constexpr std::uint8_t kSoundRefused = 11;

constexpr std::uint8_t kQuestioner = 253;  // the speaker of questions

// What a step of a kind's table leads to.
enum class Flow : std::uint8_t { Wait, Next, End };

// One step: the counter, its context and what it talks to. Without a host
// (the set-up scripts) nothing is shown or heard, texts end at once, a
// question takes its first answer and the pad is never pressed.
struct Run {
    // References, so the const methods below can still change the counter and context they point
    // to.
    ShopCounter& c;
    CounterContext& x;
    vm::GameHost* host = nullptr;
    // Read by say when there is no host; with a host the lines come from the host's own scripts.
    bytes::View maphead;
    std::uint16_t pressed = 0;
    // Held buttons act as modifiers of a press: R1 turns Up and Down into a jump to the end of a
    // list, and Circle turns them into steps of ten in the quantity choice.
    std::uint16_t held = 0;

    bool press(std::uint16_t bit) const { return (pressed & bit) != 0; }
    bool holds(std::uint16_t bit) const { return (held & bit) != 0; }
    void sound(std::uint8_t code) const {
        if (host) host->queue_sound({0, code});
    }
    void music(audio::MusicRequest request) const {
        if (host) host->request_counter_music(request);
    }
    // The HUD's money, price and merit.
    void hud() const {
        if (host) host->mirror_text_values({x.money, c.price, x.merit});
    }
    void say(std::uint8_t line, std::uint8_t speaker) const {
        if (host)
            show_line(*host, c, x, line, speaker);
        else
            (void)line_text(maphead, c.section, line);
    }
    void say(std::uint8_t line) const { say(line, c.owner); }

    // The waits: each leaves the counter on its waiting step.
    Flow wait_text(std::uint8_t next) const {
        // The step is parked at kStepWaiting, for which kind_step does nothing. run copies
        // after_wait into the step when the text is done.
        c.wait = kWaitText;
        c.after_wait = next;
        c.step = kStepWaiting;
        return Flow::Wait;
    }
    Flow text(std::uint8_t line, std::uint8_t next) const {
        say(line);
        return wait_text(next);
    }
    // Answer a leads to step first + a, so a step table must place the steps for the answers one
    // after another. With first 4 and three answers they are steps 4, 5 and 6.
    Flow question(std::uint8_t line, std::uint8_t answers, std::uint8_t first) const {
        say(line, kQuestioner);
        c.wait = kWaitQuestion;
        c.choices = answers;
        c.after_wait = first;
        c.step = kStepWaiting;
        return Flow::Wait;
    }
    Flow on_list() const {
        // There is no after_wait here: the list's own input handling picks the next step through
        // leave_list or a new wait.
        c.wait = kWaitList;
        c.step = kStepWaiting;
        return Flow::Wait;
    }
    Flow go(std::uint8_t step) const {
        // Returning Next makes run call the table again in the same call, so no frame passes
        // between the steps.
        c.step = step;
        return Flow::Next;
    }
    // Leaves the list for `step` (Triangle: back).
    void leave_list(std::uint8_t step) const {
        // Clearing the wait is what lets run go on into the step table; with kWaitList still set
        // it would return and stay on the list.
        c.wait = kWaitNone;
        c.step = step;
    }
    void drop_lists() const {
        c.list.reset();
        c.list2.reset();
    }
};

// ---- Pad handling of the lists ----

// Up and Down in a list; true when the press was one of them.
bool move_in_list(const Run& r, ShopList& list) {
    const std::size_t n = list.entries.size();
    // At least one row, so that rows - 1 below cannot wrap around.
    const std::size_t rows = std::max<std::size_t>(list.rows, 1);
    if (r.press(kPadUp)) {
        if (r.holds(kPadR1)) {
            list.top = list.cursor = 0;
            r.sound(kSoundMove);
        } else if (list.chosen_index() > 0) {
            // The highlight moves inside the window first, and the window scrolls once the
            // highlight is on its top row.
            if (list.cursor > 0)
                --list.cursor;
            else
                --list.top;
            r.sound(kSoundMove);
        } else {
            r.sound(kSoundRefused);
        }
        return true;
    }
    if (r.press(kPadDown)) {
        if (r.holds(kPadR1)) {
            // Shows the last full window: 20 entries in 6 rows give top 14. The result is held to
            // 255 because top is a single byte.
            list.top = static_cast<std::uint8_t>(std::min<std::size_t>(n > rows ? n - rows : 0, 255));
            // With 20 entries in 6 rows the cursor goes to 5, the bottom row; with 3 entries it
            // goes to 2, the last entry, and in an empty list to 0.
            list.cursor = static_cast<std::uint8_t>(n == 0 ? 0 : n < rows ? n - 1 : rows - 1);
            r.sound(kSoundMove);
        } else if (list.chosen_index() + 1 < n) {
            if (list.cursor + 1u < rows)
                ++list.cursor;
            else
                ++list.top;
            r.sound(kSoundMove);
        } else {
            r.sound(kSoundRefused);
        }
        return true;
    }
    return false;
}

// The open quantity choice.
void quantity_choice(const Run& r) {
    // Takes the pad for as long as the deal's kind is set. Up and Down change the count, Square
    // takes the maximum, Triangle drops the deal and returns to the list, and Cross settles it.
    ShopDeal& d = r.c.deal;
    if (r.press(kPadUp)) {
        if (d.count < d.max) {
            // A step of ten is made in full or not at all: with a max of 99, 85 becomes 95, and 95
            // stays. The move sound is heard either way while the count is below the max.
            if (!r.holds(kPadCircle))
                ++d.count;
            else if (d.count + 10 <= d.max)
                d.count = static_cast<std::uint8_t>(d.count + 10);
            r.sound(kSoundMove);
        }
    } else if (r.press(kPadDown)) {
        if (d.count > 1) {
            // The lower end works alike: 12 becomes 2 and 11 becomes 1, while 10 stays, so the
            // count does not fall below 1.
            if (!r.holds(kPadCircle))
                --d.count;
            else if (d.count >= 11)
                d.count = static_cast<std::uint8_t>(d.count - 10);
            r.sound(kSoundMove);
        }
    } else if (r.press(kPadTriangle)) {
        // Closes the choice: list_wait sends the pad here according to this field. The list and
        // its highlight are kept.
        d.kind = kNoDeal;
        r.sound(kSoundBack);
    } else if (r.press(kPadSquare)) {
        d.count = d.max;
        r.sound(kSoundAccept);
    } else if (r.press(kPadCross)) {
        // Copied before the deal is cleared further down, as the last line still needs the kind to
        // pick the next step.
        const ShopKind kind = static_cast<ShopKind>(d.kind);
        ShopCounter& c = r.c;
        CounterContext& x = r.x;
        // Widened to 64 bits so that count times price is exact before it is clamped.
        const std::int64_t count = d.count;
        if (kind == ShopKind::Sell) {
            x.money = clamp_money(x.money + count * d.price);
            x.bag.remove_item(d.item, d.count);
        } else if (kind == ShopKind::CardSell) {
            x.money = clamp_money(x.money + std::min<std::int64_t>(count * d.price, kMoneyCap));
            set_album_count(x.cards, d.item,
                            static_cast<std::uint8_t>(std::max<int>(album_count(x.cards, d.item) - d.count, 0)));
        } else {
            const bool discount = discount_kind(x.partner_kind);
            // Nine tenths, rounded down to a whole unit: 150 becomes 135 and 45 becomes 40.
            const std::int64_t unit = discount ? std::int64_t{d.price} * 90 / 100 : d.price;
            x.money = clamp_money(x.money - count * unit);
            x.bag.add_item(d.item, d.count);
            // After a discounted trade the counter's price holds the amount saved, not the amount
            // paid: three pieces at 150 give 3 * 15 = 45. Without a discount it is 0.
            c.price = discount ? clamp_i16(count * (d.price - unit)) : 0;
            if (kind == ShopKind::Recycle) {
                const std::size_t n = std::min(x.recycle_kinds.size(), kRecycledCounts);
                for (std::size_t i = 0; i < n; ++i) {
                    // The item is looked up by kind in the parallel array, and the first match
                    // alone loses the pieces, so the count is not taken off twice.
                    if (x.recycle_kinds[i] != d.item) continue;
                    x.recycled[i] = static_cast<std::uint8_t>(std::max<int>(x.recycled[i] - d.count, 0));
                    break;
                }
            }
        }
        // Done after the money has changed, so the log carries the new balance, and before the
        // kind is cleared, as the kind is logged too. Card sales are not logged.
        if (kind != ShopKind::CardSell) c.log = {d.kind, d.item, d.count, x.money};
        d.kind = kNoDeal;
        r.sound(kSoundAccept);
        // The lists go because their flags were worked out from the old money and bag; the step
        // tables build them again.
        r.drop_lists();
        // Step 7 of the buy and recycle tables says thanks and goes back to the question. A card
        // sale goes to step 4, which card_step does not list, so the counter ends.
        r.leave_list(kind == ShopKind::CardSell ? 4 : 7);
    }
}

// Opens the deal of the chosen entry: count 1 and sound 3, or sound 11.
void open_deal(const Run& r, ShopKind kind) {
    // Refuses with a sound when there is no list or deal_for finds nothing to trade. The wait
    // stays on the list, and from the next call the set deal kind sends the pad to
    // quantity_choice.
    if (!r.c.list) {
        r.sound(kSoundRefused);
        return;
    }
    const auto deal = deal_for(kind, *r.c.list, r.c.catalog, r.x.bag, r.x.money);
    if (!deal) {
        r.sound(kSoundRefused);
        return;
    }
    r.c.deal = *deal;
    r.sound(kSoundAccept);
}

// The highlight follows `item` in a rebuilt list: onto it while the list
// holds it; else in the keeper's list the window closes up, and the bag's
// list keeps its place.
void follow_item(ShopList& list, std::uint8_t item, bool keeper) {
    const std::size_t n = list.entries.size();
    const std::size_t rows = std::max<std::size_t>(list.rows, 1);
    // Finds the first row with the item; when the bag holds it in several slots the highlight goes
    // to the earliest.
    const auto at = std::ranges::find_if(list.entries, [item](std::uint16_t e) { return entry_id(e) == item; });
    if (at != list.entries.end()) {
        const std::size_t k = static_cast<std::size_t>(at - list.entries.begin());
        // Scrolls no further than needed: an item above the window becomes its top row, one below
        // it the bottom row. Item row 9 in a window of 5 gives top 5 and cursor 4.
        if (k < list.top) {
            list.top = static_cast<std::uint8_t>(k);
            list.cursor = 0;
        } else if (k >= list.top + rows) {
            list.top = static_cast<std::uint8_t>(k - rows + 1);
            list.cursor = static_cast<std::uint8_t>(rows - 1);
        } else {
            list.cursor = static_cast<std::uint8_t>(k - list.top);
        }
        return;
    }
    if (n == 0) {
        list.top = list.cursor = 0;
    } else if (keeper && list.top > 0 && list.top + rows >= n) {
        // Moves the window up a row when it reached the end of the shortened list. With nine
        // entries left and five rows, top 5 becomes 4 and no blank row stays at the bottom.
        --list.top;
    } else {
        // Pulls the highlight back to the last entry if the list became shorter than its place,
        // then sets the cursor again so that top plus cursor is still that row.
        const std::size_t k = std::min(n - 1, list.chosen_index());
        list.top = static_cast<std::uint8_t>(std::min<std::size_t>(list.top, k));
        list.cursor = static_cast<std::uint8_t>(k - list.top);
    }
}

// Builds both lists anew but carries over their window places, then follows the moved item.
// Without an item, as on opening, the places are kept as they are.
void rebuild_keeper_lists(const Run& r, std::optional<std::uint8_t> item) {
    KeeperLists lists = keeper_lists(r.x.kept, r.x.bag);
    if (r.c.list) {
        // Copied before follow_item runs, because it works from the old window.
        lists.kept.top = r.c.list->top;
        lists.kept.cursor = r.c.list->cursor;
    }
    if (r.c.list2) {
        lists.bag.top = r.c.list2->top;
        lists.bag.cursor = r.c.list2->cursor;
    }
    if (item) {
        follow_item(lists.kept, *item, true);
        follow_item(lists.bag, *item, false);
    }
    r.c.list = std::move(lists.kept);
    r.c.list2 = std::move(lists.bag);
}

// Moves pieces between the keeper and the bag: one, ten or as many as fit.
enum class Transfer : std::uint8_t { One, Ten, All };
// Moves pieces from the side that has the highlight to the other, then rebuilds both lists. A move
// that is not possible in the asked size is refused and changes nothing.
void keeper_transfer(const Run& r, Transfer how) {
    ShopCounter& c = r.c;
    const bool from_bag = c.keeper_side == 1;
    const std::optional<ShopList>& side = from_bag ? c.list2 : c.list;
    const std::uint16_t chosen = side ? side->chosen() : kEmptyRow;
    // Bit 15 was set by keeper_lists if the other side has room. The id must be below 128 because
    // it indexes the keeper's counts right after.
    if ((chosen & 0x8000) == 0 || entry_id(chosen) == kEmptyRow || entry_id(chosen) >= kStockTypes) {
        r.sound(kSoundRefused);
        return;
    }
    const std::uint8_t id = entry_id(chosen);
    const std::uint8_t count = entry_count(chosen);
    std::uint8_t& kept = r.x.kept[id];
    // What the receiving side has already, capped so that the room left is not negative.
    const int receiving = std::min<int>(from_bag ? kept : r.x.bag.count_of(id), game_state::kMaxStack);
    int n = 0;
    switch (how) {
        case Transfer::One: n = receiving < game_state::kMaxStack && count > 0 ? 1 : 0; break;
        // Ten pieces move together or not at all: the source stack needs ten, and the receiver
        // must hold fewer than 90.
        case Transfer::Ten: n = receiving < 90 && count >= 10 ? 10 : 0; break;
        // All takes what fits: from 30 pieces with room for 12, it moves 12.
        case Transfer::All: n = std::min<int>(count, game_state::kMaxStack - receiving); break;
    }
    if (n <= 0) {
        r.sound(kSoundRefused);
        return;
    }
    if (from_bag) {
        r.x.bag.remove_item(id, static_cast<std::uint8_t>(n));
        kept = static_cast<std::uint8_t>(kept + n);
    } else {
        kept = static_cast<std::uint8_t>(std::max(kept - n, 0));
        r.x.bag.add_item(id, static_cast<std::uint8_t>(n));
    }
    r.sound(kSoundAccept);
    // Needed for both sides, as the counts and the room flags of both have changed.
    rebuild_keeper_lists(r, id);
}

// The schedule's calendar.
void calendar(const Run& r) {
    ShopCounter& c = r.c;
    // Without a schedule there is no day to look up, so Triangle is the one button that works.
    if (!c.schedule) {
        if (r.press(kPadTriangle)) {
            r.leave_list(3);
            r.sound(kSoundBack);
        }
        return;
    }
    TournamentSchedule& s = *c.schedule;
    // The day index is clamped, so a cursor place past the last day reads the last one.
    const std::uint8_t code = s.days[std::min(s.day(), kScheduleDays - 1)];
    // Tested before the plain Triangle and Cross branches: while the detail is open these buttons
    // close it, and a second press is needed to leave or choose.
    if (s.detail == 1 && (r.press(kPadTriangle) || r.press(kPadCross) || r.press(kPadStart))) {
        s.detail = 2;
        r.sound(kSoundAccept);
    } else if (r.press(kPadTriangle)) {
        r.leave_list(3);
        r.sound(kSoundBack);
    } else if (r.press(kPadCross)) {
        // Codes 64 to 254 can be entered; their low six bits are the cup, so code 70 is cup 6.
        // Other codes are refused, though Start may still show a detail for them.
        if (code >= 64 && code <= 254) {
            s.chosen_cup = code & 0x3F;
            r.x.pstats[3] = s.chosen_cup;
            // Step 3 of schedule_step reads chosen_cup, so it has to be set before the list is
            // left.
            r.leave_list(3);
            r.sound(kSoundAccept);
        } else {
            r.sound(kSoundRefused);
        }
    } else if (r.press(kPadLeft) || r.press(kPadRight) || r.press(kPadUp) || r.press(kPadDown)) {
        // Adding 4 modulo 5 goes one column left without passing through a negative number: column
        // 0 becomes 4. Rows do the same with 5 modulo 6.
        if (r.press(kPadLeft))
            s.column = static_cast<std::uint8_t>((s.column + 4) % 5);
        else if (r.press(kPadRight))
            s.column = static_cast<std::uint8_t>((s.column + 1) % 5);
        else if (r.press(kPadUp))
            s.row = static_cast<std::uint8_t>((s.row + 5) % 6);
        else
            s.row = static_cast<std::uint8_t>((s.row + 1) % 6);
        r.sound(kSoundMove);
    } else if (r.press(kPadStart)) {
        if (code != kNoDay) {
            s.detail = 1;
            s.detail_cup = code & 0x3F;
            r.sound(kSoundAccept);
        } else {
            r.sound(kSoundRefused);
        }
    }
}

// CardBuy's yes/no chooser.
void card_confirm(const Run& r) {
    // While the chooser is open it takes the pad ahead of the list. Triangle, or Cross on "no",
    // closes it and keeps the list; Cross on "yes" buys.
    ShopCounter& c = r.c;
    if (r.press(kPadLeft)) {
        c.confirm_no = false;
        r.sound(kSoundMove);
    } else if (r.press(kPadRight)) {
        c.confirm_no = true;
        r.sound(kSoundMove);
    } else if (r.press(kPadTriangle) || (r.press(kPadCross) && c.confirm_no)) {
        c.confirm_open = false;
        r.sound(kSoundBack);
    } else if (r.press(kPadCross)) {
        c.confirm_open = false;
        const std::size_t row = c.list ? c.list->chosen_index() : 0;
        // The list's row is also the index in daily, since day_list makes one entry for each
        // place. A place already sold changes nothing.
        if (row < r.x.daily.size() && r.x.daily[row] != kEmptyRow) {
            const std::uint8_t id = r.x.daily[row];
            set_album_count(r.x.cards, id,
                            static_cast<std::uint8_t>(std::min<int>(album_count(r.x.cards, id) + 1, kAlbumMax)));
            r.x.money = clamp_money(std::int64_t{r.x.money} - class_price(c.card_prices, c.cards, id));
            // Marks the place as sold, so the next day_list shows an empty row there. It comes
            // last because the card's id was read from this place.
            r.x.daily[row] = kEmptyRow;
        }
        r.sound(kSoundAccept);
        r.drop_lists();
        // card_step has no step 4, so the counter ends after a purchase.
        r.leave_list(4);
    }
}

// The Jukebox sends a newly highlighted song to the music.
void apply_song(const Run& r) {
    ShopCounter& c = r.c;
    // Sends a request when the song differs from the last one sent, not on every frame. choose
    // sets the song on Cross, and the next list wait gets here.
    if (c.song == c.song_applied) return;
    c.song_applied = c.song;
    // Each song takes two bytes: song 4 is bytes 8 and 9. A song past the table asks for silence.
    const std::size_t at = std::size_t{c.song} * 2;
    if (at + 1 < c.songs.size())
        r.music({audio::RequestMode::Play, c.songs[at], c.songs[at + 1]});
    else
        r.music({audio::RequestMode::Silence, 0, 0});
}

// Cross on the chosen entry, by kind.
void choose(const Run& r) {
    ShopCounter& c = r.c;
    CounterContext& x = r.x;
    const std::uint16_t chosen = c.list ? c.list->chosen() : kEmptyRow;
    const bool none = entry_id(chosen) == kEmptyRow;
    switch (c.kind) {
        case ShopKind::Buy:
        case ShopKind::Sell:
        case ShopKind::Recycle: open_deal(r, c.kind); return;
        case ShopKind::Skyrel: {
            // A nonzero price means a route has been taken already; step 3 of skyrel_step sets it
            // back to 0.
            if (c.price != 0) return;
            // The flag is bit 7 here, as collect_table_rows puts it in the low byte, and the route
            // index is what is left after masking.
            if (none || (chosen & 0x80) == 0 || (chosen & 0x7F) >= kSkyrelRoutes.size()) {
                r.sound(kSoundRefused);
                return;
            }
            c.price = kSkyrelRoutes[chosen & 0x7F].fare;
            r.hud();
            r.sound(kSoundAccept);
            r.say(6);
            // The list is not dropped: step 5 of skyrel_step reads the chosen route from it again
            // once the question is answered.
            r.wait_text(4);
            return;
        }
        case ShopKind::Kepra: {
            // A pick is taken once; a further Cross is ignored while it stands.
            if (c.picked) return;
            if (none || (chosen & 0x8000) == 0) {
                r.sound(kSoundRefused);
                return;
            }
            c.picked = true;
            c.picked_item = entry_id(chosen);
            x.pstats[249] = c.picked_item;
            r.sound(kSoundAccept);
            r.say(11);
            r.wait_text(4);
            return;
        }
        case ShopKind::Merit: {
            // Only an entry whose merit covers the price and which fits.
            if (none || (chosen & 0xFF00) == 0) {
                r.sound(kSoundRefused);
                return;
            }
            c.picked = true;
            c.picked_item = entry_id(chosen);
            // Looked up again because the entry carries a flag, not the price. merit_step uses
            // this value for both the question and the charge.
            c.price = item_merit_price(c.catalog, c.picked_item);
            r.hud();
            r.sound(kSoundAccept);
            // Step 11 asks for confirmation in the same call. The pick and price stay on the
            // counter for step 12.
            r.leave_list(11);
            return;
        }
        case ShopKind::MeritCards: {
            if (none) {
                r.sound(kSoundRefused);
                return;
            }
            c.picked = true;
            c.picked_item = entry_id(chosen);
            const auto card = card_record(c.cards, c.picked_item);
            c.price = card ? card->price : 0;
            r.hud();
            r.sound(kSoundAccept);
            r.say(static_cast<std::uint8_t>(7 + (card ? std::min<std::uint8_t>(card->rarity, 4) : 0)));
            r.wait_text(7);
            return;
        }
        case ShopKind::CardBuy: {
            if (none || (chosen & 0x100) == 0) {
                r.sound(kSoundRefused);
                return;
            }
            c.confirm_open = true;
            // The chooser opens on "yes", so a second Cross buys at once.
            c.confirm_no = false;
            r.sound(kSoundAccept);
            return;
        }
        case ShopKind::CardSell: {
            if (none) {
                r.sound(kSoundRefused);
                return;
            }
            const std::uint8_t id = entry_id(chosen);
            // Read from the album, not from the entry, so the deal's max matches what is owned
            // now.
            const std::uint8_t count = album_count(x.cards, id);
            if (count == 0) {
                r.sound(kSoundRefused);
                return;
            }
            // Half the class price, rounded down: a price of 75 pays 37 a card. The sale can take
            // up to the whole count.
            c.deal = {static_cast<std::uint32_t>(std::max(class_price(c.card_prices, c.cards, id), 0) / 2), id, count,
                      1, static_cast<std::uint8_t>(ShopKind::CardSell)};
            r.sound(kSoundAccept);
            return;
        }
        case ShopKind::Jukebox: {
            if (none) {
                r.sound(kSoundRefused);
                return;
            }
            c.song = entry_id(chosen);
            x.pstats[249] = c.song;
            r.sound(kSoundAccept);
            r.say(2);
            // No wait is set, so the counter remains on the song list and another song can be
            // picked.
            return;
        }
        default: return;
    }
}

// The step back of Triangle in a kind's list.
std::uint8_t back_step(const ShopCounter& c) {
    // These numbers are steps of the kinds' tables and must change with them: 8 says a line and
    // returns to the question, 10 goes straight to the merit question, and 4 and 6 lead towards
    // the end.
    switch (c.kind) {
        case ShopKind::Buy:
        case ShopKind::Sell:
        case ShopKind::Recycle: return 8;
        case ShopKind::Merit:
        case ShopKind::MeritCards: return 10;
        case ShopKind::CardBuy:
        case ShopKind::CardSell:
        case ShopKind::Jukebox: return 4;
        default: return 6;
    }
}

// One frame of a list wait.
void list_wait(const Run& r) {
    ShopCounter& c = r.c;
    // The calendar has its own controls and uses none of the lists handled below.
    if (c.kind == ShopKind::Schedule) {
        calendar(r);
        return;
    }
    if (c.kind == ShopKind::Jukebox) apply_song(r);
    // An open quantity choice, and after it the yes/no chooser, takes the whole pad input, so the
    // list underneath cannot move while it is shown.
    if (c.deal.kind != kNoDeal) {
        quantity_choice(r);
        return;
    }
    if (c.confirm_open) {
        card_confirm(r);
        return;
    }
    const bool keeper = c.kind == ShopKind::Keeper;
    // Left and Right pick which of the keeper's two lists the highlight moves in; the other kinds
    // use the first list.
    std::optional<ShopList>& selected = keeper && c.keeper_side == 1 ? c.list2 : c.list;
    if (keeper && r.press(kPadLeft)) {
        c.keeper_side = 0;
        r.sound(kSoundMove);
    } else if (keeper && r.press(kPadRight)) {
        c.keeper_side = 1;
        r.sound(kSoundMove);
    } else if ((r.press(kPadUp) || r.press(kPadDown)) && selected) {
        move_in_list(r, *selected);
    } else if (r.press(kPadUp) || r.press(kPadDown)) {
        r.sound(kSoundRefused);
    } else if (r.press(kPadTriangle)) {
        // The lists are dropped before the step changes, so the next visit builds them from
        // current values.
        r.drop_lists();
        r.leave_list(back_step(c));
        r.sound(kSoundBack);
    } else if (keeper && r.press(kPadCross)) {
        keeper_transfer(r, Transfer::One);
    } else if (keeper && r.press(kPadCircle)) {
        keeper_transfer(r, Transfer::Ten);
    } else if (keeper && r.press(kPadSquare)) {
        keeper_transfer(r, Transfer::All);
    } else if (r.press(kPadCross)) {
        choose(r);
    }
}

// ---- The kinds' step tables ----

bool any_stock(const CounterContext& x) {
    return std::ranges::any_of(x.stock, [](std::uint8_t f) { return f != 0; });
}

ShopList recycled_list(const Run& r) {
    ShopList list;
    list.entries = stock_entries(r.x.recycled, r.x.recycle_kinds, 0, r.c.catalog, r.x.money);
    return list;
}

// Steps of the buying and selling counter. Step 3 asks and its three answers are steps 4 (buy), 5
// (sell) and 6 (leave); 7 follows a settled deal and 8 a cancelled list, and both return to 3.
Flow buy_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0: return any_stock(r.x) ? r.text(0, 3) : r.text(1, 2);
        case 2: return Flow::End;
        case 3: c.screen_open = true; return r.question(2, 3, 4);
        case 4:
            c.kind = ShopKind::Buy;
            c.list = build_offer(r.x.stock, c.catalog, r.x.bag, r.x.money).list;
            // Clears the saving left by an earlier discounted trade.
            c.price = 0;
            r.say(8);
            return r.on_list();
        case 5:
            c.kind = ShopKind::Sell;
            c.list = sale_list(r.x.bag, c.catalog);
            r.say(9);
            return r.on_list();
        // The goodbye depends on whether a deal was settled during the visit; step 7 sets the mark
        // for purchases and sales alike.
        case 6: c.screen_open = false; return r.text(c.bought ? 4 : 5, 2);
        case 7: c.bought = true; return r.text(c.kind == ShopKind::Buy && discount_kind(r.x.partner_kind) ? 13 : 10, 3);
        case 8: r.say(11); return r.go(9);
        case 9: return r.wait_text(3);
        default: return Flow::End;
    }
}

// Like the buying table but with a two-way question, so answer two is step 5, which shares the
// goodbye of step 6.
Flow recycle_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0: return recycled_list(r).entries.empty() ? r.text(1, 2) : r.text(0, 3);
        case 2: c.screen_open = false; return Flow::End;
        case 3: c.screen_open = true; return r.question(3, 2, 4);
        case 4:
            c.list = recycled_list(r);
            c.price = 0;
            r.say(8);
            return r.on_list();
        case 5:
        case 6: c.screen_open = false; return r.text(c.bought ? 4 : 5, 2);
        case 7:
            r.say(discount_kind(r.x.partner_kind) ? 13 : 10);
            c.bought = true;
            // Built again after the deal to see whether something is left. An empty list goes to
            // step 9, which says so and leads to the goodbye instead of asking again.
            c.list = recycled_list(r);
            return r.wait_text(c.list->entries.empty() ? 9 : 3);
        case 8: return r.text(11, 3);
        case 9: return r.text(12, 6);
        default: return Flow::End;
    }
}

Flow skyrel_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0: return r.text(4, 3);
        case 2: return Flow::End;
        case 3:
            c.screen_open = true;
            c.list = collect_table_rows(r.x.destinations, r.x.money);
            // choose ignores Cross while the price is not 0, so this opens the list for a choice.
            c.price = 0;
            return r.on_list();
        // Yes leads to step 5, where the fare is paid, and no to step 6, which says goodbye
        // without travelling.
        case 4: return r.question(7, 2, 5);
        case 5: {
            const std::uint16_t chosen = c.list ? c.list->chosen() : kEmptyRow;
            if (entry_id(chosen) != kEmptyRow && (chosen & 0x7F) < kSkyrelRoutes.size()) {
                c.travel_to = kSkyrelRoutes[chosen & 0x7F].destination;
                c.travel = true;
                // The fare is taken together with setting the journey, so a refused question costs
                // nothing.
                r.x.money = clamp_money(std::int64_t{r.x.money} - c.price);
            }
            c.screen_open = false;
            return r.go(2);
        }
        case 6: c.screen_open = false; return r.text(5, 2);
        default: return Flow::End;
    }
}

Flow keeper_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0: return r.text(0, 3);
        case 2: return Flow::End;
        case 3: c.keeper_side = 0; return r.question(1, 2, 4);
        case 4:
            // With both lists gone, rebuild_keeper_lists has no old window places to copy and
            // starts the lists afresh.
            c.list.reset();
            c.list2.reset();
            rebuild_keeper_lists(r, std::nullopt);
            r.say(3);
            return r.on_list();
        case 5: return r.text(2, 2);
        case 6: r.drop_lists(); return r.go(5);
        default: return Flow::End;
    }
}

Flow kepra_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0: {
            KepraLists lists = kepra_lists(c.page, r.x.bag);
            c.list = std::move(lists.asked);
            c.list2 = std::move(lists.given);
            return r.text(8, 3);
        }
        case 2: return Flow::End;
        case 3: r.say(9); return r.on_list();
        case 4: return r.question(12, 2, 5);
        case 5: {
            // The list is still the one from step 0, so its row gives the trade that was picked.
            const std::size_t row = c.list ? c.list->chosen_index() : 0;
            const std::size_t trade = std::size_t{c.page} * 3 + row;
            const bool given =
                c.page < kKepraPages && row < 3 && r.x.bag.add_item(kKepraGiven[std::min<std::size_t>(trade, 8)], 1);
            // The gift goes into the bag before the asked item leaves it. When add_item fails,
            // nothing has been taken.
            if (!given) return r.text(14, 2);
            if (c.picked) r.x.bag.remove_item(c.picked_item, 1);
            c.set_trigger = 1;
            // Triggers follow the trade number: page 1, row 2 is trade 5 and sets trigger 10.
            c.trigger = static_cast<std::uint16_t>(5 + trade);
            return r.text(13, 2);
        }
        case 6: return r.text(10, 2);
        default: return Flow::End;
    }
}

// Trades cards for merit and merit for items. Step 3 is the hub: its answers are 4 (cards), 5
// (items) and 6 (leave), and the confirmed or declined trades come back to it.
Flow merit_step(const Run& r) {
    ShopCounter& c = r.c;
    CounterContext& x = r.x;
    switch (c.step) {
        case 0: return r.text(0, 3);
        case 2: return Flow::End;
        case 3:
            // The old pick, price and lists are cleared on each return, so an earlier choice
            // cannot be settled a second time.
            r.drop_lists();
            c.price = 0;
            c.picked = false;
            c.screen_open = true;
            return r.question(1, 3, 4);
        case 4:
            c.kind = ShopKind::MeritCards;
            c.list = album_list(x.cards).list;
            r.say(5);
            return r.on_list();
        case 5:
            c.kind = ShopKind::Merit;
            c.list = merit_list(c.catalog, x.bag, x.merit);
            r.say(6);
            return r.on_list();
        case 6: c.screen_open = false; return Flow::End;
        // Yes is step 8, which makes the trade; no is step 9, which goes back to the hub.
        case 7: return r.question(2, 2, 8);
        case 8:
            if (c.picked) {
                // Merit is capped at 9999; the card is given up even when part of its price is
                // lost to the cap.
                x.merit = clamp_merit(std::int64_t{x.merit} + c.price);
                set_album_count(x.cards, c.picked_item,
                                static_cast<std::uint8_t>(std::max(album_count(x.cards, c.picked_item) - 1, 0)));
            }
            return r.go(3);
        case 11: return r.question(3, 2, 12);
        case 12:
            // Nothing changes hands when the merit is short or the item
            // does not fit.
            if (c.picked && x.merit >= c.price && x.bag.add_item(c.picked_item, 1))
                x.merit = clamp_merit(std::int64_t{x.merit} - c.price);
            return r.go(3);
        case 9:
        case 10:
        case 13: return r.go(3);
        default: return Flow::End;
    }
}

// A card of the pack: drawn, counted into the album and announced.
Flow pack_card(const Run& r, std::uint8_t next) {
    ShopCounter& c = r.c;
    CounterContext& x = r.x;
    const std::uint8_t id = draw_card(x.rng, c.cards);
    const auto card = card_record(c.cards, id);
    // Set before the line is said, so the text can refer to the card just drawn.
    x.pstats[249] = card ? card->name : 0;
    const std::uint8_t count = album_count(x.cards, id);
    std::uint8_t line = 0;
    if (count > 0) {
        line = count <= 5 ? 5 : 6;
        if (count < kAlbumMax) set_album_count(x.cards, id, static_cast<std::uint8_t>(count + 1));
    } else {
        const std::uint8_t rarity = card ? card->rarity : 4;
        line = rarity == 0 ? 2 : rarity == 1 ? 3 : 4;
        set_album_count(x.cards, id, 1);
    }
    r.say(line, kQuestioner);
    return r.wait_text(next);
}

// Three tables chosen by card_mode. Both list modes fall to the default, and so to the end, at
// step 4, where a sale, a purchase and Triangle lead.
Flow card_step(const Run& r) {
    ShopCounter& c = r.c;
    CounterContext& x = r.x;
    switch (c.card_mode) {
        case kAlbumSale:
            switch (c.step) {
                case 0: c.list = album_list(x.cards).list; return r.go(3);
                case 3: r.say(8); return r.on_list();
                default: return Flow::End;
            }
        case kCardOfTheDay:
            switch (c.step) {
                case 0: {
                    const BuiltList days = day_list(x.daily, x.cards, c.cards, c.card_prices, x.money);
                    if (!days.any) return r.text(1, 2);
                    c.list = days.list;
                    return r.go(3);
                }
                case 3: r.say(0); return r.on_list();
                default: return Flow::End;
            }
        case kCardPack:
            switch (c.step) {
                // A pack is three cards: steps 0, 2 and 3 draw one each and wait for its text,
                // then step 4 ends the counter.
                case 0: return pack_card(r, 2);
                case 2: return pack_card(r, 3);
                case 3: return pack_card(r, 4);
                default: return Flow::End;
            }
        default: return Flow::End;
    }
}

Flow jukebox_step(const Run& r) {
    ShopCounter& c = r.c;
    switch (c.step) {
        case 0:
            r.x.pstats[249] = c.song;
            // Entering with no song chosen asks for silence; otherwise the music is left alone
            // until a new song is picked.
            if (c.song == kNoSong) r.music({audio::RequestMode::Silence, 0, 0});
            return r.text(3, 3);
        case 3:
            // With no song to play the jukebox says goodbye at once.
            if (!c.list || c.list->entries.empty()) return r.go(4);
            r.say(0);
            return r.on_list();
        case 4: return r.text(1, 2);
        // Reached through the goodbye of step 4, so this request goes out when its text is done.
        case 2: r.music({audio::RequestMode::None, 0, 0}); return Flow::End;
        default: return Flow::End;
    }
}

Flow schedule_step(const Run& r) {
    ShopCounter& c = r.c;
    if (!c.schedule) return Flow::End;
    TournamentSchedule& s = *c.schedule;
    switch (c.step) {
        case 0:
            // Cleared to 255 at the start; calendar writes the cup's number here when one is
            // chosen.
            r.x.pstats[3] = 255;
            if (r.host) r.host->clear_dialogue();
            s.open = true;
            return r.on_list();
        case 3: {
            s.open = false;
            // Without a chosen cup, as when the calendar is left with Triangle, the counter ends
            // without a question.
            if (s.chosen_cup == kNoCup) return Flow::End;
            bool found = false;
            if (s.chosen_cup < s.cup_kinds.size())
                found =
                    std::ranges::find(s.cup_kinds[s.chosen_cup], r.x.partner_kind) != s.cup_kinds[s.chosen_cup].end();
            s.detail_cup = s.chosen_cup;
            s.detail = 2;
            s.eligible = found;
            // Not being eligible changes the line but does not stop the registration: both lines
            // go on to the question in step 4, and the result is recorded in step 5.
            return r.text(found ? 3 : 2, 4);
        }
        case 4: return r.question(4, 2, 5);
        case 5: {
            s.detail = 2;
            s.registered = true;
            // In column 0 the day value is kept; in any other column the next value is used with
            // bit 7 set, so 12 becomes 13 | 0x80 = 141.
            const std::uint8_t day = s.column == 0 ? s.day_value : static_cast<std::uint8_t>((s.day_value + 1) | 0x80);
            c.registration = Registration{1, day, s.kind, static_cast<std::uint8_t>(s.eligible ? 1 : 0), s.chosen_cup};
            return Flow::End;
        }
        case 6: s.detail = 2; return Flow::End;
        default: return Flow::End;
    }
}

Flow kind_step(const Run& r) {
    const ShopCounter& c = r.c;
    // A parked counter has nothing to do until run resolves its wait.
    if (c.step == kStepWaiting) return Flow::Wait;
    // Tested before the kind, since merit_step switches the kind between Merit and MeritCards as
    // the player chooses.
    if (c.merit_mode) return merit_step(r);
    switch (c.kind) {
        case ShopKind::Buy:
        case ShopKind::Sell:
        // The recycle mark decides, not the kind, because buy_step rewrites the kind when the
        // player turns from buying to selling.
        case ShopKind::Recycle: return c.recycle ? recycle_step(r) : buy_step(r);
        case ShopKind::Skyrel: return skyrel_step(r);
        case ShopKind::Keeper: return keeper_step(r);
        case ShopKind::Kepra: return kepra_step(r);
        case ShopKind::Merit:
        case ShopKind::MeritCards: return merit_step(r);
        case ShopKind::CardBuy:
        case ShopKind::CardSell: return card_step(r);
        case ShopKind::Jukebox: return jukebox_step(r);
        case ShopKind::Schedule: return schedule_step(r);
    }
    return Flow::End;
}

// Steps that lead straight on to another step run in the same frame; a
// table never chains this many.
constexpr int kStepsAFrame = 16;

// Resolves the current wait, then runs steps until one waits or ends. Returns true while the
// counter is open and false once it has ended.
bool run(Run& r) {
    ShopCounter& c = r.c;
    switch (c.wait) {
        case kWaitText: {
            const bool done = r.host ? r.host->text_box_done(r.x.box_mode, r.x.timer_out) : true;
            if (!done) return true;
            c.step = c.after_wait;
            c.wait = kWaitNone;
            break;
        }
        case kWaitQuestion: {
            const vm::TextBoxAnswer answer =
                r.host ? r.host->text_box_answer(c.choices) : vm::TextBoxAnswer{vm::AnswerKind::Chosen, 0};
            if (answer.kind == vm::AnswerKind::Pending) return true;
            // An answer that is not a valid choice counts as the last one, which in these tables
            // is the refusing or leaving one. With 0 choices this is 0, not a wrapped value.
            const std::uint8_t last = static_cast<std::uint8_t>(std::max<int>(c.choices, 1) - 1);
            const std::uint8_t a =
                answer.kind == vm::AnswerKind::Chosen && answer.choice < c.choices ? answer.choice : last;
            // With after_wait 4, the third answer (2) leads to step 6.
            c.step = static_cast<std::uint8_t>(c.after_wait + a);
            c.wait = kWaitNone;
            break;
        }
        case kWaitList:
            list_wait(r);
            // If the list was left or a text was started, the wait has changed and the step table
            // runs in this same call.
            if (c.wait == kWaitList) return true;
            break;
        default: break;
    }
    for (int i = 0; i < kStepsAFrame; ++i) {
        switch (kind_step(r)) {
            case Flow::Wait: return true;
            case Flow::End: return false;
            case Flow::Next: break;
        }
    }
    // After 16 chained steps the counter stays open and goes on from its current step at the next
    // call.
    return true;
}

}  // namespace

bool run_counter(ShopCounter& counter, CounterContext& context, vm::GameHost& host) {
    Run r{counter, context, &host, {}, host.pad_pressed(), host.pad_held()};
    return run(r);
}

// Runs the same tables without a host. Texts end on the following call and questions take answer
// 0, but a counter that reaches a list stays there, since the pad words are 0.
bool run_counter_second_host(ShopCounter& counter, CounterContext& context, bytes::View maphead) {
    Run r{counter, context, nullptr, maphead, 0, 0};
    return run(r);
}

BagItems collect_bag_items(const game_state::Inventory& bag, std::span<const std::uint8_t> goods, std::size_t slots) {
    BagItems out;
    // Limited by the request, the usable slots and the array itself, so a large slot count cannot
    // read past the bag.
    const std::size_t n = std::min({slots, bag.usable_slots(), bag.types.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t item = bag.types[i];
        // Empty slots are left out, unlike in sale_list, so an entry's position here is not its
        // slot number.
        if (item == game_state::kEmptySlot) continue;
        const bool sellable = item_sellable(goods, item);
        // The amount takes the low seven bits and the sellable flag bit 7: 12 sellable pieces are
        // stored as 140.
        out.entries.push_back({item, static_cast<std::uint8_t>((bag.amounts[i] & 0x7F) | (sellable ? 0x80 : 0))});
    }
    out.found = !out.entries.empty();
    return out;
}

}  // namespace kq::shop
