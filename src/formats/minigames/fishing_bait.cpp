// The bait menu: the list of the bag's baits, its input and its window.

#include <algorithm>

#include "formats/minigames/fishing.hpp"

namespace kq::fishing {

namespace {

constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint8_t kMoveSound = 2;
constexpr std::uint8_t kTextColour = 1;
constexpr std::size_t kColumnWidth = 96;
constexpr std::size_t kRowHeight = 12;

// Step 0 gives `from` and step 4 gives `to`. The division truncates toward zero: from 100 to 8 at
// step 1 is 100 + (-92 / 4) = 77. The 64-bit difference keeps the product from overflowing before
// the result goes back to 32 bits.
std::int32_t between(std::int32_t from, std::int32_t to, std::int32_t step) {
    return gte::wrap32(from + (std::int64_t{to} - from) * step / 4);
}

dialogue::PixelRect between(const dialogue::PixelRect& a, const dialogue::PixelRect& b, std::int32_t step) {
    return {between(a.x, b.x, step), between(a.y, b.y, step), between(a.width, b.width, step),
            between(a.height, b.height, step)};
}

}  // namespace

std::optional<BaitMenu> BaitMenu::open(const game_state::Inventory& bag, const item_box::ItemBoxTables& items,
                                       const font::Font& font, std::optional<dialogue::PixelRect> anchor) {
    std::vector<std::uint8_t> slots = bait_slots(bag.types, items);
    if (slots.empty()) return std::nullopt;
    BaitMenu menu;
    menu.slots = std::move(slots);
    // Rounds up, so five baits make three rows and the last row has an empty right cell.
    menu.rows = static_cast<std::int32_t>((menu.slots.size() + 1) / 2);
    menu.anchor = anchor;
    if (anchor) {
        menu.animating = 1;
        menu.window_rect = *anchor;
    } else {
        menu.anim_step = kBaitWindowOpen;
        menu.window_rect = menu.window;
    }
    // Draws all nine layer rows even for a shorter list; draw_row clears a row past the end and
    // writes nothing into it.
    for (std::int32_t r = 0; r < kBaitRowsShown; ++r) menu.draw_row(bag, items, font, r);
    return menu;
}

// The step is also 0 when an animated menu has just opened, so `closing` has to be tested too.
bool BaitMenu::closed() const { return closing && anim_step == 0; }

bool BaitMenu::step(std::uint16_t pressed, std::uint16_t held, const game_state::Inventory& bag,
                    const item_box::ItemBoxTables& items, const font::Font& font) {
    // Any change of the held word restarts the count, and repeat then fires every frame from the
    // 11th unchanged one. This runs before the early return below, so `last_held` stays current
    // while the window is still moving.
    const bool unchanged = held == last_held;
    const bool repeat = unchanged && repeat_frames + 1 > 10;
    repeat_frames = unchanged ? repeat_frames + 1 : 0;
    last_held = held;
    if (closing || anim_step < kBaitWindowOpen) return false;

    const auto on = [&](std::uint16_t button) { return (pressed & button) || (repeat && (held & button)); };
    std::optional<std::int32_t> came_into_view;
    if (on(kUp)) {
        sounds.push_back(kMoveSound);
        row = std::max(row - 1, 0);
        if (row < top) {
            top = row;
            came_into_view = row;
        }
    }
    if (on(kDown)) {
        sounds.push_back(kMoveSound);
        row = std::max(std::min(row + 1, rows - 1), 0);
        // Scrolls just enough to keep the cursor on the bottom row: row 9 with top 0 gives top 1.
        // Row 9 then takes layer row 0, which the departed row 0 had used.
        if (row >= top + kBaitRowsShown) {
            top = row - (kBaitRowsShown - 1);
            came_into_view = row;
        }
    }
    if (on(kLeft)) {
        sounds.push_back(kMoveSound);
        column = column == 0 ? 1 : column - 1;
    }
    if (on(kRight)) {
        sounds.push_back(kMoveSound);
        column = (column + 1) % 2;
    }
    const auto start_closing = [&] {
        closing = 1;
        // A window without an animation is gone at once.
        if (!animating) anim_step = 0;
    };
    if (pressed & kCross) {
        sounds.push_back(kMoveSound);
        // Entries run left to right, then down. With five baits, row 2 column 1 is entry 5, an
        // empty cell: the sound is queued but the menu stays open.
        const std::int64_t entry = std::int64_t{row} * 2 + column;
        if (entry >= 0 && entry < static_cast<std::int64_t>(slots.size())) {
            chosen = 1;
            chosen_slot = slots[static_cast<std::size_t>(entry)];
            start_closing();
        }
    }
    // Tested after Cross, so leaving wins when both are pressed in one frame.
    if (pressed & kTriangle) {
        sounds.push_back(kMoveSound);
        chosen = 0;
        start_closing();
    }
    if (came_into_view && rows > kBaitRowsShown) {
        // One row is enough, because the other eight visible rows keep their places in the layer.
        draw_row(bag, items, font, *came_into_view);
        return true;
    }
    return false;
}

// Opening shows steps 0 to 4 over five calls and ends with the step at 5. Closing shows 4, 3, 2,
// 1, and the fifth call reaches 0, which leaves the last rectangle as it was and makes closed()
// true.
void BaitMenu::step_window() {
    if (!animating || (!closing && anim_step >= kBaitWindowOpen)) {
        if (!closing) window_rect = window;
        return;
    }
    const dialogue::PixelRect from = anchor.value_or(window);
    if (!closing) {
        window_rect = between(from, window, anim_step);
        ++anim_step;
        return;
    }
    if (anim_step == 0) return;
    anim_step = static_cast<std::uint8_t>(std::min(anim_step - 1, 4));
    if (anim_step > 0) window_rect = between(from, window, anim_step);
}

void BaitMenu::draw_row(const game_state::Inventory& bag, const item_box::ItemBoxTables& items, const font::Font& font,
                        std::int32_t list_row) {
    // A negative row would give a negative remainder, and so a huge offset once cast to unsigned.
    if (list_row < 0) return;
    const std::size_t y = static_cast<std::size_t>(list_row % kBaitRowsShown) * kRowHeight;
    // The layer row may still hold the names of a row nine away, so both columns are cleared
    // before drawing.
    for (std::size_t line = y; line < y + kRowHeight; ++line) {
        std::fill_n(layer.bytes.begin() + static_cast<std::ptrdiff_t>(line * font::kLayerSize), 2 * kColumnWidth, 0);
    }
    for (std::size_t column_index = 0; column_index < 2; ++column_index) {
        const std::size_t entry = 2 * static_cast<std::size_t>(list_row) + column_index;
        if (entry >= slots.size()) continue;
        const std::uint8_t slot = slots[entry];
        if (slot >= game_state::kBagSlots) continue;
        // The type is read from the bag at each draw, while `slots` is fixed at opening; a slot
        // emptied since then draws blank.
        const std::uint8_t type = bag.types[slot];
        if (type == game_state::kEmptySlot || type >= items.names.size()) continue;
        font::draw_string(font, layer, items.names[type], kColumnWidth * column_index, y, kTextColour);
    }
}

}  // namespace kq::fishing
