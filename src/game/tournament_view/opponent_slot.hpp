#pragma once
// NPC slot 7, where a match's opponent stands (actor key 9): its NPC record
// takes the opponent's battle values at its start place and its model is
// loaded into the slot, the scene asked to put its actor on.

#include <cstdint>

#include "base/error.hpp"
#include "formats/battle/field_setup.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

inline constexpr std::uint8_t kOpponentSlot = 7;
// Where the fighters stand when their match begins.
inline constexpr std::int32_t kFighterStart = 500;

// Slot 7's record holds creature type `kind` at (500, 0, 0) facing -x with
// `stats` as its battle values, and its model is loaded (slot 7's old kind
// gives its model slot to the new one when no other slot uses it). A model
// that cannot be loaded is the failure.
Status fill_opponent_slot(scene_view::MapScene& map, main::GameData& data, std::uint8_t kind,
                          const battle::NpcBattleStats& stats);

}  // namespace kq::tournament_view
