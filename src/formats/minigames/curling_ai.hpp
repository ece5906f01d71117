#pragma once
// The curling opponent: where it throws, which of its rack stones and how
// hard. Entity 2 plays a sharper game than the others. Points are (x, z) on
// the ice; angles are 12-bit (4096 a turn) as `vecmath::ratan2` gives them.

#include <cstdint>
#include <optional>

#include "formats/minigames/curling_match.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::curling_ai {

using curling::CurlingMatch;
using curling::CurlingStone;

struct Point {
    std::int32_t x = 0;
    std::int32_t z = 0;

    bool operator==(const Point&) const = default;
};

// Where the opponent throws from: its stance, or its hand point when the
// views have set one and the opponent is not entity 2 (both as 16 bits).
Point origin(const CurlingMatch& match);

// The heading from the origin to `target`, and whether the way is clear: a
// walker steps from the origin toward a target nearer the house (30 units a
// step for entity 2, 10 for others, at most 4,095 steps) and any stone in
// play within 151 of it blocks. `angle` is the direct heading when clear;
// blocked, -1 for entity 2, else the heading from the target to the
// blocking stone.
struct PathAngle {
    std::int32_t angle = 0;
    bool clear = false;

    bool operator==(const PathAngle&) const = default;
};
PathAngle path_angle(const CurlingMatch& match, const vecmath::MathTables& math, Point target);

// The first stone of `side` with state 1 or less in `zone`, its point and
// the path to it.
struct TargetStone {
    Point point;
    PathAngle path;
};
std::optional<TargetStone> find_target_stone(const CurlingMatch& match, const vecmath::MathTables& math,
                                             std::uint32_t side, std::uint8_t zone);

// Picks the first rack stone of a kind of preference list `list` (in the
// list's order), gives it `angle` and sets the power limit that carries a
// stone from the stance (400, 1400) to `target`; nothing changes when no
// rack stone has a listed kind.
void plan_throw(CurlingMatch& match, std::uint32_t list, std::int32_t angle, Point target);

// The heading that banks off the side wall x = -725 into the contact point
// 150 beyond `stone` as seen from `p`.
std::int32_t bank_angle(const CurlingMatch& match, const vecmath::MathTables& math, const CurlingStone& stone,
                        Point p = {400, -2300});

// The heading to (0, -1700) off by up to 99 either way: one draw.
std::int32_t random_aim(const CurlingMatch& match, const vecmath::MathTables& math, std::uint32_t& rng);

// The opponent's choice before its throw.
void choose(CurlingMatch& match, const vecmath::MathTables& math, std::uint32_t& rng);

}  // namespace kq::curling_ai
