#pragma once
// The coarse collision grid of a field map: 100 x 100 cells of one byte,
// 100 world units a cell, row-major (cell (col, row) at row * 100 + col).
// Values: 0 plain ground; 1..127 walkable cells with a meaning for the
// tamer's step (110..119 exits, 51..109 and 120 script tiles); 128 and above
// impassable. How world positions map to cells, the edge test of one step,
// the straight-line test between two cells, and the tamer's trail
// (`save::TamerPath::update`, defined here beside the grid it walks).
//
// Positions are taken as signed 16-bit values and divisions truncate toward
// zero. Three cell formulas are in use and each caller keeps its own:
//   column  C(x)  = 50 + x / 100, minus 1 when x < 0;
//   lookup row R1(z) = 50 - z / 100, minus 1 when z > 0;
//   edge row   R2(v) = 49 - v / 100, plus 1 when v < 0.
// A grid shorter than 10,000 bytes reads as off the grid past its end.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/gte.hpp"

namespace kq::collision {

inline constexpr std::int32_t kSide = 100;
inline constexpr std::size_t kCells = 10000;
inline constexpr std::int32_t kCellUnits = 100;
inline constexpr std::uint8_t kBlocked = 128;  // the first impassable value, and what `block_cell` writes
inline constexpr std::uint8_t kOffGrid = 255;  // what `cell_at` reports off the grid

using Grid = std::span<const std::uint8_t>;
using CollisionGrid = std::vector<std::uint8_t>;

// A grid of exactly 10,000 bytes; any other length fails with "{} collision
// tiles, expected 10000".
Result<CollisionGrid> grid_from_bytes(std::span<const std::uint8_t> bytes);

std::int32_t column(std::int16_t x);      // C(x)
std::int32_t lookup_row(std::int16_t z);  // R1(z)
std::int32_t edge_row(std::int16_t v);    // R2(v)

struct CellPos {
    std::int32_t col = 0;
    std::int32_t row = 0;

    bool operator==(const CellPos&) const = default;
};

// The cell that `TamerPath::update` takes: (C(x), R1(z)) of the root position.
CellPos trail_cell(std::int32_t x, std::int32_t z);
// The field system's tile of the tamer: (floor(x / 100) + 50, floor(-z / 100)
// + 50), rounding toward minus infinity on the full 32-bit values. It differs
// from `trail_cell` on negative multiples of 100 in x and positive ones in z.
CellPos field_tile(std::int32_t x, std::int32_t z);

// The value at (C(x), R1(z)); 255 off the grid, and 255 for a cell holding 128.
std::uint8_t cell_at(Grid grid, std::int16_t x, std::int16_t z);

// Marks a cell impassable (128); cells off the grid are ignored.
void block_cell(std::span<std::uint8_t> grid, std::uint16_t col, std::uint16_t row);

// The grid part of one step test at the prospective root position (x and z
// of `position` are used) with step (dx, dz): true when a cell of the leading
// row or column is off the grid or holds 128 or more. No step, no block.
bool edge_blocked(Grid grid, const gte::Vec3& position, std::int16_t radius, std::int32_t dx, std::int32_t dz);

// True when every cell on the straight line from (col0, row0) to (col1,
// row1), the first excepted and the last included, is passable. Coordinates
// are clamped to 0..99 first; equal end cells are clear.
bool line_clear(Grid grid, std::int32_t col0, std::int32_t row0, std::int32_t col1, std::int32_t row1);

}  // namespace kq::collision
