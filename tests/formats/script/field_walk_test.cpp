// A scripted tamer walks round a wall on a synthetic collision grid; the
// partner follows along the tamer's trail and never enters a blocked cell.

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "formats/script/collision.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/save.hpp"

namespace kq::overworld {
namespace {

using collision::CellPos;
using Cells = std::vector<std::uint8_t>;

constexpr std::int16_t kRadius = 40;

// Walls round the edge, a wall along column 50 from the top edge to row 84, and a
// short one along row 70 from column 20 to column 38.
Cells walled_grid() {
    Cells g(collision::kCells, 0);
    const auto block = [&](int col, int row) { g[static_cast<std::size_t>(row * 100 + col)] = 200; };
    for (int i = 0; i < 100; ++i) {
        block(i, 0);
        block(i, 99);
        block(0, i);
        block(99, i);
    }
    for (int row = 1; row <= 84; ++row) block(50, row);
    for (int col = 20; col <= 38; ++col) block(col, 70);
    return g;
}

Mover figure(std::int32_t x, std::int32_t z, std::int16_t speed) {
    Mover m({}, {model::BonePose{}}, {});
    anim::set_root_position(m, {x, 0, z});
    m.channels[0][8].velocity = static_cast<std::int16_t>(-speed);
    return m;
}

// What the animation player does with the step: nothing without the move
// flag, the blocked directions' components dropped.
void advance(Mover& m) {
    if (m.root_motion == 0) return;
    const Position& p = m.poses[0].translation;
    const Position n = anim::root_motion(m);
    std::int32_t dx = n[0] - p[0];
    std::int32_t dz = n[2] - p[2];
    if (m.root_clamp & 0x08) dz = std::max(dz, 0);
    if (m.root_clamp & 0x10) dx = std::max(dx, 0);
    if (m.root_clamp & 0x20) dz = std::min(dz, 0);
    if (m.root_clamp & 0x40) dx = std::min(dx, 0);
    anim::set_root_position(m, {p[0] + dx, 0, p[2] + dz});
}

CellPos cell_of(const Mover& m) { return collision::trail_cell(m.poses[0].translation[0], m.poses[0].translation[2]); }

Position centre(const save::Cell& c) { return {(c[0] - 50) * 100 + 50, 0, (49 - c[1]) * 100 + 50}; }

std::uint8_t value_at(const Cells& g, CellPos c) { return g[static_cast<std::size_t>(c.row * 100 + c.col)]; }

TEST(FieldWalk, PartnerFollowsTheTrailRoundTheWall) {
    const Cells grid = walled_grid();
    std::vector<ColliderSlot> slots(10);
    const StepWorld world{grid, slots};

    Mover tamer = figure(-1000, 0, 20);
    Mover partner = figure(-1200, 0, 14);  // slower, and it sits for a while first
    const std::vector<Position> route = {{-1000, 0, -4000}, {1000, 0, -4000}, {1000, 0, 0}};
    std::size_t leg = 0;

    save::TamerPath path;
    const CellPos first = cell_of(tamer);
    path.previous = {static_cast<std::int16_t>(first.col), static_cast<std::int16_t>(first.row)};

    std::vector<std::pair<CellPos, CellPos>> cells;  // tamer, partner, a frame
    std::vector<std::uint64_t> trail;                // the trail's length, a frame
    for (int frame = 0; frame < 900; ++frame) {
        const Position& tp = tamer.poses[0].translation;
        const Position& pp = partner.poses[0].translation;
        slots[0] = {kColliderActive, tp[0], 0, tp[2], kRadius};
        slots[1] = {kColliderActive, pp[0], 0, pp[2], kRadius};

        // The trail leads back to the partner.
        const CellPos pc = cell_of(partner);
        path.start = {static_cast<std::int16_t>(pc.col), static_cast<std::int16_t>(pc.row)};
        const CellPos tc = cell_of(tamer);
        path.update(grid, static_cast<std::uint16_t>(tc.col), static_cast<std::uint16_t>(tc.row));

        // The tamer: straight legs along the axes, each step tested.
        if (leg < route.size()) {
            if (tp[0] == route[leg][0] && tp[2] == route[leg][2]) ++leg;
        }
        if (leg < route.size()) {
            set_heading(tamer, heading_between(route[leg], tp));
            ASSERT_EQ(step_collides(world, tamer, 0, kRadius, true, 1), StepResult::free()) << "frame " << frame;
            advance(tamer);
        }

        // The partner heads for the newest trail point it can see, or for the
        // tamer when the trail is empty.
        std::optional<Position> goal;
        if (path.count == 0) {
            goal = tp;
        } else {
            const std::uint64_t kept = std::min<std::uint64_t>(path.count, save::kPathPoints);
            for (std::uint64_t k = path.count; k > path.count - kept; --k) {
                const save::Cell& c = path.points[(path.current + k - 1) % save::kPathPoints];
                if (collision::line_clear(grid, pc.col, pc.row, c[0], c[1])) {
                    goal = centre(c);
                    break;
                }
            }
        }
        if (frame >= 150 && goal && std::abs((*goal)[0] - pp[0]) + std::abs((*goal)[2] - pp[2]) > 120) {
            set_heading(partner, heading_between(*goal, pp));
            move_with_slide(world, partner, 1, kRadius, false, 0);
            advance(partner);
        }

        const CellPos now = cell_of(partner);
        ASSERT_LT(value_at(grid, now), collision::kBlocked) << "frame " << frame;
        ASSERT_LT(value_at(grid, cell_of(tamer)), collision::kBlocked) << "frame " << frame;
        cells.emplace_back(cell_of(tamer), now);
        trail.push_back(path.count);
    }

    // The tamer's walk: down to row 90, across to column 60, up to row 50.
    EXPECT_EQ(cells[0].first, (CellPos{39, 50}));
    EXPECT_EQ(cells[199].first, (CellPos{39, 90}));
    EXPECT_EQ(cells[299].first, (CellPos{60, 90}));
    EXPECT_EQ(cells[499].first, (CellPos{60, 50}));
    EXPECT_EQ(cells[899].first, (CellPos{60, 50}));
    // The partner sat, then followed: the trail held the corner while the
    // wall stood between the two, and the partner went round the wall's end
    // (column 50 below row 84) to stop beside the tamer.
    EXPECT_EQ(cells[100].second, (CellPos{37, 50}));
    EXPECT_EQ(trail[100], 0u);
    EXPECT_EQ(trail[350], 1u);
    EXPECT_EQ(cells[450].second, (CellPos{49, 87}));
    EXPECT_EQ(trail[450], 1u);
    EXPECT_EQ(trail[500], 0u);
    const bool rounded = std::any_of(cells.begin(), cells.end(), [](const auto& c) { return c.second.col == 50; });
    EXPECT_TRUE(rounded);
    EXPECT_EQ(cells[899].second, (CellPos{59, 50}));
}

}  // namespace
}  // namespace kq::overworld
