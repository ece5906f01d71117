#pragma once
// The map's sound-effect bank (slot 8): an ESALL.VHB section chosen by the
// map table, loaded when a map is entered and given back after a battle;
// the battle's own bank in its place, and the sound types of its enemies.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MapScene;

// Makes ESALL section `section` the map's bank. Nothing happens when the
// marker already holds that section. Otherwise the marker records it first
// (a section that fails to load is not tried again), the section is cut,
// split, parsed and stored in slot 8, and "Map sounds: ESALL bank {}" is
// printed. Failures are the readers' messages; the bank list stays as it
// was.
Status load_map_sound_bank(main::GameData& data, std::uint32_t section);

// The bank of a map id's map-table entry (its low five bits); the map
// table's message for an id outside it.
Status load_map_sound_bank_by_id(main::GameData& data, std::uint16_t map_id);

// Makes the battle's own bank, /SOUND/VHB/SB.VHB, the map's bank (slot 8);
// the marker's mode becomes 0 first, so that the map's section loads again
// after the battle. Prints "Map sounds: SB". Failures are the readers'
// messages; the bank list stays as it was.
Status load_battle_map_bank(main::GameData& data);

// The creature types of a battle's enemies: for each fighter slot after the
// first, the type of the map's NPC in slot entry - 2, or 0 when there is no
// such NPC.
std::vector<std::uint8_t> enemy_sound_types(std::span<const std::uint8_t> fighter_list, const MapScene& map);

}  // namespace kq::scene_view
