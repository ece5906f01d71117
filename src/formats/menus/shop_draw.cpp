/*
 * Puts shop state on screen by two separate routes. An open counter is only translated into a
 * screen record for other code to draw, while the item list picked from the bag is painted here
 * onto a canvas, back to front, and returned as pixels. rows_of hands the packed list entries on
 * as they are; render splits each into an id (low byte) and flags (high byte). Nothing here
 * changes the counter or keeps state between calls.
 */
#include "formats/menus/shop_draw.hpp"

#include <algorithm>

#include "formats/text/text.hpp"

namespace kq::shop_draw {

dialogue::ShopRows rows_of(const shop::ShopList& list) { return {list.entries, list.top, list.cursor, list.rows}; }

dialogue::ShopScreen screen_of(const shop::ShopCounter& counter) {
    dialogue::ShopScreen screen;
    screen.kind = static_cast<std::uint8_t>(counter.kind);
    if (counter.list) screen.list = rows_of(*counter.list);
    if (counter.list2) {
        if (counter.kind == shop::ShopKind::Keeper) screen.second = rows_of(*counter.list2);
        if (counter.kind == shop::ShopKind::Kepra) screen.targets = rows_of(*counter.list2);
    }
    // The bound is the record's own array, so it must not grow past the three page_flags.
    for (std::size_t k = 0; k < screen.new_marks.size(); ++k) screen.new_marks[k] = counter.page_flags[k] != 0;
    const std::size_t items = shop::item_count(counter.catalog);
    screen.prices.reserve(items);
    // The position in `prices` is the item id, so records without a usable price still need their
    // entry.
    for (std::size_t id = 0; id < items; ++id) {
        screen.prices.push_back({shop::item_price(counter.catalog, static_cast<std::uint32_t>(id)),
                                 shop::item_merit_price(counter.catalog, static_cast<std::uint32_t>(id))});
    }
    if (counter.deal.kind != shop::kNoDeal) {
        screen.quantity.mode = counter.deal.kind;
        screen.quantity.id = counter.deal.item;
        // The deal's price is unsigned; capping it first keeps a value above 0x7fffffff from
        // turning negative in the cast.
        screen.quantity.unit_price = static_cast<std::int32_t>(std::min<std::uint32_t>(counter.deal.price, 0x7fffffff));
        screen.quantity.quantity = counter.deal.count;
    }
    screen.title = counter.screen_open;
    screen.confirm = counter.confirm_open;
    screen.choice = counter.confirm_no ? 1 : 0;
    screen.active_panel = counter.keeper_side;
    screen.track = counter.song;
    // The calendar is passed on whenever the counter has one, even closed; `shown` carries whether
    // it is open.
    if (counter.schedule) {
        dialogue::ShopSchedule schedule;
        schedule.days = counter.schedule->days;
        schedule.first_day = counter.schedule->day_value;
        schedule.column = counter.schedule->column;
        schedule.row = counter.schedule->row;
        schedule.shown = counter.schedule->open;
        screen.schedule = schedule;
    }
    return screen;
}

void draw_gauge(dialogue::Canvas& canvas, const shop::ShopList& list, dialogue::Point origin,
                dialogue::PixelRect rect) {
    dialogue::draw_list_gauge(canvas, list.entries.size(), list.top, list.rows, origin, rect);
}

Result<Bytes> render(const ItemList& items, const dialogue::ShopAssets& assets, std::span<const Bytes> prompt_lines) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    if (items.list) {
        const shop::ShopList& list = *items.list;
        dialogue::draw_window(canvas, {124, 22, 166, 129}, assets.corners, assets.window_fill, true);
        KQ_CHECK(dialogue::blit_vram_sprite(canvas, assets.vram, dialogue::kShopSpritePage, dialogue::kShopHeaderClut,
                                            {132, 27, 20, 7}, 0xa200, 0x808080));
        KQ_CHECK(dialogue::blit_vram_sprite(canvas, assets.vram, dialogue::kShopSpritePage, dialogue::kShopHeaderClut,
                                            {252, 27, 22, 7}, 0xb064, 0x808080));
        // The bar's rect counts from the window's corner, which puts it at x 278, y 46.
        draw_gauge(canvas, list, {124, 22}, {154, 24, 6, 90});
        dialogue::draw_cursor_bar(canvas, {130, 40 + 18 * std::int32_t{list.cursor}, 145, 17});
        font::TextLayer layer;
        const std::size_t rows = std::min<std::size_t>(list.rows, 6);
        for (std::size_t r = 0; r < rows; ++r) {
            // Row r sits at y 40 + 18 * r whatever it holds, the spacing the highlight bar uses
            // too: row 2 is at 76. An empty row therefore leaves a gap, and a list that ends early
            // ends the loop.
            const std::size_t index = std::size_t{list.top} + r;
            if (index >= list.entries.size()) break;
            const std::uint16_t entry = list.entries[index];
            const std::uint8_t id = entry & 0xffu;
            if (id == shop::kEmptyRow) continue;
            const std::uint32_t flags = entry >> 8;
            const auto y = static_cast<std::int32_t>(40 + 18 * r);
            const std::uint8_t palette_row = id < assets.palette_rows.size() ? assets.palette_rows[id] : 0;
            KQ_CHECK(dialogue::draw_item_icon(canvas, assets.vram, id, palette_row, {132, y}));
            // Bit 7 alone decides the colour operand, since the final | 1 hides bit 6: flags 0x85
            // give (2 ^ 3) | 1 = 1, flags 0x05 give (0 ^ 3) | 1 = 3.
            Bytes line{1, static_cast<std::uint8_t>((((flags >> 6) & 3u) ^ 3u) | 1u)};
            const Bytes name = font::name_entry(assets.font, id);
            // An odd last byte of the name is dropped, so that the pair 12, 0 after it starts on
            // an even offset like the pairs before it.
            line.insert(line.end(), name.begin(), name.end() - static_cast<std::ptrdiff_t>(name.size() % 2));
            line.push_back(12);
            line.push_back(0);
            // Seven bits can hold up to 127, but the column has two digits, so larger amounts show
            // as 99.
            const Bytes amount =
                text::number_to_sjis(static_cast<std::int32_t>(std::min(flags & 0x7fu, 99u)), 2, false);
            line.insert(line.end(), amount.begin(), amount.end());
            line.push_back(0);
            // All rows share one text layer, each in its own band 12 pixels high; the copy below
            // must read from the same 12 * r.
            dialogue::draw_text_line(assets.font, layer, line, 0, 12 * r, 1);
            dialogue::blit_text_layer(canvas, assets.font, layer, font::tint_colour(assets.font, 0),
                                      {150, y + 1, 132, 12}, {0, 12 * r}, false);
        }
    }
    // Comes last so that the prompt covers the list; it is also drawn when there is no list.
    if (items.prompt) dialogue::draw_two_line_box(canvas, assets, prompt_lines, items.choice);
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::shop_draw
