#include "formats/script/collision.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/state/save.hpp"

namespace kq::collision {
namespace {

using Cells = std::vector<std::uint8_t>;

Cells empty_grid() { return Cells(kCells, 0); }
void set(Cells& g, int col, int row, std::uint8_t v) { g[static_cast<std::size_t>(row * kSide + col)] = v; }

TEST(CollisionCells, EachFormulaKeepsItsOwnRounding) {
    struct Case {
        std::int16_t v;
        std::int32_t col, lookup, edge;
    };
    const Case cases[] = {
        {0, 50, 50, 49},   {1, 50, 49, 49},    {-1, 49, 50, 50},  {99, 50, 49, 49},   {-99, 49, 50, 50},
        {100, 51, 48, 48}, {-100, 48, 51, 51}, {150, 51, 48, 48}, {-150, 48, 51, 51}, {4999, 99, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(column(c.v), c.col) << c.v;
        EXPECT_EQ(lookup_row(c.v), c.lookup) << c.v;
        EXPECT_EQ(edge_row(c.v), c.edge) << c.v;
    }
}

TEST(CollisionCells, TrailCellAndFieldTileDifferOnWholeHundreds) {
    struct Case {
        std::int32_t x, z;
        CellPos trail, field;
    };
    const Case cases[] = {
        {-100, 0, {48, 50}, {49, 50}},                                   // negative multiple of 100 in x
        {0, 100, {50, 48}, {50, 49}},                                    // positive multiple of 100 in z
        {-200, 300, {47, 46}, {48, 47}}, {-50, 50, {49, 49}, {49, 49}},  // inside a cell both agree
        {150, -150, {51, 51}, {51, 51}}, {0, 0, {50, 50}, {50, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trail_cell(c.x, c.z), c.trail) << c.x << "," << c.z;
        EXPECT_EQ(field_tile(c.x, c.z), c.field) << c.x << "," << c.z;
    }
}

TEST(CollisionCells, LookupReportsOffGridAndBlockedMarksAs255) {
    Cells g = empty_grid();
    set(g, 50, 50, 128);
    set(g, 51, 50, 200);
    set(g, 49, 50, 7);
    EXPECT_EQ(cell_at(g, 0, 0), 255);    // holds 128
    EXPECT_EQ(cell_at(g, 100, 0), 200);  // impassable, reported as it is
    EXPECT_EQ(cell_at(g, -1, 0), 7);
    EXPECT_EQ(cell_at(g, 5000, 0), 255);   // column 100
    EXPECT_EQ(cell_at(g, 0, -5100), 255);  // row 101
    const Cells short_grid(100, 0);
    EXPECT_EQ(cell_at(short_grid, 0, 0), 255);  // past the bytes there are

    block_cell(g, 3, 4);
    EXPECT_EQ(g[4 * 100 + 3], 128);
    const Cells before = g;
    block_cell(g, 100, 0);
    block_cell(g, 0, 100);
    EXPECT_EQ(g, before);
}

TEST(CollisionEdges, TestsTheLeadingRowAndColumn) {
    Cells g = empty_grid();
    set(g, 52, 49, 128);  // right of the root cell
    set(g, 50, 47, 200);  // toward +z
    struct Case {
        std::int32_t x, z, dx, dz;
        bool blocked;
    };
    // radius 60: the x test looks at column C(x +- 60) across rows R2(z + 30)..R2(z - 30).
    const Case cases[] = {
        {150, 0, 5, 0, true},     // C(210) = 52, rows 49..50
        {150, 0, -5, 0, false},   // C(90) = 50
        {150, 0, 0, 0, false},    // no step
        {150, 80, 5, 0, true},    // rows R2(110)..R2(50) = 48..49
        {150, -80, 5, 0, false},  // rows 50..51
        {0, 150, 0, 5, true},     // row R2(210) = 47, columns 50..50
        {0, 150, 0, -5, false},   // row R2(90) = 49
        {4990, 0, 5, 0, true},    // column 100 is off the grid
        {0, -4960, 0, -5, true},  // row 100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edge_blocked(g, {c.x, 0, c.z}, 60, c.dx, c.dz), c.blocked)
            << c.x << "," << c.z << " " << c.dx << "," << c.dz;
    }
}

TEST(CollisionLines, WalksTheCellsBetweenTheEnds) {
    Cells g = empty_grid();
    set(g, 10, 10, 128);  // a blocked start cell is not tested
    set(g, 20, 20, 130);
    set(g, 5, 0, 255);
    struct Case {
        std::int32_t c0, r0, c1, r1;
        bool clear;
    };
    const Case cases[] = {
        {10, 10, 11, 10, true},                             // next to each other: only the end cell counts
        {11, 10, 10, 10, false},                            // the end cell blocks
        {10, 10, 10, 10, true},                             // equal ends
        {15, 15, 25, 25, false},                            // diagonal through (20, 20)
        {15, 16, 25, 26, true},                             // beside it
        {18, 19, 22, 21, false},                            // uneven: (19, 19), then (20, 20)
        {0, 0, 9, 0, false},                                // through (5, 0)
        {-5, 0, 9, 0, false},                               // clamped to the same line
        {0, 1, 9, 1, true},      {99, 99, 150, 150, true},  // both ends clamp to (99, 99)
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_clear(g, c.c0, c.r0, c.c1, c.r1), c.clear)
            << c.c0 << "," << c.r0 << " -> " << c.c1 << "," << c.r1;
}

TEST(CollisionLines, UnevenLineEndsExactlyOnItsEndCell) {
    // Only the end cell is blocked: every uneven line to it must reach it.
    for (int c1 = 0; c1 < 20; ++c1)
        for (int r1 = 0; r1 < 20; ++r1) {
            if (c1 == 7 && r1 == 3) continue;
            Cells g = empty_grid();
            set(g, c1, r1, 128);
            EXPECT_FALSE(line_clear(g, 7, 3, c1, r1)) << c1 << "," << r1;
        }
}

// A wall along column 50 from row 0 to row 60; the trail leads back to
// (45, 55) on its left.
Cells walled_grid() {
    Cells g = empty_grid();
    for (int row = 0; row <= 60; ++row) set(g, 50, row, 128);
    return g;
}

TEST(TamerTrail, RecordsTheWayRoundAWallAndCutsItWhenInSight) {
    const Cells g = walled_grid();
    save::TamerPath p;
    p.start = {45, 55};
    p.previous = {45, 55};

    p.update(g, 45, 62);  // start in sight: nothing recorded
    EXPECT_EQ(p.count, 0u);
    EXPECT_EQ(p.previous, (save::Cell{45, 62}));

    p.update(g, 55, 62);  // the wall hides the start: the corner is the first point
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(p.points[0], (save::Cell{45, 62}));

    p.update(g, 55, 55);  // the corner is hidden too: the second corner is added
    EXPECT_EQ(p.count, 2u);
    EXPECT_EQ(p.points[1], (save::Cell{55, 62}));
    EXPECT_EQ(p.active, 0);  // the cursor fell below 0 and came back to count - 2
    EXPECT_EQ(p.previous, (save::Cell{55, 55}));

    p.update(g, 55, 62);  // the first corner is in sight again: the trail shrinks to it
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(p.active, 0);

    p.update(g, 46, 55);  // the start is in sight: the trail is reset
    EXPECT_EQ(p.count, 0u);
    EXPECT_EQ(p.current, 0u);
    EXPECT_EQ(p.active, 0);
}

TEST(TamerTrail, RingWrapsOverItsOldestPoint) {
    const Cells g = walled_grid();
    save::TamerPath p;
    p.start = {45, 55};
    for (std::size_t i = 0; i < save::kPathPoints; ++i) p.points[i] = {45, static_cast<std::int16_t>(i)};
    p.points[29] = {45, 62};
    p.count = 30;
    p.active = 29;
    p.previous = {70, 30};
    p.update(g, 55, 30);  // neither the start nor the last point (45, 62) is in sight
    EXPECT_EQ(p.count, 31u);
    EXPECT_EQ(p.points[0], (save::Cell{70, 30}));  // point 30 mod 30 replaced the oldest
    EXPECT_EQ(p.points[1], (save::Cell{45, 1}));
}

TEST(CollisionGrid, FromExactlyTenThousandBytes) {
    Cells bytes(kCells);
    bytes[0] = 7;
    bytes[9999] = 200;
    const auto grid = grid_from_bytes(bytes);
    ASSERT_TRUE(grid) << grid.error().message;
    EXPECT_EQ(*grid, bytes);
    for (const std::size_t n : {std::size_t{0}, std::size_t{9999}, std::size_t{10001}}) {
        const auto bad = grid_from_bytes(Cells(n));
        ASSERT_FALSE(bad) << n;
        EXPECT_EQ(bad.error().message, std::to_string(n) + " collision tiles, expected 10000");
    }
}

}  // namespace
}  // namespace kq::collision
