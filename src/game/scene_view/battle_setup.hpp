#pragma once
// The setup of a field battle: when the field script waits for a battle
// (wait state 7) and none is on, it decides on the spot which NPCs around
// the tamer fight, which run away and which are taken off the map, poses and
// turns the actors, puts bubbles over those that noticed the tamer, makes
// the partner's commands and the fighters' setup records, copies the
// partner's stats and arms the battle with its 45-frame countdown. Nothing
// is loaded here; the battle's start does that.

#include <optional>
#include <vector>

#include "engine/world.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/script/collision.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// A position's tile on the 100 x 100 field grid: x and z taken as 16-bit,
// tile x = 50 + x / 100 (one less for x < 0), tile z = 50 - z / 100 (one
// less for z > 0).
collision::CellPos battle_tile(std::int32_t x, std::int32_t z);

// The NPCs of the map that might fight (slots 0..7 whose actor stands on the
// map, whose slot is loaded and that the NPC table has), in slot order.
std::vector<battle::SetupCandidate> setup_candidates(const MapScene& map, const MapField& field,
                                                     const main::GameData& data,
                                                     const std::array<ActorSlot, kActorKeys>& actors);

// One setup, when the battle is asked for and can be set up this frame (the
// game not paused, no battle on, no outcome waiting or given by the command
// line, the script waiting in state 7, the tamer and the partner on the
// map): the entities it takes off the map, whose visibility the caller sets
// Hidden. Prints the setup line.
std::optional<std::vector<engine::Entity>> battle_setup(Overworld& scene, const MapScene& map,
                                                        const main::GameData& data, ActorQuery& actors);

// The system: `battle_setup` on the world's scene, map, data set and actors.
void battle_setup_system(engine::World& world);

}  // namespace kq::scene_view
