#pragma once
// A creature type's sounds and model for the scene: its voice and battle
// banks (slots 3 and 4) and its model from its MMD file with the data set's
// textures.

#include <cstdint>

#include "base/error.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// Makes `type` the loaded creature and loads its voice and battle banks;
// "no zendrak type {}" for a type past the creature table.
Status load_creature_sounds(main::GameData& data, std::uint32_t type);

// The type's model at `slot` of the textures: its MMD file read and set up
// with ALLTIM.TIM; a failed set-up is "{MMD path}: {error}", a type past the
// table "no zendrak type {}".
Result<zendrak::CreatureModel> load_creature_model(main::GameData& data, std::uint32_t type,
                                                   zendrak::TexturePlacement slot);

}  // namespace kq::scene_view
