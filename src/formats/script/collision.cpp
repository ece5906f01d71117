/*
 * Answers which map cells block movement or sight, and keeps the trail of cells in TamerPath.
 * World coordinates become columns and rows of 100 units, with rows counting down as z grows, and
 * cells are then read through raw, which gives -1 outside the grid. edge_blocked tests the border
 * of a moving body, line_clear tests a line between two cells, and TamerPath::update uses
 * line_clear to decide which trail points to keep.
 */
#include "formats/script/collision.hpp"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

#include "formats/state/save.hpp"

namespace kq::collision {

Result<CollisionGrid> grid_from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kCells) return invalid_data("{} collision tiles, expected 10000", bytes.size());
    return CollisionGrid(bytes.begin(), bytes.end());
}

namespace {

bool on_grid(std::int32_t col, std::int32_t row) { return col >= 0 && col < kSide && row >= 0 && row < kSide; }

// The raw value of a cell on the grid, or none past the grid's bytes.
std::int32_t raw(Grid grid, std::int32_t col, std::int32_t row) {
    // -1 cannot be mistaken for a cell, as stored bytes are 0 to 255.
    if (!on_grid(col, row)) return -1;
    const auto index = static_cast<std::size_t>(row * kSide + col);
    return index < grid.size() ? grid[index] : -1;
}

// Cells outside the grid count as blocked, so nothing moves or sees past the border.
bool blocks(Grid grid, std::int32_t col, std::int32_t row) {
    const std::int32_t v = raw(grid, col, row);
    return v < 0 || v >= kBlocked;
}

std::int32_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division truncates towards zero, so a negative inexact quotient is lowered by one: -1 / 100
    // gives -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<std::int32_t>(q);
}

std::int32_t sign(std::int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

// Negative x is shifted by one because division truncates: 0 gives 50 and -1 gives 49. An exact
// -100 gives 48, where field_tile gives 49.
std::int32_t column(std::int16_t x) { return 50 + x / 100 - (x < 0 ? 1 : 0); }
std::int32_t lookup_row(std::int16_t z) { return 50 - z / 100 - (z > 0 ? 1 : 0); }
// Agrees with lookup_row except at 0, which belongs to row 49 here and to row 50 there.
std::int32_t edge_row(std::int16_t v) { return 49 - v / 100 + (v < 0 ? 1 : 0); }

CellPos trail_cell(std::int32_t x, std::int32_t z) {
    // Coordinates are cut to 16 bits first, so 65535 is treated as -1.
    return {column(static_cast<std::int16_t>(x)), lookup_row(static_cast<std::int16_t>(z))};
}

CellPos field_tile(std::int32_t x, std::int32_t z) {
    // z is widened before the negation, which would overflow for the smallest 32-bit value. The
    // result may lie outside the grid.
    return {floor_div(x, 100) + 50, floor_div(-std::int64_t{z}, 100) + 50};
}

std::uint8_t cell_at(Grid grid, std::int16_t x, std::int16_t z) {
    const std::int32_t v = raw(grid, column(x), lookup_row(z));
    // Only the exact value kBlocked is replaced; higher values are returned as stored, although
    // blocks treats them as blocking.
    if (v < 0 || v == kBlocked) return kOffGrid;
    return static_cast<std::uint8_t>(v);
}

void block_cell(std::span<std::uint8_t> grid, std::uint16_t col, std::uint16_t row) {
    if (col >= kSide || row >= kSide) return;
    const std::size_t index = std::size_t{row} * kSide + col;
    if (index < grid.size()) grid[index] = kBlocked;
}

bool edge_blocked(Grid grid, const gte::Vec3& position, std::int16_t radius, std::int32_t dx, std::int32_t dz) {
    const std::int32_t x = static_cast<std::int16_t>(position[0]);
    const std::int32_t z = static_cast<std::int16_t>(position[2]);
    const std::int32_t r = radius;
    const std::int32_t h = r / 2;
    const auto c = [](std::int32_t v) { return column(static_cast<std::int16_t>(v)); };
    const auto r2 = [](std::int32_t v) { return edge_row(static_cast<std::int16_t>(v)); };
    // Only the signs of dx and dz count. At (0, 0) with radius 60 and dz > 0, the edge is row 49
    // and columns 49 to 50 are tested. A diagonal move tests both edges, and no move tests none.
    if (dz != 0) {
        const std::int32_t row = r2(dz > 0 ? z + r : z - r);
        for (std::int32_t col = c(x - h); col <= c(x + h); ++col)
            if (blocks(grid, col, row)) return true;
    }
    if (dx != 0) {
        const std::int32_t col = c(dx > 0 ? x + r : x - r);
        // Rows fall as z grows, so the loop starts at z + h to run upwards.
        for (std::int32_t row = r2(z + h); row <= r2(z - h); ++row)
            if (blocks(grid, col, row)) return true;
    }
    return false;
}

bool line_clear(Grid grid, std::int32_t col0, std::int32_t row0, std::int32_t col1, std::int32_t row1) {
    const auto clamp = [](std::int32_t v) { return std::clamp(v, 0, kSide - 1); };
    std::int32_t x = clamp(col0);
    std::int32_t y = clamp(row0);
    const std::int32_t x1 = clamp(col1);
    const std::int32_t y1 = clamp(row1);
    if (x == x1 && y == y1) return true;
    const std::int32_t ddx = x1 - x;
    const std::int32_t ddy = y1 - y;
    const std::int32_t sx = sign(ddx);
    const std::int32_t sy = sign(ddy);
    const bool x_major = std::abs(ddx) >= std::abs(ddy);
    const std::int32_t n = x_major ? std::abs(ddx) : std::abs(ddy);
    const std::int32_t m = x_major ? std::abs(ddy) : std::abs(ddx);
    // Straight and exactly diagonal lines need no error term; for a straight one the other sign is
    // 0. The starting cell is never tested, the end cell is.
    if (m == 0 || m == n) {
        for (std::int32_t i = 0; i < n; ++i) {
            x += sx;
            y += sy;
            if (blocks(grid, x, y)) return false;
        }
        return true;
    }
    // The error term loses m each step and moves the minor axis on reaching 0 or less. From (0, 0)
    // to (5, 2) the cells are (1, 0), (2, 0), (3, 1), (4, 1), (5, 2). The reverse line visits
    // other cells, so swapping the ends can change the answer.
    std::int32_t e = n;
    for (std::int32_t i = 0; i < n; ++i) {
        if (x_major)
            x += sx;
        else
            y += sy;
        e -= m;
        if (e <= 0) {
            if (x_major)
                y += sy;
            else
                x += sx;
            e += n;
        }
        if (blocks(grid, x, y)) return false;
    }
    return true;
}

}  // namespace kq::collision

namespace kq::save {

namespace {

// Reads the cell as unsigned: -1 becomes 65535, which line_clear clamps to the last column or row.
std::int32_t coord(std::int16_t v) { return static_cast<std::uint16_t>(v); }

bool clear_to(std::span<const std::uint8_t> grid, std::uint16_t col, std::uint16_t row, const Cell& to) {
    return collision::line_clear(grid, col, row, coord(to[0]), coord(to[1]));
}

}  // namespace

void TamerPath::update(std::span<const std::uint8_t> grid, std::uint16_t col, std::uint16_t row) {
    const Cell here = {static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)};
    const auto done = [&] { previous = here; };
    if (here != previous) {
        // With the start in sight the trail is not needed, so it is emptied.
        if (clear_to(grid, col, row, start)) {
            current = 0;
            count = 0;
            active = 0;
            return done();
        }
        if (count == 0) {
            points[0] = previous;
            count = 1;
            return done();
        }
        // Once the newest point is out of sight, the cell just left is added, since it is the last
        // one before the view was lost.
        if (!clear_to(grid, col, row, points[(current + count - 1) % kPathPoints])) {
            points[(current + count) % kPathPoints] = previous;
            count += 1;
        }
    }
    if (count > 1) {
        // The second addition and modulo turn a negative remainder into a valid slot: -1 becomes
        // 29.
        const auto slot = static_cast<std::size_t>(((active % 30) + 30) % 30);
        if (!clear_to(grid, col, row, points[slot])) {
            active -= 1;
            // After the oldest point the search wraps to the one before the newest, and it
            // continues on the next call, even if the cell has not changed.
            if (active < 0) active = static_cast<std::int64_t>(count) - 2;
        } else {
            // A visible point makes the later ones a detour, so they are cut: with active 2 and
            // count 5, count becomes 3 and active 1.
            count = static_cast<std::uint64_t>(active + 1);
            if (active != 0) active -= 1;
        }
    }
    done();
}

}  // namespace kq::save
