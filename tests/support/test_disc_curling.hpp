#pragma once
// Curling on the synthetic test disc: map 30 "RINK", a sheet seen from
// behind the throwers with the house far down it, its opponent NPC at the
// opponent's stance; the sample curling set of curling_builder.hpp in
// /KAR_REL.BIN and the boot executable; the ring model /ETCDAT/KARRING.TMD
// with each side's stones in a colour of their own; and MAPHEAD's section
// that plays a match and branches on its result.

#include <array>
#include <cstdint>
#include <string_view>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/script_builder.hpp"

namespace kq::test {

inline constexpr std::uint16_t kTestDiscRinkMapId = 30;
inline constexpr std::string_view kTestDiscRinkMapName = "RINK";
// The rink's camera: the eye at (0, -2600, 3600) looking at (0, 0, 0), focal
// length 400, over a 3 x 2 grid of one colour (384 x 256).
inline constexpr std::uint16_t kTestDiscRinkColour = 0x7b5a;  // (208, 208, 240) widened: the ice
// The opponent: NPC 0 (entity 2), creature type 2, at the opponent's stance.
inline constexpr std::array<std::int16_t, 2> kTestDiscRinkOpponent = {400, 1400};
// KARRING.TMD: 38 objects, one a stone model: 0..11 and 35 the tamer's
// stones, 12..23 and 36 the opponent's, 24..34 and 37 the obstacles'. Each
// is a box 120 wide and deep and 60 high standing on the ice, unlit and
// untextured, all its faces in its side's colour (0x00bbggrr).
inline constexpr std::size_t kTestDiscRingObjects = 38;
inline constexpr std::array<std::uint32_t, 3> kTestDiscStoneColours = {0x0000ff, 0xff0000, 0x00ff00};
Bytes test_disc_ring_model();
// The score display's texels on the rink's VRAM: texture page 10 (4-bit,
// VRAM x 640) with its palette at (128, 486). The guide's dot is index 2,
// its arrowhead index 3, digit glyph d (0..10) index 4 + d, the other sheet
// sprites index 15; index 0 is clear.
inline constexpr std::uint16_t kTestDiscDotColour = 0x03ff;    // yellow
inline constexpr std::uint16_t kTestDiscArrowColour = 0x7fe0;  // cyan
inline constexpr std::uint16_t kTestDiscSheetColour = 0x7fff;  // white
// Digit glyph d: red 31, green 3 d, blue 0.
std::uint16_t test_disc_digit_colour(std::uint32_t digit);
// MAPHEAD's section 48 (for --call 0:48): CALL_ZENDRAK_ROUTINE 1 starts a
// match, WAIT_FOR_ENTITY 201 waits for its end, then SWITCH on pstat 0x79
// runs CALL_ROUTINE 0x40 + the value read (a lost match 0x40, won 0x41,
// perfect 0x42), numbers the scene does not handle.
inline constexpr std::uint16_t kTestDiscCurlingSection = 48;
inline constexpr std::uint8_t kTestDiscCurlingBranch = 0x40;

// The executable's part: the rink's row in the map table (`map_flags` its
// flag byte) and the curling tables and texts that lie in the executable.
void put_test_disc_curling(ExeBuilder& exe, std::uint8_t map_flags);

// The disc's part: the rink's files, /KAR_REL.BIN and /ETCDAT/KARRING.TMD.
void add_test_disc_curling(DiscBuilder& disc);

// MAPHEAD's part: the rink's (empty) head section and the match's section.
void add_curling_sections(ScriptBuilder& script);

}  // namespace kq::test
