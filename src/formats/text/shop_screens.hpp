#pragma once
// The shop counter's four screens: the main shop screen (lists of goods,
// cards, destinations or songs, the quantity box and the yes/no box), the
// keeper's two panels, the trader's exchange list and the tournament
// schedule. Each renderer is a pure function of the screen record and the
// assets and gives the RGBA8 bytes of a 320 x 240 picture, or the failure of
// its first VRAM read.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::dialogue {

// The kinds of counter, numbered as the counter numbers them.
inline constexpr std::uint8_t kShopBuy = 0;
inline constexpr std::uint8_t kShopSell = 1;
inline constexpr std::uint8_t kShopRecycle = 2;
inline constexpr std::uint8_t kShopSkyrel = 3;
inline constexpr std::uint8_t kShopKeeper = 4;
inline constexpr std::uint8_t kShopKepra = 5;
inline constexpr std::uint8_t kShopMerit = 6;
inline constexpr std::uint8_t kShopMeritCards = 7;
inline constexpr std::uint8_t kShopCardBuy = 8;
inline constexpr std::uint8_t kShopCardSell = 9;
inline constexpr std::uint8_t kShopJukebox = 10;
inline constexpr std::uint8_t kShopSchedule = 11;

inline constexpr std::uint8_t kNoQuantity = 255;
inline constexpr std::uint8_t kCardQuantity = 9;  // the quantity box shows a card

// The texture page and palettes of the shop's sprites.
inline constexpr std::uint16_t kShopSpritePage = 5;
inline constexpr std::uint16_t kShopHeaderClut = 31494;
inline constexpr std::uint16_t kShopCardClut = 31558;

// One list as the screens show it: entries of an id (low byte; 255 an empty
// row) and a flags or count byte (high byte), the first visible entry, the
// cursor row and the visible rows.
struct ShopRows {
    std::vector<std::uint16_t> entries;
    std::uint8_t top = 0;
    std::uint8_t cursor = 0;
    std::uint8_t rows = 6;
};

struct ShopPrice {
    std::int32_t price = 0;
    std::int32_t merit_price = 0;
};

// The quantity box: mode 255 none, 9 a card; the item or card, the price of
// one piece and the count.
struct ShopQuantity {
    std::uint8_t mode = kNoQuantity;
    std::uint8_t id = 0;
    std::int32_t unit_price = 0;
    std::uint8_t quantity = 0;
};

inline constexpr std::size_t kScheduleCells = 30;

// The tournament calendar: five columns of six day codes (255 none, bit 6 a
// cup one can register for, the low six bits the cup), the first day shown,
// the cursor and whether the calendar is shown.
struct ShopSchedule {
    std::array<std::uint8_t, kScheduleCells> days{};
    std::uint8_t first_day = 0;
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    bool shown = false;
};

// What the screens read of an open counter.
struct ShopScreen {
    std::uint8_t kind = kShopBuy;
    std::optional<ShopRows> list;
    std::optional<ShopRows> second;   // the keeper's bag panel
    std::optional<ShopRows> targets;  // the trader's items given, entry by entry
    std::array<bool, 3> new_marks{};  // the trader's marks on entries 0..2
    std::vector<ShopPrice> prices;    // by item id
    ShopQuantity quantity;
    bool title = false;  // the title window
    bool confirm = false;
    std::uint8_t choice = 0;  // the yes/no cursor, 0 or 1
    std::uint8_t active_panel = 0;
    std::uint8_t track = 255;  // the jukebox's current song
    std::optional<ShopSchedule> schedule;
};

// The fixed things the screens draw with.
struct ShopAssets {
    const font::Font& font;
    const vram::Vram& vram;
    std::optional<WindowCorners> corners;
    std::uint32_t window_fill = 0;               // every shop window is drawn blended over it
    std::span<const Bytes> destinations;         // the travel bird's destination names
    std::array<Bytes, 2> confirm_lines;          // the yes/no box's two lines
    std::span<const std::uint8_t> cards;         // 4-byte card records; byte 2 the creature, byte 3 the rarity
    std::array<std::int32_t, 5> card_prices{};   // by rarity
    std::span<const std::uint8_t> palette_rows;  // the item icons' palette rows by item
};

// The main screen of every kind but the keeper, the trader and the schedule.
Result<Bytes> render_shop_screen(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                                 bool title_present);
// The keeper's two panels, each drawn when its list is there.
Result<Bytes> render_shop_detail(const ShopScreen& shop, const ShopAssets& assets,
                                 const std::array<Bytes, 2>& panel_titles);
// The trader's exchange list; a clear picture without the list and its
// targets.
Result<Bytes> render_shop_list(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                               bool title_present);
// The tournament calendar, when it is there and shown.
Result<Bytes> render_shop_prompt(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                                 bool title_present, std::span<const Bytes> schedule_names);

// The text line of one row of the main screen's list (the kind's columns,
// in its colour), and the quantity box's line: the name, the piece price,
// the count and the total (at most 999999).
Bytes shop_row_line(const ShopScreen& shop, const ShopAssets& assets, std::uint16_t entry);
Bytes quantity_line(const ShopScreen& shop, const ShopAssets& assets);

// The yes/no box: up to two lines and the cursor on `choice`.
void draw_two_line_box(Canvas& canvas, const ShopAssets& assets, std::span<const Bytes> lines, std::uint8_t choice);

// The creature name of card entry `index` (creature 0 past the table), cut
// at its first zero byte.
Bytes card_name(const font::Font& font, std::span<const std::uint8_t> cards, std::uint32_t index);

// The calendar's day numbers: first day + 0..4, counted round 30 days from 1.
Bytes schedule_days_line(const ShopSchedule& schedule);
// Row `row` (0..5) of the calendar: the cup names of its five days.
Bytes schedule_row_line(const ShopSchedule& schedule, std::uint32_t row, std::span<const Bytes> names);

}  // namespace kq::dialogue
