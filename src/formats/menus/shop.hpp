#pragma once
// The shop's built-in tables of the shop overlay SHOP_REL.BIN, and the shop
// counter that a field script opens and steps once a frame while its thread
// waits in wait state 10.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/save.hpp"

namespace kq::vm {
class GameHost;
}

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

// ---- The shop counter ----

enum class ShopKind : std::uint8_t {
    Buy = 0,
    Sell = 1,
    Recycle = 2,
    Skyrel = 3,
    Keeper = 4,
    Kepra = 5,
    Merit = 6,
    MeritCards = 7,
    CardBuy = 8,
    CardSell = 9,
    Jukebox = 10,
    Schedule = 11,
};

// The kind's word ("Buy", "Sell", ... "Schedule"); a number past the kinds
// reads "kind {}".
std::string kind_name(std::uint8_t kind);

inline constexpr std::uint8_t kNoLog = 255;

// The last deal, for the trace line; kind 255 = nothing to report.
struct ShopLog {
    std::uint8_t kind = kNoLog;
    std::uint8_t item = 0;
    std::uint8_t count = 0;
    std::int32_t money = 0;  // money after the deal

    bool operator==(const ShopLog&) const = default;
};

inline constexpr std::uint8_t kNoRegistration = 2;

// A tournament registration made at the counter.
struct Registration {
    std::uint8_t new_registration = 0;  // 1: registered just now
    std::uint8_t day = 0;
    std::uint8_t second = 0;
    std::uint8_t flag = kNoRegistration;  // becomes trigger 40 unless it is 2
    std::uint8_t cup = 0;

    bool operator==(const Registration&) const = default;
};

// One 12-byte record of the goods table: price i32, merit price i16, and at
// offset 9 a byte that is non-zero when the item can be sold.
inline constexpr std::size_t kGoodsRecordSize = 12;
inline constexpr std::size_t kGoodsSellableByte = 9;

// The counter while it is open. The script thread owns it from its opening
// until a step answers that it closed.
struct ShopCounter {
    ShopKind kind = ShopKind::Buy;
    std::int16_t price = 0;  // the number texts show while the counter is open
    ShopLog log;
    std::optional<Registration> registration;
    std::int16_t set_trigger = 0;  // 1: set `trigger` when the counter closes
    std::uint16_t trigger = 0;
    bool travel = false;          // a Skyrel flight was paid
    std::uint16_t travel_to = 0;  // its map in the low byte, its exit in the high byte

    // What the opening gave it.
    std::uint16_t section = 0;                 // the MAPHEAD text section of its lines
    std::uint8_t owner = 0;                    // the speaker of its lines
    std::uint16_t view_section = 0;            // the shopkeeper's section, for the view
    bool recycle = false;                      // a Buy counter that runs as Recycle
    std::uint8_t page = 0;                     // Kepra: the page of trades
    std::array<std::uint8_t, 3> page_flags{};  // Kepra: the three trade triggers of the page
    std::vector<std::uint8_t> catalog;         // the goods table (12-byte records)

    bool operator==(const ShopCounter&) const = default;
};

// What one step of the counter works on: the script thread's values, by
// reference, and its host (none for the set-up scripts).
struct CounterContext {
    std::array<std::uint8_t, 128>& stock;       // triggers 384..511, one byte each
    std::array<std::uint8_t, 6>& destinations;  // triggers 221, 190, 188, 351, 147, 210
    game_state::Inventory& bag;
    std::int32_t& money;
    std::uint8_t partner_kind = 0;
    std::array<std::uint8_t, 78>& recycled;
    std::span<const std::uint8_t> recycle_kinds;  // the item types of the recycled counts
    std::array<std::uint8_t, 128>& kept;
    std::int16_t& merit;
    std::array<std::uint8_t, 33>& cards;
    const std::array<std::uint8_t, 6>& daily;
    std::uint32_t& rng;
    std::array<std::uint8_t, save::kPstatCount>& pstats;
    vm::GameHost* host = nullptr;
    std::uint8_t box_mode = 0;
    std::uint8_t box_timer = 0;
};

// One step of the counter; true while it stays open. The counter's screens
// and flows are not built yet: every counter closes on its first step,
// having made no deal.
bool run_counter(ShopCounter& counter, CounterContext& context);
// The same step for the set-up scripts, which have no scene.
bool run_counter_second_host(ShopCounter& counter, CounterContext& context);

// One row of the item-discard chooser: a bag item and its flags (bit 7: it
// may be thrown away).
struct BagEntry {
    std::uint8_t item = 0;
    std::uint8_t flags = 0;

    bool operator==(const BagEntry&) const = default;
};

struct BagItems {
    std::vector<BagEntry> entries;
    bool found = false;  // any entry

    bool operator==(const BagItems&) const = default;
};

// The used slots among the first `slots` of the bag, in bag order: the item
// and its amount, with bit 7 set when the goods table holds a record for the
// item whose sell byte is non-zero (an item that cannot be sold cannot be
// thrown away either).
BagItems collect_bag_items(const game_state::Inventory& bag, std::span<const std::uint8_t> goods, std::size_t slots);

}  // namespace kq::shop
