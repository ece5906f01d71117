#pragma once
// The partner's poop piles of the current map as 3D props, kept in step with
// the game state's pile slots, and the small point helpers of the scene's
// actors.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/game_state.hpp"
#include "game/props/puppet.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MapScene;

// A shown pile: its slot and its pile word (bits 0-7 the map, 8-15 the tile
// x, 16-23 the tile z, 24-31 the size).
struct PileProp {
    std::uint64_t slot = 0;
    std::uint32_t word = 0;

    bool operator==(const PileProp&) const = default;
};

// The texture pages of the piles, shared by all of them.
struct PileTextures {
    puppet::TextureCache cache;
};

std::uint32_t pile_word(const game_state::Pile& pile);

// The piles of map `map` that have a size, in slot order.
std::vector<PileProp> wanted_piles(const game_state::Piles& piles, std::uint16_t map);

// The pile mesh: every object of the model its own bone, all posed alike at
// the pile's place with scale size x 409.6 (size 10 is 1.0).
Result<model::PosedMesh> pile_mesh(const model::TmdModel& model, std::uint8_t size, const gte::Vec3& at);

// Each frame: despawns the props whose pile changed or left the map and
// spawns the missing ones ("Pile {slot}: at (x, y, z), size {}, {} faces"),
// on the tamer's height; while a scripted sequence runs no pile is shown.
// Nothing happens without the data set's pile model (UNTI.TMD), textured
// from the data set's VRAM.
Status pile_props_system(engine::World& world);

// The actor slot of a script actor code (0xFD the tamer, 0xFC the partner,
// else the loaded NPC slot with that code) and its recorded position; none
// when no slot matches or the slot has no record.
std::optional<std::array<std::int32_t, 3>> slot_position_for_code(
    const MapScene& map, const std::map<std::uint64_t, std::array<std::int32_t, 3>>& positions, std::uint8_t code);

// The point 100 above the partner kind's second size over the partner's
// root x and z (y = -100 - second size), on the screen from its centre:
// projected through the map camera, less the scroll and (160, 120). None
// when it does not project or the actor has no bone pose.
std::optional<std::array<std::int32_t, 2>> partner_overhead_point(const main::GameData& data, const MapScene& map,
                                                                  const puppet::Puppet& partner);

// The actor's root position projected into the map camera's background
// image; none when it does not project or the actor has no bone pose.
std::optional<map::Vec2d> project_actor_root(const MapScene& map, const puppet::Puppet& actor);

struct PilePropsPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
