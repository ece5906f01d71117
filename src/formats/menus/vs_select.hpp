#pragma once
// The battle mode's choice menus (number of battles, then the arena): the
// cursor a menu starts with.

#include <cstdint>

namespace kq::vs_select {

// The cursor of one choice menu. `last` is the highest choice: the layout,
// 0 (one battle), 1 (one or three) or 2 (one, three or five).
struct MenuCursor {
    std::int32_t frames = 0;  // frames shown; bit 3 blinks the choice
    std::uint8_t choice = 0;
    std::uint8_t last = 0;
    std::uint8_t blink = 0;
    std::uint8_t second = 0;  // 0 the battle count, 1 the arena
    std::uint8_t closed = 0;
    std::uint8_t wait = 0;  // frames before the menu takes input

    bool operator==(const MenuCursor&) const = default;
};

// The cursor for two rosters of `count_a` and `count_b` entries: layout 0
// when the smaller count is below 3, 1 for 3 or 4, 2 for 5 or more; the menu
// waits 6 frames before it takes input.
MenuCursor new_cursor(std::uint32_t count_a, std::uint32_t count_b);

}  // namespace kq::vs_select
