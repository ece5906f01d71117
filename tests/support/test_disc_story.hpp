#pragma once
// The partner's death and rebirth on the synthetic test disc: MAPHEAD's
// death section, which tells old age from a lost life, the elder's house
// (map 218) whose head section asks for the rebirth once the death is over,
// and the egg sprites of the egg box in the house's VRAM.

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/script_builder.hpp"

namespace kq::test {

// MAPHEAD section 1246, which the field runs when the partner dies of old age
// and the script after a lost battle: with the lifetime at 0 and lives left
// it sets trigger kTestDiscOldAgeTrigger and asks for routine 3 (old age);
// otherwise it sets kTestDiscLostLifeTrigger and asks for routine 7 (a lost
// life: the lives box, or the death on the last one).
inline constexpr std::uint16_t kTestDiscDeathSection = 1246;
inline constexpr std::uint16_t kTestDiscOldAgeTrigger = 720;
inline constexpr std::uint16_t kTestDiscLostLifeTrigger = 721;

// The elder's house: map 218 "HOUSE" in /MAP/MAP15, map 15's picture, camera
// and exits without NPCs, and the egg sheet as a second embedded image. Its
// head section waits kTestDiscHouseDelay frames (longer than the death's
// dissolve after its warp); then after an old age (the trigger, cleared) it
// opens the egg box (CALL_ROUTINE 29, waiting for it) and asks for the
// rebirth (CALL_ZENDRAK_ROUTINE 4); on the last life (no lives left) it asks
// for the rebirth alone; a lost life with lives left does nothing more.
inline constexpr std::uint16_t kTestDiscHouseMapId = 218;
inline constexpr std::string_view kTestDiscHouseMapName = "HOUSE";
inline constexpr std::uint16_t kTestDiscHouseDelay = 420;

// The egg sheet: 4-bit texels on texture page 5 (VRAM x 320), u 96..223 and
// v 0..51. Four 32 x 16 egg sprites at u 96, 128, 160, 192 (v 0) of index 1
// and a 40 x 20 cursor at (96, 32), a 2-texel frame of index 2 round a
// transparent inside. The palettes lie at (128, 492): rows 0..3 give index 1
// the egg colours below (row i is egg i's), row 4 gives index 2 the cursor's.
inline constexpr std::array<std::uint16_t, 4> kTestDiscEggColours = {0x001f, 0x03e0, 0x7c00, 0x03ff};
inline constexpr std::uint16_t kTestDiscCursorColour = 0x7fff;

// The iris's texels in the fixed data set's VRAM (a TIM of ETCTIM_E.BIN):
// 8-bit texels on texture page 221 at (u 0..63, v 128..191) whose palette
// (at (0, 487)) gives index i the red value i. The falloff table's texel
// (col, row) is 31 (63 - min(col, row)) / 63: 31 at its edges, whose texel
// (0, 128) is the mask's base, and 0 at (63, 63), the hole's centre.
Bytes test_disc_iris_tim();
void put_test_disc_iris(vram::Vram& vram);

// ESALL.VHB: the map bank of map 15 (bank 0), then the death's bank 19 and
// the ending's bank 20 at their places, effect banks marked 19 and 20.
Bytes test_disc_es_all();

// The executable's part: the house's row in the map table.
void put_test_disc_story(ExeBuilder& exe);
// The disc's part: the house's .MAP and .TFS.
void add_test_disc_story(DiscBuilder& disc);
// MAPHEAD's part: the death section and the house's head section.
void add_story_sections(ScriptBuilder& script);

}  // namespace kq::test
