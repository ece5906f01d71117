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

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/menus/item_box.hpp"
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
inline constexpr std::uint8_t kNoDeal = 255;
inline constexpr std::uint8_t kNoSong = 255;
inline constexpr std::uint8_t kEmptyRow = 255;  // the id of a list row that holds nothing

// One scrolling list of the counter. An entry's low byte is an id (255: an
// empty row), its high byte a count and flags whose meaning depends on the
// list. The chosen entry is `top` + `cursor`.
struct ShopList {
    std::vector<std::uint16_t> entries;
    std::uint8_t top = 0;     // the first visible entry
    std::uint8_t cursor = 0;  // the highlighted row among the visible ones
    std::uint8_t rows = 6;    // the visible rows

    std::size_t chosen_index() const { return std::size_t{top} + cursor; }
    // The chosen entry; an empty row (255) past the end of the list.
    std::uint16_t chosen() const;

    bool operator==(const ShopList&) const = default;
};

// An open quantity choice.
struct ShopDeal {
    std::uint32_t price = 0;  // a piece
    std::uint8_t item = 0;
    std::uint8_t max = 0;
    std::uint8_t count = 1;
    std::uint8_t kind = kNoDeal;  // the ShopKind of the deal; 255: no deal open

    bool operator==(const ShopDeal&) const = default;
};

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

inline constexpr std::size_t kScheduleDays = 30;
inline constexpr std::uint8_t kNoCup = 255;
inline constexpr std::uint8_t kNoDay = 255;  // a day code without a cup

// The tournament schedule as the counter's calendar shows it: a cursor over
// five columns of six days, each day's code (bit 6: a cup one can register
// for, low six bits the cup, 255 none), the cup detail and the choice.
struct TournamentSchedule {
    std::uint8_t column = 0;  // 0..4
    std::uint8_t row = 0;     // 0..5
    std::array<std::uint8_t, kScheduleDays> days{};
    std::uint8_t detail = 0;  // 0 not shown yet, 1 shown, 2 closed
    std::uint8_t detail_cup = 0;
    bool open = false;
    bool registered = false;
    std::uint8_t day_value = 0;  // the registration's day byte
    std::uint8_t kind = 0;       // the partner's kind, kept with the registration
    std::uint8_t chosen_cup = kNoCup;
    bool eligible = false;
    std::vector<std::vector<std::uint8_t>> cup_kinds;  // per cup the kinds that may enter

    std::size_t day() const { return std::size_t{column} * 6 + row; }
    bool operator==(const TournamentSchedule&) const = default;
};

// What the counter waits for (`ShopCounter::wait`).
inline constexpr std::uint8_t kWaitNone = 0;
inline constexpr std::uint8_t kWaitText = 1;
inline constexpr std::uint8_t kWaitQuestion = 2;
inline constexpr std::uint8_t kWaitList = 3;
inline constexpr std::uint8_t kStepWaiting = 1;

// Card counters' modes.
inline constexpr std::uint8_t kAlbumSale = 0;
inline constexpr std::uint8_t kCardOfTheDay = 1;
inline constexpr std::uint8_t kCardPack = 2;
inline constexpr std::uint8_t kNoCardMode = 255;

// The counter while it is open. The script thread owns it from its opening
// until a step answers that it closed.
struct ShopCounter {
    ShopKind kind = ShopKind::Buy;
    std::vector<std::uint8_t> catalog;  // the item table (12-byte item records)
    std::vector<std::uint8_t> cards;    // the card table (4-byte card records)
    std::vector<std::uint8_t> songs;    // the jukebox's songs, (bank, song) pairs
    std::optional<ShopList> list;
    std::optional<ShopList> list2;  // Keeper: the bag; Kepra: the items given
    ShopLog log;
    ShopDeal deal;
    std::optional<TournamentSchedule> schedule;
    std::optional<Registration> registration;  // handed to the script machine after each step
    std::int16_t set_trigger = 0;              // 1: set `trigger` when the counter closes
    std::uint16_t trigger = 0;
    std::array<std::int32_t, 5> card_prices{};  // by rarity class 0..4
    bool picked = false;                        // an entry chosen and waiting for its question
    std::uint8_t picked_item = 0;
    bool confirm_open = false;  // CardBuy's yes/no chooser
    bool confirm_no = false;
    std::uint16_t section = 0;       // the MAPHEAD text section of its lines
    std::uint8_t owner = 0;          // the speaker of its lines
    std::uint16_t view_section = 0;  // the shopkeeper's section, for the view
    std::int16_t price = 0;          // the number the HUD shows while the counter is open
    bool screen_open = false;
    bool bought = false;
    bool recycle = false;         // a Buy counter that runs as Recycle
    bool travel = false;          // a Skyrel flight was paid
    std::uint16_t travel_to = 0;  // its map in the low byte, its exit in the high byte
    bool merit_mode = false;
    std::uint8_t card_mode = kNoCardMode;
    std::uint8_t wait = kWaitNone;
    std::uint8_t after_wait = 0;
    std::uint8_t choices = 0;
    std::uint8_t step = 0;
    std::uint8_t keeper_side = 0;              // 0 the keeper's list, 1 the bag's
    std::uint8_t page = 0;                     // Kepra: the page of trades 0..2
    std::array<std::uint8_t, 3> page_flags{};  // Kepra: the three trade triggers of the page, for the view
    std::uint8_t song = kNoSong;               // the highlighted jukebox song
    std::uint8_t song_applied = kNoSong;       // the last one sent to the music

    bool operator==(const ShopCounter&) const = default;
};

// ---- Tables the counter reads ----

// One 12-byte item record: price i32, merit price i16, and at offset 9 a
// byte that is non-zero when the item can be sold.
inline constexpr std::size_t kGoodsRecordSize = 12;
inline constexpr std::size_t kGoodsSellableByte = 9;
// One 4-byte card record: price i16, the name byte, the rarity class.
inline constexpr std::size_t kCardRecordSize = 4;

// The item table in its 12-byte records, from the item box's records.
std::vector<std::uint8_t> catalog_of(std::span<const item_box::ItemRecord> items);

// The number of whole records of the item table.
std::size_t item_count(std::span<const std::uint8_t> catalog);
// An item's price (0 without a record, and for a negative one), merit price
// (likewise) and whether it can be sold (false without a record).
std::int32_t item_price(std::span<const std::uint8_t> catalog, std::uint32_t item);
std::int16_t item_merit_price(std::span<const std::uint8_t> catalog, std::uint32_t item);
bool item_sellable(std::span<const std::uint8_t> catalog, std::uint32_t item);

struct CardRecord {
    std::int16_t price = 0;
    std::uint8_t name = 0;
    std::uint8_t rarity = 0;  // 0..4

    bool operator==(const CardRecord&) const = default;
};
// The record of card `id`, none past the table.
std::optional<CardRecord> card_record(std::span<const std::uint8_t> cards, std::uint32_t id);
// The price of a card's rarity class: 0 for a class above 4, the class-4
// price for a card without a record.
std::int32_t class_price(std::span<const std::int32_t, 5> prices, std::span<const std::uint8_t> cards,
                         std::uint32_t id);

using Album = std::array<std::uint8_t, 33>;
inline constexpr std::uint8_t kAlbumCards = 66;
inline constexpr std::uint8_t kAlbumMax = 9;
// Card n's count in the album (four bits; card n in byte n / 2, odd n in the
// high half); 0 for a card above 65.
std::uint8_t album_count(const Album& album, std::uint32_t card);
// Sets card n's count (its low four bits); cards above 65 are left alone.
void set_album_count(Album& album, std::uint32_t card, std::uint8_t count);

// Whether one more of `type` goes into the bag: with a free slot, unless a
// slot holds the type 99 times; without one, when a slot holds it fewer times.
bool fits(const game_state::Inventory& bag, std::uint8_t type);

// The partner kinds that buy at 90 %: 1, 2, 15, 16, 29, 30, 43 and 44.
bool discount_kind(std::uint8_t partner_kind);

// One destination of the travel bird: the trigger that opens it, the map in
// the low byte and the exit in the high byte, the fare.
struct SkyrelRoute {
    std::uint16_t trigger = 0;
    std::uint16_t destination = 0;
    std::int16_t fare = 0;
};
inline constexpr std::array<SkyrelRoute, 6> kSkyrelRoutes{{
    {221, 38 | 9 << 8, 1000},
    {190, 70 | 9 << 8, 1000},
    {188, 79 | 9 << 8, 1500},
    {351, 93 | 9 << 8, 2000},
    {147, 119 | 9 << 8, 2500},
    {210, 105, 2500},
}};

// The trader's nine trades, three a page: the item asked and the item given.
inline constexpr std::array<std::uint8_t, 9> kKepraAsked{44, 41, 69, 39, 65, 17, 9, 1, 62};
inline constexpr std::array<std::uint8_t, 9> kKepraGiven{1, 9, 97, 22, 11, 14, 19, 20, 21};
inline constexpr std::uint8_t kKepraPages = 3;

// ---- The lists ----

// A list and whether it offers anything (what "anything" is depends on the
// list).
struct BuiltList {
    ShopList list;
    bool any = false;

    bool operator==(const BuiltList&) const = default;
};

// Buy: one entry for each item type 1..127 with its stock flag set: type |
// buyable << 8 (the price is at most the money and the item fits); `any`
// when one is buyable.
BuiltList build_offer(std::span<const std::uint8_t, 128> stock, std::span<const std::uint8_t> catalog,
                      const game_state::Inventory& bag, std::int32_t money);
// Sell: one entry a usable bag slot: type | amount << 8 with 0x8000 when the
// item can be sold; 255 for an empty slot.
ShopList sale_list(const game_state::Inventory& bag, std::span<const std::uint8_t> catalog);
// The stock of positions `start`.. below min(ids, 78) with a non-zero count:
// (count | 0x80 when the money reaches the price) << 8 | id, in position
// order (price 0 for an id past the table).
std::vector<std::uint16_t> stock_entries(std::span<const std::uint8_t> counts, std::span<const std::uint8_t> ids,
                                         std::size_t start, std::span<const std::uint8_t> catalog, std::int32_t money);
// Merit: each item with a merit price: id | choosable << 8 (the merit covers
// the price and the item fits).
ShopList merit_list(std::span<const std::uint8_t> catalog, const game_state::Inventory& bag, std::int16_t merit);
// The album: cards 1..64, id | count << 8 for an owned card, else 255;
// `any` when a card is owned.
BuiltList album_list(const Album& album);
// The cards of the day: 255 for a sold slot, else id | (count < 9 and the
// money reaches the class price) << 8 | (count 0) << 9; `any` when a slot is
// not sold.
BuiltList day_list(std::span<const std::uint8_t, 6> daily, const Album& album, std::span<const std::uint8_t> cards,
                   std::span<const std::int32_t, 5> prices, std::int32_t money);
// Skyrel: the rows of the routes whose flag is set: row | 0x80 when the money
// reaches the fare.
ShopList collect_table_rows(std::span<const std::uint8_t, 6> flags, std::int32_t money);

// Keeper: the kept items (type | (count | 0x80 when it fits in the bag) << 8
// for each type 0..127 kept) and the bag (type | (amount | 0x80 when the
// keeper does not hold 99 of it) << 8 a usable slot, 255 an empty one); five
// rows each.
struct KeeperLists {
    ShopList kept;
    ShopList bag;
};
KeeperLists keeper_lists(std::span<const std::uint8_t, 128> kept, const game_state::Inventory& bag);

// Kepra page p: the items asked (0x80 << 8 when the bag holds one) and the
// items given. A page past 2 has no trades.
struct KepraLists {
    ShopList asked;
    ShopList given;
};
KepraLists kepra_lists(std::uint8_t page, const game_state::Inventory& bag);

// The songs of the jukebox's list: 0..62 below the song count, 62 only with
// `last_song` (trigger 50).
std::vector<std::uint16_t> music_entries(std::size_t songs, bool last_song);

// The deal of the chosen entry of a Buy, Sell or Recycle list, none when it
// cannot be bought or sold (or nothing of it could be taken).
std::optional<ShopDeal> deal_for(ShopKind kind, const ShopList& list, std::span<const std::uint8_t> catalog,
                                 const game_state::Inventory& bag, std::int32_t money);

// Draws a card of a pack with the generator `rng`: its rarity class first,
// then one card of that class among the first 66 records (card 1 when the
// class has none).
std::uint8_t draw_card(std::uint32_t& rng, std::span<const std::uint8_t> cards);

// The stock entry of one item for a counter's own price check: the item
// table, the row value past it, the shop's own flag, the bag and the value
// the price is checked against.
struct BagEntryContext {
    std::span<const std::uint8_t> catalog;
    std::uint8_t fallback = 0;
    bool own_flag = false;
    const game_state::Inventory* bag = nullptr;
    std::int32_t value = 0;
};
std::uint32_t bag_entry(std::uint8_t item, const BagEntryContext& context);

// ---- Lines ----

// The code offset of line `line` of MAPHEAD section `section` (the second
// host's lookup; nothing is shown).
Result<std::uint64_t> line_text(bytes::View maphead, std::uint16_t section, std::uint8_t line);

// ---- The step ----

// What one step of the counter works on: the script thread's values, by
// reference.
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
    Album& cards;
    std::array<std::uint8_t, 6>& daily;  // the cards of the day
    std::uint32_t& rng;
    std::array<std::uint8_t, save::kPstatCount>& pstats;
    std::uint8_t box_mode = 0;  // how the thread's text box is left
    bool timer_out = false;     // the thread's box timer has run out
};

// Shows line `line` of the counter's section through the host's text box
// with `speaker`, the HUD showing the money, the counter's price and the
// merit; a missing line prints "script: shop line {section}/{line}: {why}"
// through the host's log and shows nothing.
void show_line(vm::GameHost& host, const ShopCounter& counter, const CounterContext& context, std::uint8_t line,
               std::uint8_t speaker);

// One step of the counter with the scene's host (its pad words, text box and
// answers, the sound requests and the music); true while it stays open.
bool run_counter(ShopCounter& counter, CounterContext& context, vm::GameHost& host);
// The same step for the set-up scripts, which have no pad and no text
// window: texts and questions end at once with the first answer, lines are
// only looked up in `maphead`, and a list waits for ever.
bool run_counter_second_host(ShopCounter& counter, CounterContext& context, bytes::View maphead);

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
