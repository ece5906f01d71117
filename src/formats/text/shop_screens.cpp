/*
 * Composes the shop pages as RGBA8 pictures. Each renderer starts from a fresh canvas and draws
 * windows, bars and sprites before the text that lies on them, since later drawing covers earlier.
 * Text takes two steps: a helper builds a line of two-byte codes and control pairs, Painter::line
 * sets it into a local text layer at a multiple of 12 rows, and Painter::show copies a rectangle
 * of that layer to the canvas. A list entry holds an id in its low byte and, on most pages, state
 * bits or a count in its high byte. A failing sprite or icon ends the render with its error.
 */
#include "formats/text/shop_screens.hpp"

#include <algorithm>

#include "formats/text/text.hpp"

namespace kq::dialogue {

namespace {

constexpr std::uint32_t kDark = 0x020202;
constexpr std::uint32_t kWarmLine = colour_word(160, 135, 105);
constexpr std::uint32_t kCoolLine = colour_word(105, 135, 160);
constexpr std::uint32_t kActivePanel = 0xFF8080;
constexpr std::uint16_t kDash = 0x817C;
constexpr std::uint16_t kNewMark = 0x8285;
constexpr std::size_t kShownRows = 6;

Canvas screen() { return Canvas(kScreenWidth, kScreenHeight); }

// Controls are written as pairs, so a line keeps its two-byte step and stays aligned with the
// character codes around them.
void control(Bytes& out, std::uint8_t a, std::uint8_t b) {
    out.push_back(a);
    out.push_back(b);
}
void colour(Bytes& out, std::uint8_t c) { control(out, 1, c); }
void tab(Bytes& out) { control(out, 12, 0); }
void space(Bytes& out) { text::push_code(out, text::kSpace); }
void half_space(Bytes& out) { control(out, 15, 0); }

// A name's two-byte codes up to its first zero byte.
std::span<const std::uint8_t> codes_of(std::span<const std::uint8_t> name) {
    // Clearing the lowest bit drops a half code: a zero at offset 5 leaves 4 bytes, two
    // characters. Without a zero the whole name counts. The result is a view into the caller's
    // bytes and must not outlive them.
    const auto zero = std::find(name.begin(), name.end(), std::uint8_t{0});
    const auto size = static_cast<std::size_t>(zero - name.begin()) & ~std::size_t{1};
    return name.first(size);
}

void append(Bytes& out, std::span<const std::uint8_t> name) {
    const auto codes = codes_of(name);
    out.insert(out.end(), codes.begin(), codes.end());
}

// The name, then full-width spaces up to `length` characters.
void append_padded(Bytes& out, std::span<const std::uint8_t> name, std::size_t length) {
    // A name longer than `length` is copied whole, not cut. A 5-character name padded to 18 gets
    // 13 spaces.
    const auto codes = codes_of(name);
    out.insert(out.end(), codes.begin(), codes.end());
    for (std::size_t n = codes.size() / 2; n < length; ++n) space(out);
}

// The value in `digits` digits, leading zeros as spaces; a value that does
// not fit shows as the largest one that does, a negative one as 0.
void number(Bytes& out, std::int64_t value, std::uint8_t digits) {
    // With 4 digits the limit is 10000, so 12345 shows as 9999 and -3 as 0. Up to 9 digits the
    // clamped value fits the 32-bit cast.
    std::int64_t largest = 1;
    for (std::uint8_t k = 0; k < digits; ++k) largest *= 10;
    const auto shown = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, largest - 1));
    const Bytes text = text::number_to_sjis(shown, digits, false);
    out.insert(out.end(), text.begin(), text.end());
}

// Bit 7 alone decides: 0x80 and 0xC0 give colour 1, 0x00 and 0x40 give 3, because the final `| 1`
// cancels the effect of bit 6.
std::uint8_t flag_colour(std::uint32_t flags) { return static_cast<std::uint8_t>((((flags >> 6) & 3u) ^ 3u) | 1u); }

std::span<const std::uint8_t> item_name(const font::Font& font, std::uint32_t id) {
    // An id past the table yields an empty name, so the row still gets its tab and numbers.
    if (id >= font.item_names.size()) return {};
    return font.item_names[id];
}

std::span<const Bytes> lines_of(const std::array<Bytes, 2>& lines) { return lines; }

// The visible entries of a list: (row, entry) for each row that holds one.
template <typename F>
void each_row(const ShopRows& list, std::size_t most, F&& f) {
    // `top` scrolls the list: with top 4, 6 rows and 7 entries, rows 0 to 2 show entries 4 to 6.
    // An entry whose low byte is 0xff leaves its row blank without moving the later ones up. The
    // callback's result is ignored, so it cannot stop the walk.
    const std::size_t rows = std::min<std::size_t>(list.rows, most);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t index = std::size_t{list.top} + r;
        if (index >= list.entries.size()) break;
        const std::uint16_t entry = list.entries[index];
        if ((entry & 0xffu) == 0xffu) continue;
        f(r, index, entry);
    }
}

// Binds the drawing helpers to one canvas and one set of assets. Both are held by reference and
// must outlive the painter.
struct Painter {
    Canvas& canvas;
    const ShopAssets& assets;

    void window(PixelRect rect) { draw_window(canvas, rect, assets.corners, assets.window_fill, true); }
    Status sprite(std::uint8_t u, std::uint8_t v, std::int32_t width, std::int32_t x, std::int32_t y) {
        // The texel origin is packed with u in the low byte and v in the high one: (100, 176)
        // becomes 0xB064. Header pieces are 7 pixels high.
        return blit_vram_sprite(canvas, assets.vram, kShopSpritePage, kShopHeaderClut, {x, y, width, 7},
                                static_cast<std::uint16_t>(u | v << 8), 0x808080);
    }
    // `source` is a column and row of the text layer. The size of `dest` also sets how much of the
    // layer is copied, so a narrow rectangle cuts the line.
    void show(const font::TextLayer& layer, LayerPoint source, PixelRect dest) {
        blit_text_layer(canvas, assets.font, layer, font::tint_colour(assets.font, 0), dest, source, true);
    }
    // Returns the colour state that draw_text_line hands back, so that a caller can pass it as
    // `start` of the following line, as draw_two_line_box does.
    std::uint8_t line(font::TextLayer& layer, std::span<const std::uint8_t> text, std::size_t row,
                      std::uint8_t start = 1) {
        return draw_text_line(assets.font, layer, text, 0, 12 * row, start);
    }
    void gauge(const ShopRows& list, PixelRect rect) {
        draw_list_gauge(canvas, list.entries.size(), list.top, list.rows, {0, 0}, rect);
    }
    void horizontal(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t c) {
        draw_line(canvas, {x0, y}, {x1, y}, c);
    }
    void vertical(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t c) {
        draw_line(canvas, {x, y0}, {x, y1}, c);
    }
};

std::optional<std::uint8_t> card_rarity(std::span<const std::uint8_t> cards, std::uint32_t id) {
    // A record is 4 bytes with the rarity last: id 3 reads byte 15 and needs a table of at least
    // 16 bytes. The product is taken in 64 bits so that a large id cannot wrap back into the
    // table.
    const std::uint64_t at = std::uint64_t{id} * 4;
    if (at + 4 > cards.size()) return std::nullopt;
    return cards[at + 3];
}

// The price of a card's rarity: 0 above class 4, the class-4 price for a
// card without a record.
std::int32_t card_price(const ShopAssets& assets, std::uint32_t id) {
    const std::uint8_t rarity = card_rarity(assets.cards, id).value_or(4);
    return rarity <= 4 ? assets.card_prices[rarity] : 0;
}

Status card_icon(Canvas& canvas, const ShopAssets& assets, std::uint32_t id, Point at) {
    // The icons lie side by side, 12 texels apart, from v 192: rarity 3 starts at u 36. The mask
    // keeps a large rarity out of the v byte, so 22 gives 264, which becomes 8. A card without a
    // record uses rarity 4.
    const std::uint8_t rarity = card_rarity(assets.cards, id).value_or(4);
    return blit_vram_sprite(canvas, assets.vram, kShopSpritePage, kShopCardClut, {at.x, at.y, 12, 12},
                            static_cast<std::uint16_t>(((rarity * 12u) & 0xffu) | 192u << 8), 0x808080);
}

Status item_icon(Canvas& canvas, const ShopAssets& assets, std::uint8_t id, Point at) {
    // An id past the palette table falls back to row 0.
    const std::uint8_t row = id < assets.palette_rows.size() ? assets.palette_rows[id] : 0;
    return draw_item_icon(canvas, assets.vram, id, row, at);
}

ShopPrice price_of(const ShopScreen& shop, std::uint32_t id) {
    return id < shop.prices.size() ? shop.prices[id] : ShopPrice{};
}

// The Skyrel fares by row, (id & 0x7f) mod 6.
constexpr std::array<std::int32_t, 6> kFares{1000, 1000, 1500, 2000, 2500, 2500};

// `x` is the window's left edge relative to the screen centre, while `gauge_x` counts from that
// left edge. In the values below the cursor width is the window width less 20, and the gauge
// starts 12 pixels before the right edge.
struct Layout {
    std::int32_t x = 0;
    std::int32_t width = 0;
    std::int32_t cursor_width = 0;
    std::int32_t gauge_x = 0;
};

// Kinds that share a window and header share a number here. The Skyrel page has no number, as
// draw_skyrel handles it, and a kind without one gets no list drawn.
std::optional<std::uint8_t> layout_of(std::uint8_t kind) {
    switch (kind) {
        case kShopBuy: return 0;
        case kShopSell:
        case kShopRecycle:
        case kShopKeeper:
        case kShopKepra: return 1;
        case kShopMerit: return 4;
        case kShopMeritCards: return 5;
        case kShopCardBuy: return 6;
        case kShopCardSell: return 7;
        case kShopJukebox: return 8;
        default: return std::nullopt;
    }
}

// Layout 0 spans x 105 to 295 once 160 is added, layout 5 spans 124 to 290, and the default spans
// 89 to 311.
Layout layout_values(std::uint8_t layout) {
    switch (layout) {
        case 0:
        case 4:
        case 6: return {-55, 190, 170, 178};
        case 5: return {-36, 166, 146, 154};
        default: return {-71, 222, 202, 210};  // 1, 7, 8
    }
}

// The sprite offsets count from the window's left edge `wx` and must match the columns in which
// shop_row_line places its fields. The first failing sprite ends the header.
Status header_sprites(Painter& p, std::uint8_t layout, std::int32_t wx, std::int32_t y) {
    switch (layout) {
        case 0:
        case 6: KQ_CHECK(p.sprite(0, 162, 20, wx + 8, y)); return p.sprite(20, 162, 20, wx + 128, y);
        case 1:
        case 7:
            KQ_CHECK(p.sprite(0, 162, 20, wx + 8, y));
            KQ_CHECK(p.sprite(20, 162, 20, wx + 128, y));
            return p.sprite(100, 176, 22, wx + 182, y);
        case 4: KQ_CHECK(p.sprite(0, 162, 20, wx + 8, y)); return p.sprite(80, 176, 20, wx + 128, y);
        case 5: KQ_CHECK(p.sprite(0, 162, 20, wx + 8, y)); return p.sprite(100, 176, 22, wx + 128, y);
        default:  // 8
            KQ_CHECK(p.sprite(40, 162, 12, wx + 8, y));
            return p.sprite(52, 162, 20, wx + 38, y);
    }
}

// Declared ahead because shop_row_line calls it, and within an unnamed namespace so that it names
// the same function as the definition further down.
Bytes skyrel_line(const ShopAssets& assets, std::uint16_t entry);

}  // namespace

// Builds one list row as a zero-terminated line. For a sale entry of 0x8305 the id is 5 and the
// flags are 0x83: bit 7 selects colour 1 and shows the price, and the low seven bits give the
// count 3.
Bytes shop_row_line(const ShopScreen& shop, const ShopAssets& assets, std::uint16_t entry) {
    if (shop.kind == kShopSkyrel) return skyrel_line(assets, entry);
    const std::uint8_t id = entry & 0xffu;
    const std::uint32_t flags = entry >> 8;
    const font::Font& font = assets.font;
    Bytes out;
    switch (shop.kind) {
        case kShopBuy:
        case kShopMerit: {
            colour(out, flags != 0 ? 1 : 3);
            append(out, item_name(font, id));
            tab(out);
            space(out);
            const ShopPrice price = price_of(shop, id);
            number(out, shop.kind == kShopMerit ? price.merit_price : price.price, 4);
            space(out);
            space(out);
            break;
        }
        case kShopSell:
            colour(out, flags >= 128 ? 1 : 3);
            append(out, item_name(font, id));
            tab(out);
            space(out);
            if (flags >= 128) {
                // The sale price is half the list price, rounded down, so 15 shows as 7. With bit
                // 7 clear, dashes take the place of the price while the count is still shown.
                number(out, price_of(shop, id).price / 2, 4);
                space(out);
                space(out);
            } else {
                for (int k = 0; k < 4; ++k) text::push_code(out, kDash);
                space(out);
            }
            number(out, flags & 0x7fu, 2);
            space(out);
            break;
        case kShopMeritCards:
            colour(out, 1);
            append(out, card_name(font, assets.cards, id));
            tab(out);
            space(out);
            // The whole high byte is the count here, with no state bit in it; number() caps it at
            // 99 in two digits.
            number(out, flags, 2);
            break;
        case kShopCardBuy: {
            // Bit 0 is tested first: when it is clear the row is colour 3 whatever bit 1 says.
            // Flags 1 give colour 1, and flags 3 give 7.
            const std::uint8_t c = (flags & 1u) == 0 ? 3 : ((flags & 2u) != 0 ? 7 : 1);
            colour(out, c);
            append(out, card_name(font, assets.cards, id));
            tab(out);
            space(out);
            number(out, card_price(assets, id), 4);
            break;
        }
        case kShopCardSell:
            colour(out, 1);
            append(out, card_name(font, assets.cards, id));
            tab(out);
            space(out);
            number(out, card_price(assets, id) / 2, 4);
            space(out);
            number(out, flags, 2);
            break;
        case kShopJukebox:
            // The entry matching the current track is picked out in colour 6. Tracks are numbered
            // from 0 but shown from 1.
            colour(out, id == shop.track ? 6 : 1);
            number(out, std::int64_t{id} + 1, 2);
            space(out);
            append_padded(out,
                          id < font.track_names.size() ? std::span<const std::uint8_t>(font.track_names[id])
                                                       : std::span<const std::uint8_t>(),
                          18);
            break;
        default:  // Recycle, Keeper, Kepra
            // This branch shows the full price, where the sale page halves it, and always shows
            // it, so bit 7 affects nothing but the colour. The count uses the other seven bits.
            colour(out, flags >= 128 ? 1 : 3);
            append(out, item_name(font, id));
            tab(out);
            space(out);
            number(out, price_of(shop, id).price, 4);
            space(out);
            space(out);
            number(out, flags & 0x7fu, 2);
            space(out);
            break;
    }
    out.push_back(0);
    return out;
}

// The three numbers follow one another without gaps, because draw_quantity cuts them apart by
// column. Changing a digit count here means changing the rectangles there.
Bytes quantity_line(const ShopScreen& shop, const ShopAssets& assets) {
    const ShopQuantity& q = shop.quantity;
    Bytes line;
    if (q.mode == kCardQuantity) {
        append(line, card_name(assets.font, assets.cards, q.id));
    } else {
        append(line, item_name(assets.font, q.id));
    }
    tab(line);
    number(line, q.unit_price, 5);
    number(line, q.quantity, 2);
    // The product is formed in 64 bits before the cap: 15000 times 99 is 1485000 and shows as
    // 999999.
    number(line, std::min<std::int64_t>(std::int64_t{q.unit_price} * q.quantity, 999999), 6);
    line.push_back(0);
    return line;
}

namespace {

Bytes skyrel_line(const ShopAssets& assets, std::uint16_t entry) {
    const std::uint8_t id = entry & 0xffu;
    Bytes line;
    // On this page the state bit sits in the id itself and the high byte is not used. An entry of
    // 0x0083 is destination 3 in colour 1, with the fare kFares[3], 2000.
    colour(line, flag_colour(id));
    const std::size_t destination = id & 0x7fu;
    append_padded(line,
                  destination < assets.destinations.size()
                      ? std::span<const std::uint8_t>(assets.destinations[destination])
                      : std::span<const std::uint8_t>(),
                  18);
    half_space(line);
    number(line, kFares[(id & 0x7fu) % 6], 4);
    line.push_back(0);
    return line;
}

Status draw_skyrel(Painter& p, const ShopRows& list) {
    p.window({89, 20, 222, 129});
    KQ_CHECK(p.sprite(56, 176, 20, 97, 25));
    KQ_CHECK(p.sprite(80, 176, 20, 251, 25));
    p.gauge(list, {299, 44, 6, 90});
    // The cursor counts visible rows, not entries, so scrolling the list does not enter into its
    // position. Rows are 18 pixels apart on the screen but 12 apart in the text layer.
    draw_cursor_bar(p.canvas, {95, 38 + 18 * std::int32_t{list.cursor}, 201, 17});
    font::TextLayer layer;
    each_row(list, kShownRows, [&](std::size_t r, std::size_t, std::uint16_t entry) {
        p.line(layer, skyrel_line(p.assets, entry), r);
        p.show(layer, {0, 12 * r}, {97, 39 + 18 * static_cast<std::int32_t>(r), 206, 12});
    });
    return {};
}

Status draw_list(Painter& p, const ShopScreen& shop, const ShopRows& list, std::uint8_t layout) {
    const Layout l = layout_values(layout);
    const std::int32_t wx = 160 + l.x;
    const std::int32_t wy = 120 - 98;
    p.window({wx, wy, l.width, 129});
    KQ_CHECK(header_sprites(p, layout, wx, wy + 5));
    p.gauge(list, {wx + l.gauge_x, wy + 24, 6, 90});
    draw_cursor_bar(p.canvas, {wx + 6, wy + 18 + 18 * std::int32_t{list.cursor}, l.cursor_width - 1, 17});
    font::TextLayer layer;
    // Despite its name this converts to true as long as nothing has failed; a default Status is
    // success. It lives outside the callback because each_row cannot be stopped: after a failed
    // icon the remaining rows return at once, and the first error is kept for the caller.
    Status failure;
    each_row(list, kShownRows, [&](std::size_t r, std::size_t, std::uint16_t entry) {
        if (!failure) return;
        const std::uint8_t id = entry & 0xffu;
        const auto ry = static_cast<std::int32_t>(18 * r);
        // Layouts 0, 1 and 4 list items, 5 to 7 list cards, and 8 has no icon, which is why its
        // text starts 18 pixels further left.
        if (layout == 0 || layout == 1 || layout == 4) {
            failure = item_icon(p.canvas, p.assets, id, {wx + 8, wy + 18 + ry});
        } else if (layout != 8) {
            failure = card_icon(p.canvas, p.assets, id, {wx + 10, wy + 20 + ry});
        }
        if (!failure) return;
        // The line must be set into the layer before that band is copied. Each row has a band of
        // its own, so one layer serves the whole list.
        p.line(layer, shop_row_line(shop, p.assets, entry), r);
        const std::int32_t x = layout == 8 ? wx + 8 : wx + 26;
        // The width is what remains up to 8 pixels before the window's right edge: in layout 0 the
        // text starts at 131 and gets 156 pixels.
        p.show(layer, {0, 12 * r}, {x, wy + 19 + ry, wx + l.width - 8 - x, 12});
    });
    return failure;
}

Status draw_quantity(Painter& p, const ShopScreen& shop) {
    const ShopQuantity& q = shop.quantity;
    p.window({95, 78, 138, 83});
    // Three adjacent one-pixel lines, dark, warm and dark, form each groove.
    const std::array<std::uint32_t, 3> groove{kDark, kWarmLine, kDark};
    for (std::int32_t k = 0; k < 3; ++k) {
        p.horizontal(99, 228, 101 + k, groove[k]);
        p.horizontal(107, 220, 138 + k, groove[k]);
    }
    draw_edges(p.canvas, {180, 120, 26, 14}, kDark, kWarmLine);
    // The mode decides whether `q.id` is a card or an item number; quantity_line makes the same
    // test, and the two must agree.
    const bool card = q.mode == kCardQuantity;
    if (card) {
        KQ_CHECK(card_icon(p.canvas, p.assets, q.id, {105, 85}));
    } else {
        KQ_CHECK(item_icon(p.canvas, p.assets, q.id, {103, 83}));
    }
    font::TextLayer layer;
    p.line(layer, quantity_line(shop, p.assets), 0);
    // The one line is cut into name, unit price, quantity and total at columns 0, 104, 144 and
    // 160. Digits take 8 columns, so the 5, 2 and 6 digits fill 40, 16 and 48. The three numbers
    // all end at x 205.
    p.show(layer, {0, 0}, {121, 85, 104, 12});
    p.show(layer, {104, 0}, {165, 105, 40, 12});
    p.show(layer, {144, 0}, {189, 121, 16, 12});
    p.show(layer, {160, 0}, {157, 143, 48, 12});
    return {};
}

// Sets the title once and shows columns 0 to `half` at one point and the next `half` columns at
// the other. The cut is by column, so the title has to be laid out to break there.
void draw_title_halves(Painter& p, std::span<const std::uint8_t> title, std::uint32_t half, Point first, Point second) {
    font::TextLayer layer;
    p.line(layer, title, 0);
    const auto w = static_cast<std::int32_t>(half);
    p.show(layer, {0, 0}, {first.x, first.y, w, 12});
    p.show(layer, {half, 0}, {second.x, second.y, w, 12});
}

}  // namespace

Bytes card_name(const font::Font& font, std::span<const std::uint8_t> cards, std::uint32_t index) {
    // The creature number is the third byte of the 4-byte record, so card 2 reads byte 10. A card
    // without a record takes creature 0's name, while a creature number past the name table gives
    // an empty name.
    const std::uint64_t at = std::uint64_t{index} * 4;
    const std::uint8_t creature = at + 4 <= cards.size() ? cards[at + 2] : 0;
    if (creature >= font.creature_names.size()) return {};
    const auto codes = codes_of(font.creature_names[creature]);
    return Bytes(codes.begin(), codes.end());
}

Bytes schedule_days_line(const ShopSchedule& schedule) {
    Bytes out;
    colour(out, 1);
    // `first_day` counts from 0 in a month of 30 days: 28 gives 29, 30, 1, 2, 3. Two digits per
    // day keep the columns evenly spaced for render_shop_prompt.
    for (std::uint32_t i = 0; i < 5; ++i) number(out, (std::uint32_t{schedule.first_day} + i) % 30 + 1, 2);
    control(out, 0, 0);
    return out;
}

Bytes schedule_row_line(const ShopSchedule& schedule, std::uint32_t row, std::span<const Bytes> names) {
    Bytes out;
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Cells are stored day by day, six to a day: row 2 of the fourth day is cell 2 + 18 = 20.
        // A cell past the end counts as empty, like 255.
        const std::size_t cell = std::size_t{row} + 6 * i;
        const std::uint8_t e = cell < schedule.days.size() ? schedule.days[cell] : 255;
        if (e == 255) {
            colour(out, 1);
            space(out);
            space(out);
            continue;
        }
        // The low six bits pick the name and the top two the colour: 0x05 is name 5 in colour 3,
        // 0x85 the same name in colour 1, and 0xC5 in colour 7.
        colour(out, e < 64 ? 3 : ((e & 0x40u) != 0 ? 7 : 1));
        const std::size_t cup = e & 0x3fu;
        if (cup < names.size()) {
            const auto codes = codes_of(names[cup]);
            out.insert(out.end(), codes.begin(), codes.end());
            // render_shop_prompt cuts the row every 16 columns, so a one-character name is filled
            // out to keep the following days in their cells.
            if (codes.size() == 2) half_space(out);
        }
    }
    control(out, 0, 0);
    return out;
}

void draw_two_line_box(Canvas& canvas, const ShopAssets& assets, std::span<const Bytes> lines, std::uint8_t choice) {
    Painter p{canvas, assets};
    p.window({104, 99, 112, 42});
    // Any choice other than 0 counts as the second answer; the bar then starts at x 164 instead of
    // 117.
    const std::int32_t c = choice == 0 ? 0 : 1;
    draw_cursor_bar(canvas, {117 + 47 * c, 121, 39, 13});
    font::TextLayer layer;
    std::uint8_t ink = 1;
    // The colour reached at the end of the first line carries over into the second, so the lines
    // must be set in this order. Lines after the second are ignored.
    for (std::size_t k = 0; k < std::min<std::size_t>(lines.size(), 2); ++k) ink = p.line(layer, lines[k], k, ink);
    p.show(layer, {0, 0}, {112, 104, 96, 12});
    p.show(layer, {0, 12}, {124, 120, 24, 12});
    // The second line holds both answers: its first 24 columns go to the left one and the next 36
    // to the right one.
    p.show(layer, {24, 12}, {166, 120, 36, 12});
}

Result<Bytes> render_shop_screen(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                                 bool title_present) {
    Canvas canvas = screen();
    Painter p{canvas, assets};
    if (shop.title) {
        p.window({8, 22, 82, 33});
        // Without a title the window is still drawn, just empty.
        if (title_present) draw_title_halves(p, title, 72, {14, 26}, {14, 39});
    }
    if (shop.list) {
        // Skyrel has to be tested first, since layout_of has no layout for it and its list would
        // otherwise be left out.
        if (shop.kind == kShopSkyrel) {
            KQ_CHECK(draw_skyrel(p, *shop.list));
        } else if (const auto layout = layout_of(shop.kind)) {
            KQ_CHECK(draw_list(p, shop, *shop.list, *layout));
        }
    }
    if (shop.quantity.mode != kNoQuantity) KQ_CHECK(draw_quantity(p, shop));
    // Drawn last because the box lies inside the area of the quantity window and would be covered
    // by it.
    if (shop.confirm) draw_two_line_box(canvas, assets, lines_of(assets.confirm_lines), shop.choice);
    return canvas_to_rgba8(canvas);
}

Result<Bytes> render_shop_detail(const ShopScreen& shop, const ShopAssets& assets,
                                 const std::array<Bytes, 2>& panel_titles) {
    Canvas canvas = screen();
    Painter p{canvas, assets};
    for (std::uint8_t j = 0; j < 2; ++j) {
        const std::optional<ShopRows>& list = j == 0 ? shop.list : shop.second;
        // The panels are independent: with one list absent, the other is still drawn in its own
        // place.
        if (!list) continue;
        const std::int32_t px = j == 0 ? 8 : 160;
        p.window({px, 22, 148, 127});
        draw_edges(canvas, {px + 4, 43, 103, 11}, kCoolLine, kDark);
        draw_edges(canvas, {px + 107, 43, 37, 11}, kCoolLine, kDark);
        KQ_CHECK(p.sprite(0, 162, 20, px + 8, 45));
        KQ_CHECK(p.sprite(100, 176, 22, px + 110, 45));
        p.gauge(*list, {px + 136, 62, 6, 74});
        draw_cursor_bar(canvas, {px + 6, 56 + 18 * std::int32_t{list->cursor}, 127, 17});
        // The highlight is filled before the title text, which lies on top of it.
        if (shop.active_panel == j) fill_rect(canvas, {px + 4, 25, 140, 18}, kActivePanel, true);
        // The title needs its own layer, as row 0 of the other one holds the first list entry.
        font::TextLayer title_layer;
        p.line(title_layer, panel_titles[j], 0);
        p.show(title_layer, {0, 0}, {px + 4, 27, 120, 12});
        font::TextLayer layer;
        // The cap is the list's own row count, not kShownRows, so the caller must keep it to what
        // fits. The fifth row ends at y 142; a sixth would start at 148, against a window that
        // ends at 149.
        each_row(*list, list->rows, [&](std::size_t r, std::size_t, std::uint16_t entry) {
            const std::uint32_t flags = entry >> 8;
            Bytes line;
            colour(line, flag_colour(flags));
            append(line, item_name(assets.font, entry & 0xffu));
            tab(line);
            number(line, flags & 0x7fu, 2);
            half_space(line);
            line.push_back(0);
            p.line(layer, line, r);
            p.show(layer, {0, 12 * r}, {px + 8, 58 + 18 * static_cast<std::int32_t>(r), 132, 12});
        });
    }
    return canvas_to_rgba8(canvas);
}

Result<Bytes> render_shop_list(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                               bool title_present) {
    Canvas canvas = screen();
    // Both lists are needed; without either one the result is the empty picture, not an error.
    if (!shop.list || !shop.targets) return canvas_to_rgba8(canvas);
    Painter p{canvas, assets};
    const ShopRows& list = *shop.list;
    p.window({72, 40, 223, 83});
    p.horizontal(76, 290, 61, kDark);
    p.horizontal(76, 290, 62, kCoolLine);
    p.horizontal(76, 290, 63, kDark);
    if (title_present) draw_title_halves(p, title, 104, {80, 45}, {188, 45});
    draw_cursor_bar(canvas, {78, 66 + 18 * std::int32_t{list.cursor}, 211, 17});
    font::TextLayer layer;
    each_row(list, 3, [&](std::size_t r, std::size_t index, std::uint16_t entry) {
        const std::uint32_t flags = entry >> 8;
        Bytes line;
        colour(line, 7);
        // The mark follows the entry, not the visible row, so it scrolls with the list. The index
        // test comes first and keeps the lookup within the first three marks.
        text::push_code(line, index < 3 && shop.new_marks[index] ? kNewMark : text::kSpace);
        colour(line, flag_colour(flags));
        // Padding to 13 characters makes the second name start in the same column for names up to
        // that length.
        append_padded(line, item_name(assets.font, entry & 0x7fu), 13);
        half_space(line);
        colour(line, 1);
        const std::vector<std::uint16_t>& targets = shop.targets->entries;
        // Entry and target are paired by position; an entry without a target keeps its row and
        // shows no second name.
        if (index < targets.size()) append(line, item_name(assets.font, targets[index] & 0x7fu));
        line.push_back(0);
        p.line(layer, line, r);
        p.show(layer, {0, 12 * r}, {72, 67 + 18 * static_cast<std::int32_t>(r), 215, 12});
    });
    return canvas_to_rgba8(canvas);
}

Result<Bytes> render_shop_prompt(const ShopScreen& shop, const ShopAssets& assets, std::span<const std::uint8_t> title,
                                 bool title_present, std::span<const Bytes> schedule_names) {
    Canvas canvas = screen();
    if (!shop.schedule || !shop.schedule->shown) return canvas_to_rgba8(canvas);
    const ShopSchedule& schedule = *shop.schedule;
    Painter p{canvas, assets};
    p.window({66, 22, 188, 20});
    if (title_present) {
        font::TextLayer title_layer;
        p.line(title_layer, title, 0);
        p.show(title_layer, {0, 0}, {72, 25, 176, 12});
    }
    p.window({30, 58, 260, 124});
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t v = 82 + 51 * i;
        const std::array<std::uint32_t, 3> colours{kDark, kWarmLine, kDark};
        for (std::int32_t k = 0; k < 3; ++k) {
            // The vertical grooves stop around the header line, which is drawn after them and runs
            // through the crossings unbroken.
            p.vertical(v + k, 60, 78, colours[k]);
            p.vertical(v + k, 80, 179, colours[k]);
        }
    }
    p.horizontal(33, 287, 78, kDark);
    p.horizontal(33, 287, 79, kWarmLine);
    p.horizontal(33, 287, 80, kDark);
    // The clamps keep the bar on the 5 by 6 grid: its last cell is at x 242, y 164.
    const std::int32_t column = std::min<std::int32_t>(schedule.column, 4);
    const std::int32_t row = std::min<std::int32_t>(schedule.row, 5);
    draw_cursor_bar(canvas, {38 + 51 * column, 84 + 16 * row, 41, 12});
    font::TextLayer layer;
    p.line(layer, schedule_days_line(schedule), 0);
    // Layer row 0 holds the day numbers, so schedule row r goes to layer row r + 1.
    for (std::uint32_t r = 0; r < 6; ++r) p.line(layer, schedule_row_line(schedule, r, schedule_names), r + 1);
    for (std::uint32_t n = 0; n < 7; ++n) {
        for (std::uint32_t m = 0; m < 5; ++m) {
            // The day numbers sit at y 63 above the header line; the schedule rows run from 83 to
            // 163 in steps of 16. Each 16-column piece of a line is spread to its own 51-pixel
            // screen column.
            const auto y = static_cast<std::int32_t>(n == 0 ? 63 : 67 + 16 * n);
            p.show(layer, {16 * m, 12 * n}, {50 + 51 * static_cast<std::int32_t>(m), y, 16, 12});
        }
    }
    return canvas_to_rgba8(canvas);
}

}  // namespace kq::dialogue
