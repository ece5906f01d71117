#pragma once
// The shop on screen: what the shop screens read of an open counter, and the
// item list that a field script opens to let the player pick an item from
// the bag (a scrolling list with icons, names and amounts, its scroll bar,
// and the yes/no prompt).

#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "formats/menus/shop.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/shop_screens.hpp"

namespace kq::shop_draw {

using Bytes = dialogue::Bytes;

// A counter's list as the screens show it.
dialogue::ShopRows rows_of(const shop::ShopList& list);

// The screen record of an open counter: its kind and lists (the keeper's
// bag as the second panel, the trader's items given as the exchange
// targets, its kept trade flags as the marks), the item table's prices, the
// open deal as the quantity box (its kind as the mode: 9 a card), the title
// window while the screen is open, CardBuy's yes/no chooser, the keeper's
// side as the active panel, the highlighted song and the calendar (its day
// value as the first day, shown while it is open).
dialogue::ShopScreen screen_of(const shop::ShopCounter& counter);

// The item list: entries of an item (255: an empty row) and a flags byte
// (bits 0..6 the amount, bits 6 and 7 the colour), and the yes/no prompt.
struct ItemList {
    std::optional<shop::ShopList> list;
    bool prompt = false;
    std::uint8_t choice = 0;
};

// The list's window with its two labels, scroll bar, highlight and up to six
// rows from `top`, then the prompt with up to two lines when it is open; the
// RGBA8 bytes of a 320 x 240 picture, or the failure of a VRAM read.
Result<Bytes> render(const ItemList& items, const dialogue::ShopAssets& assets, std::span<const Bytes> prompt_lines);

// The list's scroll bar in `rect` from `origin`: the track, and the thumb at
// `top` as tall as `rows` of max(entries, rows).
void draw_gauge(dialogue::Canvas& canvas, const shop::ShopList& list, dialogue::Point origin, dialogue::PixelRect rect);

}  // namespace kq::shop_draw
