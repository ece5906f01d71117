/*
 * Builds plain dot items from glow tables and particle lists, and makes and moves the sparks of a
 * hit. The two item builders share one dot helper and keep no state. spark_burst appends records
 * whose drifts spark_step takes off the speeds, pairing record i with spark i, so both lists must
 * keep the same order.
 */
#include "formats/effects/scene_particles.hpp"

#include <algorithm>
#include <cstdlib>

#include "formats/psx/vecmath.hpp"
#include "formats/state/game_state.hpp"

namespace kq::scene_view {

namespace {

Rgb colour_at(std::span<const Rgb> table, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return {};
    return table[static_cast<std::size_t>(index)];
}

EfeItem dot(const Rgb& colour, std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t size) {
    EfeItem item;
    item.type = kDotItem;
    item.colour = colour;
    item.first = {x, y, depth};
    item.size = size;
    return item;
}

// Keeps the low 16 bits, so a value out of range wraps instead of clamping: 40000 becomes -25536.
std::int16_t i16(std::int32_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

std::vector<EfeItem> glow_point_items(const GlowTable& table, std::span<const Rgb> a, std::span<const Rgb> b,
                                      std::optional<std::span<const Rgb>> c) {
    std::vector<EfeItem> items;
    for (const GlowPoint& p : table.points) {
        if (p.index < 0) continue;
        items.push_back(dot(colour_at(a, p.index), p.x, p.y, p.depth, p.size));
        items.push_back(dot(colour_at(b, p.index), p.x, p.y, p.depth, p.size / 2));
    }
    if (table.flag == 1) {
        for (const GlowPoint& p : table.extra) {
            items.push_back(dot(c ? colour_at(*c, p.index) : Rgb{}, p.x, p.y, p.depth, kExtraGlowSize));
        }
    }
    return items;
}

std::vector<EfeItem> points_to_items(std::span<const ParticlePoint> points, std::int32_t brightness) {
    const std::int32_t b = brightness >> 4;
    // While b is at most 255, multiplying by 257 copies it into both bytes: brightness 2048 gives
    // b = 128 and three bytes of 128.
    const auto field = static_cast<std::uint16_t>(b * 257);
    const Rgb colour = {static_cast<std::uint8_t>(field & 0xff), static_cast<std::uint8_t>(field >> 8),
                        static_cast<std::uint8_t>(b)};
    std::vector<EfeItem> items;
    for (const ParticlePoint& p : points) {
        if (p.first < 0) continue;
        items.push_back(dot(colour, i16(p.x >> 4), i16(p.y >> 4), i16(p.z >> 4), 20));
    }
    return items;
}

void spark_burst(std::uint32_t& random_cell, std::size_t count, std::vector<SparkRecord>& records) {
    for (std::size_t n = 0; n < count; ++n) {
        const std::int32_t a = game_state::psx_rand(random_cell) % 1000;
        const std::int32_t heading = game_state::psx_rand(random_cell) & 0xfff;
        const gte::FixedMatrix turn = vecmath::rot_matrix_zyx(gte::AngleTriple::of(a - 500, heading, 0));
        const gte::Vec3 offset = vecmath::apply_matrix_translate(turn, {0, -560, 0});
        const std::int32_t tilt = std::abs(a - 500);
        // At a = 0 the tilt is 500: 15000 >> 1 is 7500, 7500 / 275 is 27 and o is 33, so the
        // divisions by o never meet zero.
        const std::int32_t o = 60 - (static_cast<std::int16_t>(tilt * 30) >> 1) / 275;
        records.push_back({i16(offset[0]), i16(offset[1]), i16(offset[2]), i16(offset[0] / o), i16(offset[2] / o)});
    }
}

bool spark_step(SparkState& state, std::span<const SparkRecord> records) {
    // The counter falls before the test, so a counter of 2 gives two moving frames and the third
    // call returns false.
    state.counter = static_cast<std::int16_t>(state.counter - 1);
    if (state.counter < 0) return false;
    const std::size_t live = std::min(records.size(), state.sparks.size());
    for (std::size_t i = 0; i < live; ++i) {
        Spark& s = state.sparks[i];
        s.vx = i16(s.vx - records[i].drift_x);
        // The speed changes before the move uses it: from rest, vy runs 54, 108, 162 and y has
        // gained 324 after three frames.
        s.vy = i16(s.vy + 54);
        s.vz = i16(s.vz - records[i].drift_z);
        s.w = i16(s.w - 163);
        s.life -= 1;
        s.x += s.vx;
        s.y += s.vy;
        s.z += s.vz;
    }
    return true;
}

}  // namespace kq::scene_view
