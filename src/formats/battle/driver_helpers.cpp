/*
 * Supplies the battle view with small state builders and steppers: random spark points, shuffled
 * slide records, popups, the partner's next walking target and lists of fighters. Most functions
 * stand alone and work on what the caller passes in. Those that draw random numbers advance the
 * caller's state, so the number and order of draws decide what later users of that state get.
 */
#include "formats/battle/driver_helpers.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

#include "formats/psx/gte.hpp"
#include "formats/state/game_state.hpp"

namespace kq::scene_view {

namespace {

// Advances the caller's state modulo 2^32 and returns all 32 bits. The shuffles take their index
// from the high bits, as the low bits of such a generator repeat after short periods.
std::uint32_t step_state(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state;
}

// Keeps the low 16 bits of each coordinate; a value out of range wraps and is not clamped.
Point16 cut16(const gte::Vec3& v) {
    return {static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]), static_cast<std::int16_t>(v[2])};
}

// The two points R (c, 0, d) and R (-c, 0, d).
std::pair<Point16, Point16> point_pair(std::int32_t c, std::int32_t d, gte::AngleTriple angles) {
    const gte::FixedMatrix r = gte::rot_matrix(angles);
    return {cut16(gte::apply_matrix(r, {c, 0, d})), cut16(gte::apply_matrix(r, {-c, 0, d}))};
}

// Starts with order[i] = i, so the swaps of the shuffles keep each index exactly once.
SlideRecord with_points(SlidePoint point) {
    SlideRecord out;
    for (std::size_t i = 0; i < out.order.size(); ++i) out.order[i] = i;
    out.points.fill(point);
    return out;
}

std::int32_t clamp_to(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::clamp(v, lo, hi); }

}  // namespace

std::array<Point16, 20> spark_pairs(std::uint32_t& state) {
    std::array<Point16, 20> out{};
    for (std::size_t round = 0; round < 10; ++round) {
        // The draws go into named variables because C++ leaves the order of evaluating function
        // arguments open. Each round uses four, 40 in all.
        const std::int32_t r1 = game_state::psx_rand(state);
        const std::int32_t r2 = game_state::psx_rand(state);
        const std::int32_t r3 = game_state::psx_rand(state);
        const std::int32_t r4 = game_state::psx_rand(state);
        // For non-negative draws, c is 30..59 and d is 800..1199; the mask keeps the first angle
        // below half a turn.
        const auto [a, b] = point_pair(r1 % 30 + 30, r2 % 400 + 800, gte::AngleTriple::of((r3 >> 1) & 0x7ff, r4, 0));
        out[2 * round] = a;
        out[2 * round + 1] = b;
    }
    return out;
}

std::array<Point16, 32> spark_list(std::uint32_t& state) {
    std::array<Point16, 32> out{};
    for (std::size_t round = 0; round < 16; ++round) {
        // Five draws a round, 80 in all, with all three angles free and c in 50..99 for
        // non-negative draws.
        const std::int32_t r1 = game_state::psx_rand(state);
        const std::int32_t r2 = game_state::psx_rand(state);
        const std::int32_t r3 = game_state::psx_rand(state);
        const std::int32_t r4 = game_state::psx_rand(state);
        const std::int32_t r5 = game_state::psx_rand(state);
        const auto [a, b] = point_pair(r1 % 50 + 50, r2 % 400 + 800, gte::AngleTriple::of(r3, r4, r5));
        out[2 * round] = a;
        out[2 * round + 1] = b;
    }
    return out;
}

SlideRecord new_shuffle_record(battle::RngCell& rng) {
    SlideRecord out = with_points({0, -700, 220, {}});
    for (std::size_t i = 0; i < 32; ++i) {
        const std::uint32_t x = step_state(rng.state);
        // Bits 26 to 30 pick the partner, which may be slot i itself.
        std::swap(out.order[i], out.order[(x >> 26) & 31]);
    }
    return out;
}

// Draws two numbers before each two swaps. Since swaps don't touch the generator, the same
// starting state gives the same order as new_shuffle_record.
SlideRecord new_shuffle_record_pairs(battle::RngCell& rng) {
    SlideRecord out = with_points({0, -700, 220, {}});
    for (std::size_t i = 1; i < 32; i += 2) {
        const std::uint32_t x1 = step_state(rng.state);
        const std::uint32_t x2 = step_state(rng.state);
        std::swap(out.order[i - 1], out.order[(x1 >> 26) & 31]);
        std::swap(out.order[i], out.order[(x2 >> 26) & 31]);
    }
    return out;
}

SlideRecord new_slide_record() {
    SlideRecord out = with_points({});
    const std::array<std::int32_t, 5> xs{-250, -50, 100, 260, 0};
    // Only the first five points are placed; the rest keep their defaults.
    for (std::size_t i = 0; i < xs.size(); ++i) out.points[i] = {xs[i], 0, -780, {}};
    out.last = 1;
    return out;
}

Popup new_popup(std::int32_t x, std::int32_t y) {
    Popup p;
    p.active = true;
    p.x = clamp_to(x, -140, 140);
    p.y = clamp_to(y, -100, 100);
    return p;
}

// Steps one frame of a repeating cycle and leaves everything untouched while paused. The age
// restarts at kPopupCycle, while frame runs on, so the countdown's ring keeps turning smoothly
// across cycles.
void step_popup(Popup& p, bool paused) {
    if (paused) return;
    p.frame = static_cast<std::uint16_t>(p.frame + 1);
    p.age = static_cast<std::uint16_t>(p.age + 1);
    if (p.age >= kPopupCycle) p.age = 0;
    // Age 0 clears the drift of the last cycle. From there the scale climbs to 4096 + 3 x 409 =
    // 5323 at age 3 and is back at 4096 by age 6.
    if (p.age == 0) {
        p.scale = 4096;
        p.rise = 0;
    } else if (p.age <= 3) {
        p.scale += 409;
    } else if (p.age <= 6) {
        p.scale -= 409;
    } else if (p.age < 20) {
        p.scale = 4096;
    }
    if (p.age < 20) {
        // The glyph moves on at ages 0, 3, 6 and so on to 18, wrapping after its third frame.
        if (p.age % 3 == 0)
            p.glyph = p.glyph >= kPopupGlyph + 2 ? kPopupGlyph : static_cast<std::uint16_t>(p.glyph + 1);
    } else {
        // From age 20 the popup climbs 4 pixels a frame in 16.16 and shrinks. Starting from 4096,
        // ten steps of 410 reach 0 at age 29, where the scale is held.
        p.rise += 0x40000;
        p.scale = std::max(0, p.scale - 410);
    }
}

TextPopup new_text_popup(Bytes text, Bytes second, std::int32_t x, std::int32_t y) {
    TextPopup p;
    // Allows 8 pixels for each whole two-byte code plus 8 more: 10 bytes give 48, and so do 11. It
    // must be taken before the text is moved away; the second text doesn't count.
    p.width = static_cast<std::int32_t>(text.size() / 2 * 2) * 4 + 8;
    // Keeps the right edge within 140, but the left limit wins: a text wider than 280 starts at
    // -140. std::clamp would not do here, as its bounds would then cross.
    p.x = std::max(-140, std::min(x, 140 - p.width));
    p.y = clamp_to(y, -100, 100);
    p.text = std::move(text);
    p.second = std::move(second);
    return p;
}

// Codes 8..11 go to the fixed names however long `names` is. The result is a view into the
// caller's bytes, so those must outlive it; other codes out of range give an empty view.
std::span<const std::uint8_t> fighter_name_entry(std::span<const Bytes> names, std::uint8_t code,
                                                 std::span<const Bytes, 4> fixed) {
    if (code >= 8 && code <= 11) return fixed[code - 8];
    if (code >= 1 && code <= names.size()) return names[code - 1u];
    return {};
}

StatVector add_stats_capped(const StatVector& stats, const StatVector& gains) {
    StatVector out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int32_t sum = static_cast<std::int16_t>(stats[i] + gains[i]);
        // The cap applies only to a stat that gains: 980 + 30 becomes 999, while a stat already
        // above its limit stays there if its gain is 0. The first two stats may reach 9999.
        if (gains[i] > 0) sum = std::min(sum, i < 2 ? 9999 : 999);
        out[i] = static_cast<std::int16_t>(sum);
    }
    return out;
}

std::string rings_suffix(bool rings, std::uint8_t count) { return rings ? fmt::format(", rings {}", count) : ""; }

// Tiles are 100 units wide and the second axis is flipped: tile (0, 0) has its centre at (-4950,
// 4950), tile (99, 99) at (4950, -4950).
std::array<std::int32_t, 2> tile_centre(save::Cell tile) { return {tile[0] * 100 - 4950, 4950 - tile[1] * 100}; }

// Walks the stored path back from its newest point, then to `home`, and once there looks straight
// on. It shortens the path as points are reached, so each call may change it. The flag is true
// only for the look-ahead point.
HeadPoint head_point_at(save::TamerPath& path, save::Cell tile, save::Cell home, std::array<std::int32_t, 2> position,
                        std::int32_t heading) {
    const auto newest = [&]() -> save::Cell& {
        // The points form a ring that starts at `current`, so this may be called only while count
        // is above 0.
        return path.points[(path.current + path.count - 1) % save::kPathPoints];
    };
    if (path.count > save::kPathPoints) path.count = save::kPathPoints;
    // Drops at most one point a call, the one just reached.
    if (path.count > 0 && newest() == tile) --path.count;
    if (path.count > 0) {
        const auto c = tile_centre(newest());
        return {c[0], c[1], false};
    }
    if (tile != home) {
        const auto c = tile_centre(home);
        return {c[0], c[1], false};
    }
    // On a 12-bit angle the XOR adds half a turn: 0x100 becomes 0x900, and 0xc00 becomes 0x400.
    const std::int32_t turn = (heading & 0xfff) ^ 0x800;
    const gte::Vec3 ahead = gte::apply_matrix(gte::rot_matrix(gte::AngleTriple::of(0, turn, 0)), {0, 0, 3000});
    return {position[0] + ahead[0], position[1] + ahead[2], true};
}

HeadPoint head_point(save::TamerPath& path, save::Cell tile, std::array<std::int32_t, 2> position,
                     std::int32_t heading) {
    return head_point_at(path, tile, path.start, position, heading);
}

SlotTable new_slot_table(std::array<std::int16_t, 2> base, std::int32_t a, std::int32_t b, std::uint8_t value) {
    SlotTable t;
    t.x = base[0];
    t.y = static_cast<std::int16_t>(-a - 70);
    t.z = base[1];
    // Multiplies before dividing to keep the fraction's effect: 7 gives 42 / 5 = 8.
    t.size = b * 6 / 5;
    t.value = value;
    return t;
}

void new_wave_record(WaveRecord& wave, std::int32_t a, std::int32_t b) {
    // A running wave is left as it is; a new one starts only after `active` has been cleared.
    if (wave.active) return;
    wave = WaveRecord{};
    wave.active = true;
    wave.spread = a * 15;
    wave.amplitude = b / 10;
    wave.count = a;
}

std::vector<ParticleQuad> quad_list(const battle::Position& position, std::int32_t height,
                                    std::span<const std::array<std::int16_t, 2>> entries) {
    std::vector<ParticleQuad> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        // All quads share one place, in sixteenths of a unit, with the height taken off before
        // scaling; the entries supply only the pair that differs.
        out.push_back({25, position[0] * 16, (position[1] - height) * 16, position[2] * 16, e[0], e[1], 4080});
    }
    return out;
}

std::size_t keep_visible_fighters(
    std::vector<std::uint8_t>& keys, std::span<const FighterSpot> spots,
    const std::function<bool(std::uint8_t)>& npc_exists, std::span<const std::array<std::int16_t, 2>> kind_sizes,
    const std::function<bool(const battle::Position&, std::int16_t, std::int16_t)>& visible) {
    const std::size_t before = keys.size();
    std::erase_if(keys, [&](std::uint8_t key) {
        // The bounds tests come before spots[key] is read, so keys without a spot are dropped, not
        // looked up. A kind with no size is tested as 0 by 0.
        if (key > 9 || key >= spots.size() || !npc_exists(key) || !spots[key].present) return true;
        const FighterSpot& s = spots[key];
        const std::array<std::int16_t, 2> size =
            s.kind < kind_sizes.size() ? kind_sizes[s.kind] : std::array<std::int16_t, 2>{};
        return !visible(s.position, size[0], size[1]);
    });
    return before - keys.size();
}

// Gives the first flagged fighter in the range and the unflagged ones right after it. With flags
// on 3 and 6, a range of 3 to 8 gives 3, 4 and 5; with no flag the list is empty.
std::vector<std::uint8_t> enemy_groups(std::span<const battle::Fighter> fighters, std::size_t begin, std::size_t end) {
    std::vector<std::uint8_t> out;
    end = std::min(end, fighters.size());
    const auto flagged = [&](std::size_t i) { return (fighters[i].flags & 0x8000u) != 0; };
    std::size_t i = begin;
    while (i < end && !flagged(i)) ++i;
    if (i >= end) return out;
    out.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t j = i + 1; j < end && !flagged(j); ++j) out.push_back(static_cast<std::uint8_t>(j));
    return out;
}

std::vector<std::uint8_t> living_fighters(std::span<const battle::Fighter> fighters, std::uint8_t own,
                                          std::size_t begin, std::size_t end) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = begin; i < end && i < fighters.size(); ++i) {
        if (i == own) continue;
        // Damage still pending counts as taken: 50 hp with 60 pending gives -10, so that fighter
        // is left out.
        const auto left = static_cast<std::int16_t>(fighters[i].hp - fighters[i].pending_damage);
        if (left > 0) out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

}  // namespace kq::scene_view
