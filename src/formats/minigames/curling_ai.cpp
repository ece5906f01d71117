/*
 * Picks the opponent's next throw and stores it in the match as a rack slot, a heading and a power
 * limit. The checks in choose run in a fixed order and the first that holds decides, with a
 * separate list for opponent 2. Paths and targets are queried through a const match, and
 * plan_throw then writes the result to side 1; in two branches choose replaces the power limit
 * afterwards. The random state belongs to the caller and is drawn from at most once per choice, so
 * reordering the checks changes both the throw and the later random sequence.
 */
#include "formats/minigames/curling_ai.hpp"

#include <algorithm>
#include <vector>

#include "formats/psx/gte.hpp"

namespace kq::curling_ai {

using namespace curling;

namespace {

constexpr std::uint32_t kOpponentSide = 1;
constexpr std::int32_t kBlocking = 151;

// The z difference goes first, so the cosine of the result is the x part of a step and the sine
// the z part. path_angle and bank_angle rely on that pairing.
std::int32_t angle_to(const vecmath::MathTables& math, Point from, Point to) {
    return vecmath::ratan2(math, static_cast<std::int32_t>(std::int64_t{to.z} - from.z),
                           static_cast<std::int32_t>(std::int64_t{to.x} - from.x));
}

bool sharp(const CurlingMatch& m) { return m.opponent == 2; }

}  // namespace

Point origin(const CurlingMatch& m) {
    if (m.release_valid && !sharp(m)) {
        return {static_cast<std::int16_t>(m.release_x), static_cast<std::int16_t>(m.release_z)};
    }
    return {static_cast<std::int16_t>(m.stance[1].x), static_cast<std::int16_t>(m.stance[1].z)};
}

PathAngle path_angle(const CurlingMatch& m, const vecmath::MathTables& math, Point target) {
    const Point o = origin(m);
    const std::int32_t a = angle_to(math, o, target);
    // Play runs toward smaller z, so a target level with the origin or behind it is reported clear
    // without looking at a single stone.
    if (target.z >= o.z) return {a, true};
    const std::int32_t length = sharp(m) ? 30 : 10;
    // The step is worked out once and cut toward zero, so the walk can drift off the exact line.
    // From (400, 1400) to (-400, -2300) with length 10 the true step is about (-2.1, -9.8), and
    // the walker moves by (-2, -9).
    const std::int64_t dx = std::int64_t{gte::cos4096(a)} * length / 4096;
    const std::int64_t dz = std::int64_t{gte::sin4096(a)} * length / 4096;
    std::int64_t x = o.x;
    std::int64_t z = o.z;
    for (int n = 0; n < 4095; ++n) {
        x += dx;
        z += dz;
        for (const CurlingSide& side : m.sides) {
            for (const CurlingStone& s : side.stones) {
                if (s.state <= 0) continue;
                if (table_distance(m.tables.sqrt_table, s.pos[0] - x, s.pos[2] - z) >= kBlocking) continue;
                if (sharp(m)) return {-1, false};
                return {angle_to(math, target, {s.pos[0], s.pos[2]}), false};
            }
        }
        // Tested after the stones, so the step that reaches the target's z is still checked. If dz
        // was cut to 0, z never gets there and only a blocking stone or the step cap ends the
        // walk.
        if (z <= target.z) break;
    }
    return {a, true};
}

std::optional<TargetStone> find_target_stone(const CurlingMatch& m, const vecmath::MathTables& math, std::uint32_t side,
                                             std::uint8_t zone) {
    if (side >= kSides) return std::nullopt;
    // The first match in slot order is final: if its path is blocked, later stones in the same
    // zone are not tried, and the caller moves on to its next idea.
    for (const CurlingStone& s : m.sides[side].stones) {
        if (s.state <= 1 && s.zone == zone) {
            const Point p{s.pos[0], s.pos[2]};
            return TargetStone{p, path_angle(m, math, p)};
        }
    }
    return std::nullopt;
}

void plan_throw(CurlingMatch& m, std::uint32_t list, std::int32_t angle, Point target) {
    CurlingSide& side = m.sides[kOpponentSide];
    std::optional<std::uint32_t> slot;
    // The kind's place in the list outranks the slot: each kind is sought through the whole rack
    // before the next one, and among equal kinds the lowest slot wins.
    for (const std::int32_t kind : m.tables.preferences[std::min<std::uint32_t>(list, 1)]) {
        for (std::uint32_t s = 0; s < kSlots && !slot; ++s) {
            if (side.stones[s].state == kInRack && side.stones[s].kind == kind) slot = s;
        }
        if (slot) break;
    }
    if (!slot) return;
    CurlingStone& stone = side.stones[*slot];
    side.target_slot = static_cast<std::uint16_t>(*slot);
    stone.heading = angle;

    // The launch speed that carries the stone the distance: the frames'
    // moves summed backwards from a stone just stopping, each frame's speed
    // 100 / 98 of the next.
    const std::int32_t d = table_distance(m.tables.sqrt_table, 400 - std::int64_t{static_cast<std::int16_t>(target.x)},
                                          1400 - std::int64_t{static_cast<std::int16_t>(target.z)});
    // Never below 1, because the loop divides by it.
    const std::int64_t w = std::max<std::int64_t>(stone.weight, 1);
    std::int64_t v = w;
    if (d != 0) {
        // h carries 100 times the speed so that the small growth per step survives integer
        // division. With w = 100 and d = 2, the passes give sum 1, h 10204, v 102, then sum 2, h
        // 10412, v 104, and the loop stops. v never drops below w, so each pass adds at least 1
        // and the loop ends.
        std::int64_t h = 100 * w;
        std::int64_t sum = 0;
        do {
            sum += v / w;
            const std::int64_t t = 100 * h;
            h = t / 98;
            v = t / 9800;
        } while (sum < d);
    }
    // The margin may push the limit below zero: v = 104 gives -396, or -496 for opponent 2. The
    // clamp keeps the narrowing to 16 bits from wrapping.
    const std::int64_t limit = v - (sharp(m) ? 600 : 500);
    side.power_limit = static_cast<std::int16_t>(std::clamp<std::int64_t>(limit, -32768, 32767));
}

// The contact point lies on the far side of the stone from p, so a hit there drives the stone
// toward p. For a stone at (0, -1700) and p = (400, -2300) it is about (-83, -1576), mirrored to
// (-1367, -1576); the straight line to the mirror image meets the wall where the bounce must
// happen.
std::int32_t bank_angle(const CurlingMatch& m, const vecmath::MathTables& math, const CurlingStone& s, Point p) {
    const std::int32_t a = angle_to(math, p, {s.pos[0], s.pos[2]});
    const Point contact{static_cast<std::int32_t>(s.pos[0] + std::int64_t{150} * gte::cos4096(a) / 4096),
                        static_cast<std::int32_t>(s.pos[2] + std::int64_t{150} * gte::sin4096(a) / 4096)};
    const Point o = origin(m);
    // The contact point mirrored in the side wall x = -725.
    return angle_to(math, o, {-1450 - contact.x, contact.z});
}

std::int32_t random_aim(const CurlingMatch& m, const vecmath::MathTables& math, std::uint32_t& rng) {
    const std::int32_t straight = angle_to(math, origin(m), {0, -1700});
    const std::int32_t r = draw(rng) % 100;
    // The side alternates with the parity of the opponent's throw count, so only the size of the
    // error is random.
    return (m.sides[kOpponentSide].thrown & 1) ? straight + r : straight - r;
}

void choose(CurlingMatch& m, const vecmath::MathTables& math, std::uint32_t& rng) {
    const Point o = origin(m);
    const Point centre{0, -1700};
    if (sharp(m)) {
        if (const PathAngle a = path_angle(m, math, centre); a.clear) {
            plan_throw(m, 1, a.angle, centre);
            return;
        }
        if (m.sides[1].score < m.sides[0].score) {
            if (const auto own = find_target_stone(m, math, 1, 20); own && own->path.clear) {
                plan_throw(m, 0, own->path.angle, own->point);
                return;
            }
        }
        if (const auto theirs = find_target_stone(m, math, 0, 2); theirs && theirs->path.clear) {
            plan_throw(m, 0, theirs->path.angle, theirs->point);
            return;
        }
        if (const PathAngle a = path_angle(m, math, {-400, -2400}); a.clear) {
            plan_throw(m, 1, a.angle, {0, -2400});
            return;
        }
        // A take-out: at one of the tamer's stones in play, else down the
        // sheet's left half.
        std::int32_t h = vecmath::ratan2(math, -3100, -400);
        if (m.last_player_stone.state >= 0) {
            std::vector<const CurlingStone*> in_play;
            for (const CurlingStone& s : m.sides[0].stones) {
                if (s.state == kInPlay) in_play.push_back(&s);
            }
            // Without a stone in play there is no draw, which also keeps the modulo from dividing
            // by zero.
            if (!in_play.empty()) {
                const CurlingStone& s = *in_play[draw(rng) % in_play.size()];
                h = vecmath::ratan2(math, static_cast<std::int32_t>(std::int64_t{s.pos[2]} - 1400),
                                    static_cast<std::int32_t>(std::int64_t{s.pos[0]} - 400));
            }
        }
        plan_throw(m, 0, h, {0, -2400});
        // Must follow plan_throw, which writes a limit of its own from the distance.
        m.sides[1].power_limit = 2400;
        return;
    }

    const Point left_house{-400, -2300};
    const std::int32_t to_left = angle_to(math, o, left_house);
    const std::int32_t to_centre = angle_to(math, o, centre);
    if (m.sides[1].thrown == 0) {
        // A clear path returns the direct heading, equal to to_left; a blocked one returns the
        // heading from the target to the blocking stone, which normally differs.
        if (path_angle(m, math, left_house).angle == to_left) {
            plan_throw(m, 1, to_left, left_house);
        } else if (path_angle(m, math, centre).clear) {
            plan_throw(m, 1, to_centre, centre);
        } else {
            plan_throw(m, 0, random_aim(m, math, rng), centre);
        }
        return;
    }
    const bool sticky_in_rack = std::any_of(m.sides[1].stones.begin(), m.sides[1].stones.end(),
                                            [](const CurlingStone& s) { return s.state == kInRack && s.kind == 3; });
    if (sticky_in_rack && path_angle(m, math, centre).clear) {
        plan_throw(m, 1, to_centre, centre);
        return;
    }
    const CurlingStone& s = m.last_player_stone;
    if (s.kind == 3) {
        plan_throw(m, 0, random_aim(m, math, rng), centre);
    } else if (s.zone == 0 || s.zone == 3) {
        plan_throw(m, 1, to_left, left_house);
    } else if (s.state >= 0) {
        (void)draw(rng);
        // The coin is bit 16 of the generator's state after the draw, not the drawn value.
        if (rng & 0x10000) {
            if (path_angle(m, math, left_house).clear) {
                plan_throw(m, 1, to_left, left_house);
            } else {
                plan_throw(m, 0, angle_to(math, o, {s.pos[0], s.pos[2]}), {s.pos[0], s.pos[2]});
            }
        } else {
            plan_throw(m, 0, bank_angle(m, math, s), {400, -2300});
            m.sides[1].power_limit = 2400;
        }
    } else {
        plan_throw(m, 0, random_aim(m, math, rng), centre);
    }
}

}  // namespace kq::curling_ai
