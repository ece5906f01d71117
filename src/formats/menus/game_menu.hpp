#pragma once
// The field game menu: the tables of its pictures, labels, pointer and lines,
// read once from the boot executable.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::game_menu {

inline constexpr std::uint32_t kIconsAddress = 0x8012bae4;    // 8 records of 12 bytes
inline constexpr std::uint32_t kLabelsAddress = 0x8012bb44;   // 8 records of 8 bytes
inline constexpr std::uint32_t kLinesAddress = 0x8012bb84;    // 3 records of 10 bytes
inline constexpr std::uint32_t kPointerAddress = 0x8013b328;  // 8 arrays of 8 bytes
inline constexpr std::uint32_t kTitleAddress = 0x8012b970;    // at most 17 bytes
inline constexpr std::size_t kTitleLength = 17;

struct MenuIcon {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t palette_row = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    bool locked = false;

    bool operator==(const MenuIcon&) const = default;
};

struct MenuLabel {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;

    bool operator==(const MenuLabel&) const = default;
};

// One of the eight pieces of the pointer: a source rectangle by its edges in
// texels, an offset and a size.
struct PointerPiece {
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t top = 0;
    std::uint8_t bottom = 0;
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;

    bool operator==(const PointerPiece&) const = default;
};

// A line relative to the screen centre (160, 120).
struct MenuLine {
    std::int16_t x0 = 0;
    std::int16_t y0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    bool bright = false;

    bool operator==(const MenuLine&) const = default;
};

struct GameMenuTables {
    std::vector<std::uint8_t> title;  // 2-byte codes, cut at the first zero byte
    std::array<MenuIcon, 8> icons{};  // record 0 is never drawn or chosen
    std::array<MenuLabel, 8> labels{};
    std::array<PointerPiece, 8> pointer{};
    std::array<MenuLine, 3> lines{};

    bool operator==(const GameMenuTables&) const = default;
};

// Checks the executable's header, then reads the icons, labels, lines, pointer
// pieces and title in that order; fails with the reader's message.
Result<GameMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// A plain list of rows 13 pixels high: the row under the cursor and the
// first visible entry.
struct PlainList {
    std::uint32_t current = 0;
    std::uint32_t first = 0;

    bool operator==(const PlainList&) const = default;
};

struct RowPick {
    std::uint8_t code = 2;  // 1 the row changed, 0 the same row, 2 no row
    std::uint32_t row = 0;

    bool operator==(const RowPick&) const = default;
};

// The mouse over a plain list of `rows` rows inside `rect` (its x, y and
// width count): row n lies at y + 4 + 13 (first + n) and is 13 pixels high;
// a hit row becomes the current one.
RowPick pick_list_row(PlainList& list, dialogue::PixelRect rect, std::uint32_t rows, dialogue::Point point);

}  // namespace kq::game_menu
