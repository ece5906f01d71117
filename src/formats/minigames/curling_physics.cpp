// The stones of a curling match: their slide, the walls and far corners, the
// hits between stones, the rings they come to rest in and the end of a throw.
// Declared in curling_match.hpp.

#include <algorithm>
#include <cstdlib>

#include "formats/minigames/curling_match.hpp"
#include "formats/psx/gte.hpp"

namespace kq::curling_match {

using namespace curling;

namespace {

// Every search for a point stops after this many steps.
constexpr std::int64_t kStepLimit = 65536;
// One more than kTouch, so two stones set exactly this far apart fail the hit test, and the next
// pass leaves them alone.
constexpr std::int32_t kApart = 151;  // stones this far apart no longer touch
constexpr std::int32_t kTouch = 150;  // closer than this is a hit

struct P2 {
    std::int32_t x = 0;
    std::int32_t z = 0;

    bool operator==(const P2&) const = default;
};

// Keeps the low 32 bits. Callers add in 64 bits first, so a sum that leaves the 32-bit range wraps
// round instead of being signed overflow.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

P2 xz(const Vec3& v) { return {v[0], v[2]}; }
void set_xz(Vec3& v, P2 p) {
    v[0] = p.x;
    v[2] = p.z;
}

// Angle and distance by the tables.
struct Geometry {
    // Only a view of the distance table: the tables must outlive the Geometry that uses them.
    std::span<const std::int16_t> curve;
    const vecmath::MathTables& math;

    // The angle from p to q.
    std::int32_t angle(P2 p, P2 q) const {
        return vecmath::ratan2(math, wrap(std::int64_t{q.z} - p.z), wrap(std::int64_t{q.x} - p.x));
    }
    std::int32_t distance(P2 p, P2 q) const {
        return table_distance(curve, std::int64_t{q.x} - p.x, std::int64_t{q.z} - p.z);
    }
    std::int32_t length(P2 v) const { return table_distance(curve, v.x, v.z); }
};

// n units along the angle from p (each product with the sine or cosine
// divided by 4096 toward zero).
P2 along(P2 p, std::int64_t n, std::int32_t angle) {
    // The truncation makes short steps vanish: with a sine of 2896, n = 1 gives 2896 / 4096 = 0
    // and n = 2 gives 1. Loops that walk along an angle therefore multiply from the fixed start p
    // each time and never add up rounded steps.
    return {wrap(p.x + n * gte::cos4096(angle) / 4096), wrap(p.z + n * gte::sin4096(angle) / 4096)};
}
P2 plus(P2 a, P2 b) { return {wrap(std::int64_t{a.x} + b.x), wrap(std::int64_t{a.z} + b.z)}; }
P2 minus(P2 a, P2 b) { return {wrap(std::int64_t{a.x} - b.x), wrap(std::int64_t{a.z} - b.z)}; }

// Keeps a weight of 0 or less from being used as a divisor.
std::int32_t max_weight(std::int16_t w) { return std::max<std::int32_t>(w, 1); }

// The share of a stone's speed that goes along `c`: all of it head-on,
// less the further its heading turns away, none beyond a quarter turn.
std::int32_t transfer(const CurlingStone& s, std::int32_t c) {
    // The mask folds any difference, negative ones too, into one turn of 0..4095, so headings need
    // not be normalised before the call. A stone at speed 2000 turned 512 (an eighth) from c gives
    // 2000 * 512 / 1024 = 1000.
    const std::int32_t e = (s.heading - c) & 4095;
    std::int32_t turned = 0;
    if (e < 1024) {
        turned = e;
    } else if (e > 3072) {
        turned = 4096 - e;
    } else {
        return 0;
    }
    return s.speed * (1024 - turned) / 1024;
}

// The push a stone gives along `c` from its motion in the pass: the part of
// its way from `from` that points along c, at least one unit long; none
// beyond a quarter turn.
P2 push(const Geometry& geo, const CurlingStone& s, P2 from, std::int32_t c) {
    const std::int32_t o = std::abs((s.heading & 4095) - (c & 4095));
    if (!(o < 1024 || o > 3072)) return {};
    std::int64_t n = std::int64_t{1024 - (o & 1023)} * geo.distance(xz(s.pos), from) / 1024;
    P2 v{};
    // Truncation in `along` can leave both parts of the vector at 0, so n grows until the table
    // distance sees at least one unit. Callers take the direction of the result, which a zero
    // vector doesn't have; they get one only from the quarter-turn exit above or if the step limit
    // runs out.
    for (std::int64_t k = 0; k < kStepLimit; ++k, ++n) {
        v = along({}, n, c);
        if (geo.length(v) >= 1) break;
    }
    return v;
}

// ---------------------------------------------------------------------------
// Walls

void walls(CurlingMatch& m, const Geometry& geo) {
    for (CurlingSide& side : m.sides) {
        for (CurlingStone& s : side.stones) {
            // States of 0 or less are stones that are not on the sheet, such as one in the hand. A
            // stone without speed is left where it lies and makes no wall sound.
            if (s.state <= 0 || s.speed == 0) continue;
            std::int32_t x = static_cast<std::int16_t>(s.pos[0]);
            std::int32_t z = static_cast<std::int16_t>(s.pos[2]);
            const std::int32_t prev_z = static_cast<std::int16_t>(s.prev[2]);
            bool hit = false;
            if (z > 1124) {
                // The near end stops stones that cross it from the sheet, not
                // those thrown from beyond it.
                if (prev_z <= 1124) {
                    // Mirrors the overshoot at 1125, so 1130 becomes 1120; negating the heading
                    // turns the z part of the motion round and keeps the x part.
                    z = 2250 - z;
                    s.heading = -s.heading;
                    hit = true;
                }
            } else if (z > -2001) {
                if (x < -724) {
                    x = -1450 - x;
                    // Half a turn less the heading reverses the x part and keeps the z part. The
                    // right wall's 6144 is the same half turn with a full turn of 4096 added.
                    s.heading = 2048 - s.heading;
                    hit = true;
                } else if (x > 724) {
                    x = 1450 - x;
                    s.heading = 6144 - s.heading;
                    hit = true;
                }
            } else {
                // The left corner is cut by the line z + 2x = -3524 and the right one by its
                // mirror image. At (-700, -2200) the sum is -3600, so that stone is past the left
                // corner line.
                const bool left = x < 426 && z + 2 * x < -3524;
                const bool right = !left && x > 424 && z - 2 * x < -3524;
                if (left || right) {
                    // Back along the way it came to the corner line, then on
                    // along the heading mirrored in the line for the rest of
                    // its move.
                    const std::int32_t r = (s.heading & 4095) ^ 2048;
                    const P2 at{x, z};
                    P2 contact = at;
                    // Walks back a unit at a time to the first point on the line or on the sheet's
                    // side of it. If none turns up within the limit, the contact stays at the
                    // stone's own point.
                    for (std::int64_t n = 0; n < kStepLimit; ++n) {
                        const P2 p = along(at, n, r);
                        const std::int64_t side_of = left ? std::int64_t{p.z} + 2 * std::int64_t{p.x}
                                                          : std::int64_t{p.z} - 2 * std::int64_t{p.x};
                        if (side_of >= -3524) {
                            contact = p;
                            break;
                        }
                    }
                    const std::int32_t a = geo.math.atan[512];  // the angle whose tangent is 1/2
                    const std::int32_t normal = left ? a : 2048 - a;
                    // Mirrors the way back in the line's normal. A stone going straight down
                    // (-1024) has r = 1024; at the left corner, with a normal of about 302, it
                    // leaves at 604 - 1024 = -420, toward the middle and still down the sheet.
                    const std::int32_t heading = 2 * normal - r;
                    const P2 prev = xz(s.prev);
                    const std::int32_t d1 = geo.distance(at, prev);
                    const std::int32_t d2 = geo.distance(contact, prev);
                    // The full move less the part used to reach the line is what remains to travel
                    // after the bounce.
                    const P2 p = along(contact, std::int64_t{d1} - d2, heading);
                    x = p.x;
                    z = p.z;
                    s.heading = heading;
                    hit = true;
                } else if (z < -2524) {
                    z = -5050 - z;
                    s.heading = -s.heading;
                    hit = true;
                }
            }
            if (hit) {
                m.sound_queue.push_back(3);
                // Only pos changes; prev keeps the point before the move, so the hit passes
                // afterwards sample the straight way from there to the mirrored point.
                s.pos[0] = x;
                s.pos[2] = z;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Hits between stones

struct Hits {
    CurlingMatch& m;
    const Geometry& geo;
    std::int32_t pass = 0;

    // Ids run side by side, side * kSlots + slot, as in the match's throw order: 7 is the
    // opponent's slot 2.
    CurlingStone& stone(std::uint32_t id) { return m.sides[id / kSlots].stones[id % kSlots]; }

    // The stone's point in tenth `g` of the frame's move.
    static P2 point(const CurlingStone& s, std::int32_t g) {
        // Weighted mean of the move's two ends: from 100 to 150, tenth 3 is (700 + 450) / 10 =
        // 115. The products are taken in 64 bits.
        const auto tenth = [g](std::int32_t from, std::int32_t to) {
            return wrap((std::int64_t{from} * (10 - g) + std::int64_t{to} * g) / 10);
        };
        return {tenth(s.prev[0], s.pos[0]), tenth(s.prev[2], s.pos[2])};
    }
    P2 now(const CurlingStone& s) const { return point(s, pass); }
    // One tenth earlier than `now`, used as the point of contact from which a hit is worked out.
    // Pass 0 has no earlier tenth and uses its own.
    P2 before(const CurlingStone& s) const { return point(s, pass == 0 ? 0 : pass - 1); }

    // Steps the point along the angle until it is kApart from `other`.
    P2 step_clear(P2 from, std::int64_t first, std::int32_t angle, P2 other) const {
        // The first point tried is already `first` units on, so the result can lie that far away
        // even if `from` was clear. When the limit runs out, the last point tried is returned.
        P2 p = from;
        std::int64_t n = first;
        for (std::int64_t k = 0; k < kStepLimit; ++k, ++n) {
            p = along(from, n, angle);
            if (geo.distance(p, other) >= kApart) break;
        }
        return p;
    }

    // M strikes F, which is fixed or shaking: M glances off and F shakes.
    void fixed(CurlingStone& f, CurlingStone& mv) {
        const P2 pf = before(f);
        const P2 pm = before(mv);
        // The way M came, seen backwards. It needs M's old pos and prev, so it has to be read
        // before either is overwritten below.
        const std::int32_t back = geo.angle(xz(mv.pos), xz(mv.prev)) & 4095;
        const std::int32_t normal = geo.angle(pf, pm) & 4095;
        const std::int32_t delta = (std::max(back, normal) - std::min(back, normal)) & 1023;
        const std::int32_t k = 1024 - delta;
        // Mirrors the way back in the line from F to M: with normal 1024 and back 1124, M leaves
        // at 924.
        std::int32_t out = 2 * normal - back;
        if (out >= 4096) out &= 4095;
        const std::int64_t n = std::int64_t{geo.distance(xz(mv.pos), pm)} * k / 1024;
        set_xz(mv.pos, step_clear(pm, n, out, xz(f.pos)));
        // F takes at most half of M's speed, and less for a glancing hit. With speed 2000 and
        // delta 256, k is 768 and F gets 768 * 1000 / 1024 = 750, leaving M 1250. F's pos is not
        // touched here; its speed only drives the shaking in `move_stones`.
        const std::int32_t given = k * (mv.speed / 2) / 1024;
        f.speed = static_cast<std::int16_t>(given);
        mv.speed = static_cast<std::int16_t>(mv.speed - given);
        f.heading = geo.angle(pm, xz(mv.prev));
        mv.heading = out;
        f.state = kShaking;
        // Comes last because F's heading above still needs the old prev. From here on the passes
        // sample M between the contact and its new point.
        set_xz(mv.prev, pm);
    }

    // M runs into R, which is at rest or slower.
    void resting(CurlingStone& r, CurlingStone& mv) {
        const P2 pr = before(r);
        const P2 pm = before(mv);
        // With no speed on either side there is nothing to pass on, so both only step back a
        // tenth.
        if (r.speed == 0 && mv.speed == 0) {
            set_xz(r.pos, pr);
            set_xz(mv.pos, pm);
            return;
        }
        const std::int32_t c = geo.angle(pm, pr);
        const std::int32_t h = transfer(mv, c);
        const P2 v = push(geo, mv, pm, c);
        // The push is taken from M's end point and added to R's, so the way M would have gone into
        // R becomes R's way.
        const P2 r0 = plus(xz(r.pos), v);
        const P2 m0 = minus(xz(mv.pos), v);
        P2 rn = r0;
        P2 mn = m0;
        if (geo.distance(rn, mn) < kApart) {
            if (v != P2{}) {
                const std::int32_t a = geo.angle({}, v);
                // Both stones move one unit a step in opposite directions along the push, so the
                // gap opens from both sides until they no longer touch.
                for (std::int64_t s = 1; s <= kStepLimit; ++s) {
                    rn = along(r0, s, a);
                    mn = along(m0, -s, a);
                    if (geo.distance(rn, mn) >= kApart) break;
                }
            } else {
                // Without a push there is no shared direction, so R stays and M alone backs off
                // along the line between them.
                mn = step_clear(m0, 1, geo.angle(r0, m0), r0);
            }
        }
        set_xz(r.pos, rn);
        set_xz(mv.pos, mn);
        set_xz(r.prev, pr);
        set_xz(mv.prev, pm);
        // What M loses R gains: a head-on hit at 1800 leaves M at 0 and R at 1800. R's own speed
        // is replaced, not added to.
        mv.speed = static_cast<std::int16_t>(mv.speed - h);
        r.speed = static_cast<std::int16_t>(h);
        r.heading = geo.angle(pr, rn) & 4095;
        mv.heading = geo.angle(pm, mn) & 4095;
    }

    // Two moving stones.
    void moving(CurlingStone& a, CurlingStone& b) {
        const P2 pa = before(a);
        const P2 pb = before(b);
        const std::int32_t to_a = geo.angle(pb, pa);
        const std::int32_t to_b = geo.angle(pa, pb);
        const std::int32_t tb = transfer(b, to_a);
        const std::int32_t ta = transfer(a, to_b);
        const P2 va = push(geo, a, pa, to_b);
        const P2 vb = push(geo, b, pb, to_a);
        // The net push on A; B gets the opposite. It is zero when both pushes are equal or when
        // neither stone moves toward the other.
        const P2 n = minus(vb, va);
        if (geo.length(n) >= 1) {
            P2 an = plus(xz(a.pos), n);
            P2 bn = minus(xz(b.pos), n);
            // Each stone gives away its share along the line and takes the other's, so the sum
            // stays the same. With speeds 2000 and 1000 and shares 1500 and 500, A ends at 1000
            // and B at 2000.
            const auto speed_a = static_cast<std::int16_t>(a.speed - ta + tb);
            const auto speed_b = static_cast<std::int16_t>(b.speed - tb + ta);
            if (geo.distance(an, bn) < kApart) {
                const std::int32_t angle = geo.angle({}, n);
                if (speed_b > speed_a) {
                    bn = step_clear(bn, 1, angle, an);  // B passes A
                } else {
                    an = step_clear(an, 1, angle, bn);
                }
            }
            set_xz(a.pos, an);
            set_xz(b.pos, bn);
            a.speed = speed_a;
            b.speed = speed_b;
            set_xz(a.prev, pa);
            set_xz(b.prev, pb);
            a.heading = geo.angle(pa, an) & 4095;
            b.heading = geo.angle(pb, bn) & 4095;
            return;
        }
        const auto slow = [](const CurlingStone& s, const CurlingStone& o) {
            return static_cast<std::uint16_t>(s.speed) / static_cast<std::uint16_t>(max_weight(o.weight)) < 5;
        };
        // Reached when the pushes cancel. Near a standstill both go back to the start of the move
        // and A loses its speed, so if they touch again, `run` sends the pair to `resting` and not
        // here. Faster stones only step back a tenth and keep speed and heading.
        if (slow(a, b) || slow(b, a)) {
            a.speed = 0;
            a.pos = a.prev;
            b.pos = b.prev;
        } else {
            set_xz(a.pos, pa);
            set_xz(b.pos, pb);
        }
    }

    // One pass; true when it found a hit.
    bool run(std::int32_t g) {
        pass = g;
        bool any = false;
        for (std::uint32_t i = 0; i < kSides * kSlots; ++i) {
            // Starting at i + 1 tests each pair once. Positions are read afresh for each pair, so
            // a hit earlier in the pass already counts for the later ones.
            for (std::uint32_t j = i + 1; j < kSides * kSlots; ++j) {
                CurlingStone& si = stone(i);
                CurlingStone& sj = stone(j);
                if (si.state <= 0 || sj.state <= 0) continue;
                if (geo.distance(now(si), now(sj)) >= kTouch) continue;
                any = true;
                const auto sum = static_cast<std::int16_t>(si.speed + sj.speed);
                m.sound_queue.push_back(sum < 3000 ? 2 : 1);
                const auto fixed_or_shaking = [](const CurlingStone& s) {
                    return s.state == kFixed || s.state == kShaking;
                };
                // The order of the tests matters: a fixed stone often has no speed and would
                // otherwise be pushed away by `resting`. If both stones are fixed or shaking, sj
                // is the one struck.
                if (fixed_or_shaking(sj)) {
                    fixed(sj, si);
                } else if (fixed_or_shaking(si)) {
                    fixed(si, sj);
                } else if (si.speed < 1 || sj.speed < 1) {
                    if (sj.speed < 1) {
                        resting(sj, si);
                    } else {
                        resting(si, sj);
                    }
                } else {
                    moving(sj, si);
                }
            }
        }
        return any;
    }
};

}  // namespace

void resolve_collisions(CurlingMatch& m, std::span<const std::int16_t> curve, const vecmath::MathTables& math) {
    const Geometry geo{curve, math};
    walls(m, geo);
    // The walls act in every state, but stones knock each other only while a throw slides.
    if (m.state != kSliding) return;
    Hits hits{m, geo};
    bool last = false;
    for (std::int32_t g = 0; g <= 10; ++g) last = hits.run(g);
    // `last` holds the result of pass 10 alone, the end of the move. That pass repeats until no
    // pair touches at the end points, with a cap of 64 because parting one pair can push a stone
    // into another.
    for (int again = 0; again < 64 && last; ++again) last = hits.run(10);
}

void move_stones(CurlingMatch& m, const vecmath::MathTables& math) {
    for (std::uint32_t side = 0; side < kSides; ++side) {
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            CurlingStone& s = m.sides[side].stones[slot];
            // For fixed and shaking stones prev stays behind as the point the shaking swings
            // about.
            if (s.state != kFixed && s.state != kShaking) s.prev = s.pos;
            if (m.state == kChoose) {
                const bool chosen = side == m.thrower && slot == m.slot;
                s.turn = chosen ? static_cast<std::int16_t>(s.turn + 20) : std::int16_t{0};
            }
            if (s.state <= 0 || s.speed < 0) continue;
            const std::int32_t g = s.speed / max_weight(s.weight);
            // The step length is speed over weight. Under 2 units the stone makes this last short
            // move and stops, otherwise it loses two percent: speed 1000 at weight 100 moves 10
            // units and drops to 980.
            const std::int32_t slowed = g < 2 ? 0 : s.speed * 98 / 100;
            if (s.state == kInPlay || s.state == kFixed) {
                s.pos[0] = wrap(s.pos[0] + std::int64_t{g} * gte::cos4096(s.heading) / 4096);
                s.pos[2] = wrap(s.pos[2] + std::int64_t{g} * gte::sin4096(s.heading) / 4096);
                s.speed = static_cast<std::int16_t>(slowed);
                // For a weight of 1 or more, the slowed speed is either 0 or at least the weight,
                // so this holds just when the stone has stopped.
                if (s.kind == 3 && s.state == kInPlay && s.speed < s.weight) {
                    // A sticky stone stops where it is and shows it.
                    s.state = kFixed;
                    s.model = side == 0   ? (m.tables.limit & 0xff)
                              : side == 1 ? (m.tables.limit >> 8)
                                          : m.tables.limit_byte;
                    m.sound_queue.push_back(4);
                }
            } else if (s.state == kShaking) {
                if (s.speed > 0) {
                    // Half a turn each step puts the stone on alternate sides of prev, g / 10
                    // units away: 3 units for speed 3000 at weight 100. Once g is below 10 the
                    // offset is 0, so the last shake lands on prev itself before the stone becomes
                    // fixed again.
                    s.heading = (s.heading + 2048) & 4095;
                    const P2 p = along(xz(s.prev), g / 10, s.heading);
                    set_xz(s.pos, p);
                }
                s.speed = g <= 9 ? std::int16_t{0} : static_cast<std::int16_t>(slowed);
                if (s.speed == 0) s.state = kFixed;
            }
        }
    }
    // Needs every stone moved first, since the hits compare the moves of both stones in a pair.
    resolve_collisions(m, m.tables.sqrt_table, math);
}

void classify_zones(CurlingMatch& m) {
    // The scores are only cleared here; the rings found are stored in each stone's zone, and no
    // points are added in this function.
    m.sides[0].score = 0;
    m.sides[1].score = 0;
    for (std::uint32_t side = 0; side < 2; ++side) {
        for (CurlingStone& s : m.sides[side].stones) {
            s.prev_zone = s.zone;
            s.zone = 0;
            if (s.state <= 0 || s.pos[2] > -1381) continue;
            for (std::uint8_t k = 0; k < 4; ++k) {
                const auto& ring = m.tables.zones[k];
                // The ring's offsets are added, so the table holds each centre with its signs
                // reversed. The first ring that contains the stone wins, so the order of the table
                // decides between rings that overlap.
                const std::int32_t d = table_distance(m.tables.sqrt_table, std::int64_t{s.pos[0]} + ring[0],
                                                      std::int64_t{s.pos[2]} + ring[1]);
                if (d <= ring[2]) {
                    // Zones 1..4 are the tamer's and 17..20 the opponent's; 0 means no ring.
                    s.zone = static_cast<std::uint8_t>((side == 1 ? 16 : 0) + k + 1);
                    break;
                }
            }
        }
    }
    const std::int32_t thrown = m.sides[0].thrown + m.sides[1].thrown;
    // The clamp keeps the index inside the ten entries of the throw order.
    const std::int32_t index = std::clamp(thrown, 0, 9);
    const std::uint64_t id =
        std::uint64_t{std::min<std::uint32_t>(m.thrower, 1)} * kSlots + std::min<std::uint32_t>(m.slot, 4);
    m.throw_order[static_cast<std::size_t>(index)] = id;
    m.tally_cursor = static_cast<std::int8_t>(index);
    m.tally_current = static_cast<std::uint8_t>(id);
    m.tally_phase = 0;
    m.tally_timer = 0;
    m.tally_blinks = 0;
    m.tally_skip = 0;
}

void settle_check(CurlingMatch& m) {
    if (m.state == kSliding) {
        bool moving = false;
        for (CurlingSide& side : m.sides) {
            for (CurlingStone& s : side.stones) {
                if (s.state <= 0) continue;
                // Also lifts a negative speed to 0, which the test for leaving play below relies
                // on.
                if (s.speed < 1) {
                    s.speed = 0;
                } else {
                    moving = true;
                }
            }
        }
        if (!moving) m.state = kAtRest;
    }
    // Runs in every state, not only while sliding. Stones in the hand have state 0 and are passed
    // over although they may be beyond 189.
    for (CurlingSide& side : m.sides) {
        for (CurlingStone& s : side.stones) {
            if (s.state > 0 && s.pos[2] > 189 && s.speed == 0) s.state = kOutOfPlay;
        }
    }
}

}  // namespace kq::curling_match
