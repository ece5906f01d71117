/*
 * Breaks models into loose pieces and moves them frame by frame, as orbiting shard groups, thrown
 * pieces that land, and short-lived sparks. For the shards, break_wave copies polygons into a
 * ShardField relative to each group's centre, command and step change the motion, and
 * shard_polygons rebuilds placed polygons from it. Angles run 4096 to a turn, and y grows downward
 * with 0 as the floor. Random values come from generator state the caller passes in, so the order
 * of the draws is part of the result.
 */
#include "formats/story/shards.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "formats/state/game_state.hpp"

namespace kq::yova {
namespace {

using game_state::psx_rand;

constexpr std::uint32_t kTintWord = 0x80038000u;
constexpr std::uint32_t kTintQuadWord = 0x80038300u;
constexpr std::uint16_t kTintTexture = 31168;

double radians(std::int32_t angle) { return static_cast<double>(angle) * 2.0 * std::numbers::pi / 4096.0; }

// Measured from +z towards +x, to match the sine for x and cosine for z in shard_polygons. The
// mask wraps negative angles: dx = -1, dz = 0 gives -1024, stored as 3072.
std::int16_t angle_of(std::int32_t dx, std::int32_t dz) {
    if (dx == 0 && dz == 0) return 0;
    const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dz)) * 4096.0 / (2.0 * std::numbers::pi);
    return static_cast<std::int16_t>(static_cast<std::int32_t>(std::lround(a)) & 0xFFF);
}

std::int32_t rand_below(std::uint32_t& rng, std::int32_t n) {
    // An empty range gives 0 without stepping the generator.
    if (n <= 0) return 0;
    return psx_rand(rng) % n;
}

}  // namespace

// The set drops repeats and sorts, so break_wave visits objects in ascending order, whatever the
// order of the polygons.
std::vector<std::uint16_t> wave_objects(std::span<const Polygon> polygons, std::uint8_t wave) {
    std::set<std::uint16_t> objects;
    for (const Polygon& p : polygons)
        if (p.wave == wave) objects.insert(p.object);
    return {objects.begin(), objects.end()};
}

std::vector<Polygon> object_polygons(std::span<const Polygon> polygons, std::uint8_t wave, std::uint16_t object) {
    std::vector<Polygon> out;
    for (const Polygon& p : polygons)
        if (p.wave == wave && p.object == object) out.push_back(p);
    return out;
}

// Averages the rounded corners, counting each distinct one once, so a corner shared by several
// polygons has no extra weight. The origin holds x and z; height plays no part in the distance.
GroupPlace group_place(std::span<const Polygon> polygons, std::array<std::int32_t, 2> origin) {
    std::set<std::array<std::int32_t, 3>> distinct;
    for (const Polygon& p : polygons) {
        for (std::size_t v = 0; v < std::min<std::size_t>(p.vertex_count, 3); ++v) {
            distinct.insert({static_cast<std::int32_t>(std::lround(p.vertices[v][0])),
                             static_cast<std::int32_t>(std::lround(p.vertices[v][1])),
                             static_cast<std::int32_t>(std::lround(p.vertices[v][2]))});
        }
    }
    GroupPlace place;
    if (!distinct.empty()) {
        std::array<std::int64_t, 3> sum{};
        for (const auto& v : distinct)
            for (std::size_t i = 0; i < 3; ++i) sum[i] += v[i];
        const auto n = static_cast<std::int64_t>(distinct.size());
        for (std::size_t i = 0; i < 3; ++i) place.centre[i] = static_cast<std::int32_t>(sum[i] / n);
    }
    const double dx = static_cast<double>(place.centre[0]) - origin[0];
    const double dz = static_cast<double>(place.centre[2]) - origin[1];
    // At least 1, because step divides by this distance.
    place.distance = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(std::sqrt(dx * dx + dz * dz))));
    return place;
}

// Turns objects of waves 2 and up into shard groups and returns the last wave reached, or 0 when
// there is none that high. An object breaks only if its draw allows it, its layer table entry
// equals wave and its first polygon is not hidden.
std::uint8_t break_wave(ShardField& field, std::span<const Polygon> polygons, std::span<const std::uint8_t> layer_table,
                        std::uint8_t wave, std::uint32_t& rng) {
    std::int32_t top = -1;
    for (const Polygon& p : polygons) top = std::max<std::int32_t>(top, p.wave);
    const std::int32_t count = top + 1;
    if (count < 3) return 0;
    std::uint8_t last = 0;
    for (std::int32_t w = 2; w < count; ++w) {
        last = static_cast<std::uint8_t>(w);
        for (const std::uint16_t o : wave_objects(polygons, static_cast<std::uint8_t>(w))) {
            // Tested before each object, so the budget can pass the limit by one group's cost.
            if (field.budget > kShardBudget) return last;
            // Drawn before the table is consulted, so each object that gets here costs one draw
            // whether it breaks or not.
            const std::uint16_t draw = psx_rand(rng);
            if ((draw & 3u) == 0) continue;
            // Object 26 with a table of 6 entries reads entry 26 % 16 % 6 = 4.
            if (layer_table.empty() || layer_table[o % 16 % layer_table.size()] != wave) continue;
            std::vector<Polygon> group = object_polygons(polygons, static_cast<std::uint8_t>(w), o);
            if (group.empty() || group.front().hidden) continue;
            const bool quad =
                std::any_of(group.begin(), group.end(), [](const Polygon& p) { return p.kind == kQuadHalf; });
            field.budget += quad ? 60 : 56;
            const GroupPlace place = group_place(group, field.origin);
            // The group holds copies, so the caller's polygons stay whole. Corners relative to the
            // centre let shard_polygons turn the group about itself.
            for (Polygon& p : group)
                for (auto& v : p.vertices)
                    for (std::size_t i = 0; i < 3; ++i) v[i] -= static_cast<float>(place.centre[i]);
            ShardGroup g;
            g.polygons = std::move(group);
            g.centre = place.centre;
            g.distance = place.distance;
            g.height = place.centre[1];
            g.angle = angle_of(place.centre[0] - field.origin[0], place.centre[2] - field.origin[1]);
            g.start_angle = g.angle;
            field.groups.push_back(std::move(g));
        }
    }
    return last;
}

// The low byte picks the command and the next byte carries the mode, so 0x0302 selects mode 3.
// Codes other than 1 to 4 restart the field without groups. The budget counts the cost of the
// groups, so the two are cleared together.
void ShardField::command(std::uint64_t code) {
    switch (code & 0xFF) {
        case 1: break;
        case 2: mode = static_cast<std::uint8_t>(code >> 8); break;
        case 3: flicker_on = !flicker_on; break;
        case 4:
            active = false;
            groups.clear();
            budget = 0;
            break;
        default:
            groups.clear();
            budget = 0;
            active = true;
            mode = 0;
            last_mode = 0;
            tint = {80, 80, 80};
            tint_shading = 80;
            break;
    }
}

void ShardField::step(std::int32_t h0, std::span<const std::uint8_t> layer_bytes, std::uint32_t& rng) {
    if (!active) return;
    if (flicker_on) {
        tint_shading = static_cast<std::uint8_t>(psx_rand(rng) % 100 + 60);
        tint[0] = static_cast<std::uint8_t>(psx_rand(rng) % 100 + 60);
        tint[1] = static_cast<std::uint8_t>(psx_rand(rng) % 100 + 60);
        tint[2] = tint[1];
    }
    // True only in the first step after the mode changed. last_mode is updated after the loop, so
    // that each group gets its set-up.
    const bool first = mode != last_mode;
    for (ShardGroup& g : groups) {
        switch (mode) {
            case 0:
                // From height -10 with fall at 0, the steps give -9, -7, -4 and 0, where the group
                // rests.
                g.fall = std::min(g.fall + 1, 1024);
                g.height = std::min(g.height + g.fall, 0);
                break;
            case 1: {
                if (first) {
                    g.top_speed = psx_rand(rng) % 341 + 227;
                    g.radius = 4096;
                    // Radius is a factor with 4096 as 1, so these bounds mean about 100 to 400
                    // units from the origin: at distance 200 they are 2048 and 8192. A target
                    // below 4096 leaves the radius as it is, since it only grows here.
                    const std::int32_t low = 409600 / g.distance;
                    const std::int32_t high = 1638400 / g.distance;
                    g.radius_target = low + rand_below(rng, high - low);
                    g.speed = 0;
                    g.rise_limit = rand_below(rng, 550);
                    g.counter = 0;
                }
                const std::int32_t grow = std::abs(g.speed) < 80 ? 1 : g.speed / 100;
                g.speed = std::min(g.speed + grow, g.top_speed);
                g.angle = static_cast<std::int16_t>((g.angle + g.speed) & 0xFFF);
                if (g.radius < g.radius_target) g.radius += std::max(g.radius_target / 100, 1);
                ++g.counter;
                g.height = std::max(g.height - g.counter / 8, -g.rise_limit);
                break;
            }
            case 2: g.angle = static_cast<std::int16_t>((g.angle + g.speed) & 0xFFF); break;
            case 3: {
                if (first) {
                    g.delay = rand_below(rng, 20);
                    // In this mode the field keeps the radius at the start, which scales both the
                    // shrinking and the height below.
                    g.radius_target = g.radius;
                }
                g.angle = static_cast<std::int16_t>((g.angle + g.speed) & 0xFFF);
                if (g.delay > 0) {
                    --g.delay;
                } else if (g.radius > 0 && g.radius_target > 0) {
                    // A start radius of 4096 loses 410 a frame and is gone in ten. Height moves
                    // along with it, from -rise_limit at the full radius to h0 - 100 at zero.
                    g.radius = std::max(g.radius - (g.radius_target / 10 + 1), 0);
                    const std::int64_t from = -g.rise_limit;
                    const std::int64_t to = h0 - 100;
                    g.height = static_cast<std::int32_t>(to + (from - to) * g.radius / g.radius_target);
                }
                if (g.radius == 0) g.speed = 0;
                break;
            }
            default: break;
        }
    }
    last_mode = mode;
    colours.clear();
    std::uint8_t grey = 0;
    for (const std::uint8_t b : layer_bytes) {
        // A byte of 1 draws a new grey, 55 to 254, which the entries after it share; entries
        // before the first 1 get 0.
        if (b == 1) grey = static_cast<std::uint8_t>(psx_rand(rng) % 200 + 55);
        colours.push_back({b, grey});
    }
}

// Works on copies, so the field can be drawn repeatedly. For a group at (30, 40) in x and z from
// the origin, distance 50, radius 4096 gives back (30, 40) and 8192 gives (60, 80).
std::vector<Polygon> shard_polygons(const ShardField& field) {
    std::vector<Polygon> out;
    for (const ShardGroup& g : field.groups) {
        if (g.timer < 0) continue;
        const double turn = radians(g.angle - g.start_angle);
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const double reach = static_cast<double>(g.distance) * g.radius / 4096.0;
        const double at = radians(g.angle);
        const double cx = field.origin[0] + reach * std::sin(at);
        const double cz = field.origin[1] + reach * std::cos(at);
        for (Polygon p : g.polygons) {
            for (auto& v : p.vertices) {
                // Turns the same way as the orbit, so a group keeps the same side towards the
                // origin.
                const double x = v[0] * c + v[2] * s;
                const double z = -v[0] * s + v[2] * c;
                v = {static_cast<float>(cx + x), static_cast<float>(g.height + v[1]), static_cast<float>(cz + z)};
            }
            if (field.flicker_on) {
                p.kind_word = p.kind == kQuadHalf ? kTintQuadWord : kTintWord;
                for (auto& colour : p.colours) colour = field.tint;
                p.shading = 157;
                p.clut = kTintTexture;
            } else {
                p.shading = 21;
            }
            out.push_back(std::move(p));
        }
    }
    return out;
}

std::vector<EggPiece> group_polygons(std::span<const Polygon> polygons) {
    std::vector<EggPiece> pieces;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Polygon& p = polygons[i];
        // A quad half joins the piece before it when the previous polygon has the same object, so
        // halves must be neighbours in the input. The centre still comes from the piece's first
        // polygon alone.
        if (p.kind == kQuadHalf && i > 0 && polygons[i - 1].object == p.object && !pieces.empty()) {
            pieces.back().polygons.push_back(p);
            continue;
        }
        EggPiece piece;
        std::array<double, 3> sum{};
        for (const auto& v : p.vertices)
            for (std::size_t k = 0; k < 3; ++k) sum[k] += v[k];
        for (std::size_t k = 0; k < 3; ++k)
            piece.centre[k] = static_cast<std::int32_t>(std::lround(sum[k] / 3.0 * 4096.0));
        piece.depth = static_cast<std::int32_t>(std::lround(sum[2] / 3.0));
        // Thrown outward from the egg's middle and up.
        piece.velocity = {piece.centre[0] / 64, -2400, piece.centre[2] / 64};
        piece.polygons.push_back(p);
        pieces.push_back(std::move(piece));
    }
    // Runs once all pieces are complete, so that joined halves are shifted by the same centre.
    for (EggPiece& piece : pieces) {
        for (Polygon& q : piece.polygons)
            for (auto& v : q.vertices)
                for (std::size_t k = 0; k < 3; ++k) v[k] -= static_cast<float>(piece.centre[k]) / 4096.0f;
    }
    return pieces;
}

void step_pieces(std::vector<EggPiece>& pieces) {
    for (EggPiece& p : pieces) {
        ++p.age;
        // A velocity of 240 is one unit a frame: the initial -2400 lifts a piece by 10 units, and
        // the 120 added each frame brings that to 0 after 20 frames.
        for (std::size_t k = 0; k < 3; ++k) p.centre[k] += p.velocity[k] * 4096 / 240;
        if (p.centre[1] >= 0) {
            p.centre[1] = 0;
            // Stops the sideways motion too; a landed piece lies still but goes on ageing until it
            // is removed.
            p.velocity = {0, 0, 0};
        } else {
            p.velocity[1] += 120;
        }
    }
    std::erase_if(pieces, [](const EggPiece& p) { return p.age >= kPieceLife; });
}

// Makes exactly four draws a spark; spread and life reuse bits of a and d, so the state always
// advances by the same amount.
BurstSpark burst_spark(std::uint32_t& pair) {
    const auto next = [&pair] {
        pair = pair * 1103515821u + 12345u;
        return (pair >> 16) & 0x7FFFu;
    };
    const std::uint32_t a = next();
    const std::uint32_t b = next();
    const std::uint32_t c = next();
    const std::uint32_t d = next();
    const double azimuth = radians(static_cast<std::int32_t>(a & 0xFFF));
    // Reaches 1194 of 4096, about 105 degrees, so some sparks lean past the vertical to the other
    // side.
    const double rise = radians(static_cast<std::int32_t>(b % 1195));
    const std::int32_t speed = static_cast<std::int32_t>(400 + c % 101);
    const std::array<double, 3> dir{std::cos(rise) * std::sin(azimuth), -std::sin(rise),
                                    std::cos(rise) * std::cos(azimuth)};
    BurstSpark s;
    const std::array<std::int32_t, 3> spread{static_cast<std::int32_t>(d % 101) - 50,
                                             -50 - static_cast<std::int32_t>((d >> 7) % 101),
                                             static_cast<std::int32_t>((a >> 12) * 33 % 101) - 50};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto v = static_cast<std::int32_t>(std::lround(dir[k] * speed));
        s.velocity[k] = v;
        s.position[k] = std::clamp(v + spread[k], -32768, 32767);
    }
    // Applied after the position is set, so the extra lift shows only in later steps.
    s.velocity[1] -= 100;
    s.life = static_cast<std::int32_t>(d & 0x7F) + 10;
    return s;
}

void step_sparks(std::vector<BurstSpark>& sparks) {
    for (BurstSpark& s : sparks) {
        // The speed stays constant: a velocity of 400 moves a spark 25 a frame, and one with life
        // 10 is removed in its tenth step.
        for (std::size_t k = 0; k < 3; ++k) s.position[k] += s.velocity[k] / 16;
        --s.life;
    }
    std::erase_if(sparks, [](const BurstSpark& s) { return s.life <= 0; });
}

}  // namespace kq::yova
