#pragma once
// Training on the synthetic test disc: the gym map 112 "GYM" (map 15's
// camera, background and exits on a wide open floor, with the gym
// equipment as map objects), its gym tile whose section orders a training,
// the slot machine's images in the gym's VRAM, and the training texts of
// /TRN_REL.BIN.

#include <array>
#include <cstdint>
#include <string_view>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/script_builder.hpp"

namespace kq::test {

inline constexpr std::uint16_t kTestDiscGymMapId = 112;
inline constexpr std::string_view kTestDiscGymMapName = "GYM";
// The floor is open over columns 35..70 and rows 25..78 (x -1500..2099,
// z -2899..2599), room for every gym's places. The gym tile 61 lies on
// column 50, rows 47..48 (x 0..99, z 200..399); its section sets pstat 254
// (the gym) to 0, the Hp gym, and orders a training (CALL_ROUTINE 7). The
// map's head section is empty.
inline constexpr std::uint8_t kTestDiscGymTile = 61;
inline constexpr std::array<std::int16_t, 2> kTestDiscGymTileAt = {50, 250};
// The map objects: 172 placements, enough for every gym's equipment range
// (the last is objects 164..171), each a 14 x 12 sprite of map 15's object
// image 0, placement i at (8 + 2 (i % 64), 8 + 4 (i / 64)).
inline constexpr std::size_t kTestDiscGymObjects = 172;
std::array<std::int16_t, 2> test_disc_gym_placement(std::size_t object);

// The slot machine's images, 4-bit on texture page 28 with their palette at
// (768, 489): the frame (164 x 90 at u 0, v 0) a 2-texel border of index 1
// round index 2; the symbol sheet at u 192, symbol kind k (1..7) a 32 x 32
// square of index 2 + k at v (k - 1) x 32. The symbols' colours:
inline constexpr std::uint16_t kTestDiscSlotBorder = 0x4210;  // grey
inline constexpr std::uint16_t kTestDiscSlotInside = 0x0842;  // dark grey
inline constexpr std::array<std::uint16_t, 7> kTestDiscSymbolColours = {
    0x001f,  // 1 red
    0x03e0,  // 2 green
    0x7c00,  // 3 blue
    0x03ff,  // 4 yellow
    0x7c1f,  // 5 magenta
    0x7fe0,  // 6 cyan
    0x7fff,  // 7 white
};

// The seven training texts, as ASCII; /TRN_REL.BIN holds them in the game's
// 2-byte encoding (text::ascii_to_sjis) at the text addresses, each short
// enough to end before the next one starts.
inline constexpr std::array<std::string_view, 7> kTestDiscTrainingTexts = {
    "One", "Two", "Three", "Extra", "Five", "Well done.", "learned.",
};

// The executable's part: the gym's row in the map table.
void put_test_disc_gym(ExeBuilder& exe, std::uint8_t map_flags);
// The disc's part: the gym's .MAP and .TFS.
void add_test_disc_gym(DiscBuilder& disc);
// MAPHEAD's part: the gym's head section and the gym tile's section.
void add_gym_sections(ScriptBuilder& script);
// The texts at their addresses of the TRN_REL.BIN image.
void put_training_texts(AddressImage& trn_rel);

}  // namespace kq::test
