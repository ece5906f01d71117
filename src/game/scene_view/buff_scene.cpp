#include "game/scene_view/buff_scene.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/battle/battle_hits.hpp"
#include "formats/psx/gte.hpp"
#include "game/scene_view/battle_scene.hpp"

namespace kq::scene_view {

namespace {

using buff_fx::BuffParticle;
using buff_fx::BuffState;

constexpr std::int32_t kParticleLife = 8;  // a particle's colour runs down from its brightest at life 8
constexpr std::int32_t kRingTurn = 64;     // the ring's turn a frame (4096 a turn)

std::array<std::array<std::int16_t, 3>, 16> make_offsets() {
    std::array<std::array<std::int16_t, 3>, 16> out{};
    for (std::size_t k = 0; k < out.size(); ++k) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(out.size());
        out[k] = {static_cast<std::int16_t>(std::lround(4096.0 * std::cos(a))),
                  static_cast<std::int16_t>(std::lround(4096.0 * std::sin(a))), 0};
    }
    return out;
}

// A particle's upright quad about (x, y, z) in the corner order of its
// texture: top right, bottom right, top left, bottom left (the texture's u
// runs from right to left), three times as wide as high.
std::array<gte::Vec3, 4> particle_quad(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t half) {
    const std::int32_t w = 3 * half;
    return {{{x + w, y - half, z}, {x + w, y + half, z}, {x - w, y - half, z}, {x - w, y + half, z}}};
}

void move_by(gte::Vec3& p, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    p[0] = gte::wrap32(std::int64_t{p[0]} + dx);
    p[1] = gte::wrap32(std::int64_t{p[1]} + dy);
    p[2] = gte::wrap32(std::int64_t{p[2]} + dz);
}

}  // namespace

std::span<const std::array<std::int16_t, 3>> burst_offsets() {
    static const std::array<std::array<std::int16_t, 3>, 16> kOffsets = make_offsets();
    return kOffsets;
}

std::array<std::uint8_t, 3> burst_colour(const buff_fx::BuffTable& table, std::size_t entry) {
    return table.entries[std::min<std::size_t>(entry, table.entries.size() - 1)];
}

std::size_t burst_entry(std::int32_t packed_raises) {
    const std::array<std::int32_t, 3> raises{packed_raises & 0x3ff, (packed_raises >> 10) & 0x3ff,
                                             (packed_raises >> 20) & 0x3ff};
    const auto top = std::max_element(raises.begin(), raises.end());
    if (std::count(raises.begin(), raises.end(), *top) > 1) return 3;
    return static_cast<std::size_t>(top - raises.begin());
}

void arm_buff(BuffState& state, const battle::Position& at, const BuffSize& size,
              const std::array<std::uint8_t, 3>& colour) {
    state = BuffState{};
    state.active = 1;
    state.phase = 1;
    state.frame = 0;
    // The effect's parameters are the creature's radius (p) and height (q).
    state.p = static_cast<std::int16_t>(std::clamp(size.radius, -32768, 32767));
    state.p_setup = state.p * 15;
    state.q_setup = static_cast<std::int32_t>(std::int64_t{size.height} * 57 / 4);
    state.ring_radius = state.p_setup;
    state.ring_height_scale = state.q_setup;
    state.burst_radius = std::max(4 * size.radius, 1);
    state.burst_colour = {colour[0], colour[1]};
    state.burst_third = colour[2];
    state.words = {size.radius, size.height};  // kept for the particles' rings and rise
    state.x = at[0];
    state.y = at[1];
    state.z = at[2];
    state.ring_height = at[2];
}

// One battle frame of a buff:
// - it follows its fighter: the layers, the burst and every particle move by
//   the fighter's step, and the ring stays on it (the ring's third
//   coordinate, which the state calls its height, is the fighter's z);
// - the frame counter counts up; the ring turns kRingTurn, layer j's two
//   angles 16 (j + 1) and 24 (j + 1), and the layers grow from 0 at frame 0
//   to the set-up size p x 15 at frame 56;
// - every particle alive rises an eighth of the creature's height and loses
//   one life; during the build-up particle k is born (life 8) at frames k,
//   k + 8, .. as its last life runs out, on the ring round the fighter's
//   feet, at its own angle turned with the ring, a quad of half the height
//   a quarter of the creature's radius;
// - at frame kBuffFrames, the burst spread and faded (its h reaches the
//   burst radius at frame 65), the buff is over: no longer active, out of
//   its phase.
void step_buff(BuffState& state, const battle::Position& at) {
    if (state.active == 0 && state.phase == 0) return;
    const std::int32_t dx = at[0] - state.x;
    const std::int32_t dy = at[1] - state.y;
    const std::int32_t dz = at[2] - state.z;
    state.x = at[0];
    state.y = at[1];
    state.z = at[2];
    state.ring_height = at[2];
    for (BuffParticle& p : state.particles) {
        for (gte::Vec3& point : p.points) move_by(point, dx, dy, dz);
    }

    ++state.frame;
    if (state.frame >= kBuffFrames) {
        state.active = 0;
        state.phase = 0;
        return;
    }
    state.ring_angle = (state.ring_angle + kRingTurn) & 0xfff;
    for (std::size_t j = 0; j < state.layer_angles.size(); ++j) {
        const auto step = static_cast<std::int32_t>(j + 1);
        state.layer_angles[j][0] = (state.layer_angles[j][0] + 16 * step) & 0xfff;
        state.layer_angles[j][1] = (state.layer_angles[j][1] + 24 * step) & 0xfff;
    }
    const std::int32_t frame = std::min(state.frame, buff_fx::kLayerFrames);
    state.layer_size = static_cast<std::int32_t>(std::int64_t{state.p_setup} * frame / buff_fx::kLayerFrames);

    const std::int32_t radius = state.words[0];
    const std::int32_t height = state.words[1];
    const std::int32_t rise = std::max(height / 8, 1);
    for (std::size_t k = 0; k < state.particles.size(); ++k) {
        BuffParticle& p = state.particles[k];
        if (p.life > 0) {
            --p.life;
            for (gte::Vec3& point : p.points) move_by(point, 0, -rise, 0);
        }
        if (p.life > 0 || state.frame > buff_fx::kLayerFrames ||
            state.frame % kParticleLife != static_cast<std::int32_t>(k)) {
            continue;
        }
        const double a = 2.0 * std::numbers::pi *
                         static_cast<double>(static_cast<std::int32_t>(k) * 512 + state.ring_angle) / 4096.0;
        const auto x = static_cast<std::int32_t>(state.x + std::lround(radius * std::cos(a)));
        const auto z = static_cast<std::int32_t>(state.z + std::lround(radius * std::sin(a)));
        p.points = particle_quad(x, state.y, z, std::max(radius / 4, 4));
        p.life = kParticleLife;
    }
}

void buff_frame(SceneBattle& b, std::span<const zendrak::CreatureType> types, const buff_fx::BuffTable& table,
                std::size_t first_hit) {
    if (!b.battle) return;
    const battle::Battle& fight = *b.battle;
    if (b.buffs.size() != fight.fighters.size()) b.buffs.assign(fight.fighters.size(), BuffState{});
    for (std::size_t i = 0; i < b.buffs.size(); ++i) step_buff(b.buffs[i], fight.fighters[i].position);
    for (std::size_t n = first_hit; n < fight.blocked_hits.size(); ++n) {
        const battle::HitRecord& h = fight.blocked_hits[n];
        if (h.kind != battle_hits::kBuffHit || h.fighter >= b.buffs.size()) continue;
        const battle::Fighter& f = fight.fighters[h.fighter];
        const zendrak::CreatureType* kind = f.creature_type < types.size() ? &types[f.creature_type] : nullptr;
        const BuffSize size{kind ? kind->radius : 0, kind ? kind->second_size : 0};
        arm_buff(b.buffs[h.fighter], f.position, size, burst_colour(table, burst_entry(h.amount)));
    }
}

std::vector<efe_engine::ModelItem> buff_ring_items(const SceneBattle& b) {
    std::vector<efe_engine::ModelItem> out;
    for (const BuffState& s : b.buffs) {
        const std::vector<efe_engine::ModelItem> items = buff_fx::ring_items(s);
        out.insert(out.end(), items.begin(), items.end());
    }
    return out;
}

std::vector<efe_engine::PolygonItem> buff_particle_items(const SceneBattle& b) {
    std::vector<efe_engine::PolygonItem> out;
    for (const BuffState& s : b.buffs) {
        const std::vector<efe_engine::PolygonItem> items = buff_fx::particle_items(s, burst_offsets());
        out.insert(out.end(), items.begin(), items.end());
    }
    return out;
}

}  // namespace kq::scene_view
