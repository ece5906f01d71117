#pragma once
// The buff effect on the battle field: one state a fighter, armed where a
// buff lands on the fighter and stepped once a battle frame; its ring items
// go to the effect model system and its particle polygons to the screen
// system with the engine's own lists.
//
// One buff runs kBuffFrames battle frames: frames 0 to 56 build it up (the
// ring turns, the five layers grow, the particles rise from the fighter's
// feet), frames 57 to 65 the burst spreads and fades; after frame 65 it is
// over.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/battle/battle.hpp"
#include "formats/effects/buff_fx.hpp"
#include "formats/effects/buff_items.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::scene_view {

struct SceneBattle;

inline constexpr std::int32_t kBuffFrames = 66;

// What the fighter's creature gives the buff: its size.
struct BuffSize {
    std::int32_t radius = 0;  // the creature's radius
    std::int32_t height = 0;  // its second size
};

// The burst's 16 ray directions (4096 = 1) in the upright x-y plane; the
// burst draws one wedge a pair, eight in all.
std::span<const std::array<std::int16_t, 3>> burst_offsets();

// The burst colour of table entry `entry`: its three bytes.
std::array<std::uint8_t, 3> burst_colour(const buff_fx::BuffTable& table, std::size_t entry);

// Which table entry colours a buff's burst: 0 offense, 1 defense, 2 speed
// by the stat raised most (the hit record's packed raises, 10 bits each),
// 3 when the largest raise is shared.
std::size_t burst_entry(std::int32_t packed_raises);

// Starts a buff at `at` (the fighter's root) for a creature of `size`, its
// burst in `colour`: active, in its build-up at frame 0, every particle
// waiting for its turn.
void arm_buff(buff_fx::BuffState& state, const battle::Position& at, const BuffSize& size,
              const std::array<std::uint8_t, 3>& colour);

// One battle frame of a buff that follows its fighter to `at`.
void step_buff(buff_fx::BuffState& state, const battle::Position& at);

// The battle frame's buffs: one state a fighter (new states when the
// fighters change), each running one stepped, then a buff armed on every
// fighter that a hit record from `first_hit` on says was buffed, sized by
// its creature type and coloured from the buff table.
void buff_frame(SceneBattle& b, std::span<const zendrak::CreatureType> types, const buff_fx::BuffTable& table,
                std::size_t first_hit);

// The running buffs' ring items and particle polygons, fighter by fighter.
std::vector<efe_engine::ModelItem> buff_ring_items(const SceneBattle& b);
std::vector<efe_engine::PolygonItem> buff_particle_items(const SceneBattle& b);

}  // namespace kq::scene_view
