#pragma once
// The map's sound-effect bank (slot 8): an ESALL.VHB section chosen by the
// map table, loaded when a map is entered and given back after a battle.

#include <cstdint>

#include "base/error.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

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

}  // namespace kq::scene_view
