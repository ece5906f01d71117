#pragma once
// The test disc's cup: MAPHEAD's section 10 lists cup kTestDiscCup with two
// figures with battle poses as its entrants, a section enters it (the
// cup in pstat 3, routine 6) and sets a trigger once the cup is over,
// STD_REL.BIN gives the cup a low level, and /STD/CUP1.BIN holds its title
// image.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/script_builder.hpp"
#include "support/test_disc.hpp"

namespace kq::test {

inline constexpr std::uint8_t kTestDiscCup = 1;
// Three figures with the partner's field and battle poses and a second,
// bare bone (the battle reads a fighter's bone 1): the cup's champion to be
// (the partner of the runs) and its two entrants. A kind counts in the
// cup's pool once trigger 200 + kind is set.
inline constexpr std::uint16_t kTestDiscRubyType = 17;
inline constexpr std::string_view kTestDiscRubyName = "RUBY";
inline constexpr std::uint32_t kTestDiscRubyColour = 0xff00ff;  // 0x00bbggrr: magenta
inline constexpr std::uint16_t kTestDiscJadeType = 18;
inline constexpr std::string_view kTestDiscJadeName = "JADE";
inline constexpr std::uint32_t kTestDiscJadeColour = 0x00ff00;  // green
inline constexpr std::uint16_t kTestDiscOpalType = 19;
inline constexpr std::string_view kTestDiscOpalName = "OPAL";
inline constexpr std::uint32_t kTestDiscOpalColour = 0x0080ff;  // orange
inline constexpr std::array<std::uint8_t, 2> kTestDiscCupEntrants = {static_cast<std::uint8_t>(kTestDiscJadeType),
                                                                     static_cast<std::uint8_t>(kTestDiscOpalType)};
// The cup's level (its opponents' stats about this, their HP and MP ten
// times it).
inline constexpr std::uint16_t kTestDiscCupLevel = 20;
// MAPHEAD section 52: SET_PSTAT 3 to the cup, CALL_ROUTINE 6, then
// SET_TRIGGER kTestDiscCupDoneTrigger once the cup lets the script go on.
inline constexpr std::uint16_t kTestDiscCupSection = 52;
inline constexpr std::uint16_t kTestDiscCupDoneTrigger = 703;
// The cup's title file holds the pictures of the cup's screens, uploaded
// over the arena's VRAM: a 16 x 16 15-bit image at (704, 256), the title
// (256 x 128 8-bit texels at (384, 256), its palette at (0, 486)), the
// bracket board (256 x 136 4-bit texels at (832, 120), board rows v 120 up,
// its palette at (32, 480)) and the name glyphs (8 x 8 cells of a 64 x 256
// 4-bit sheet at (832, 256), its palette at (48, 480)).
inline constexpr std::uint16_t kTestDiscCupTitleX = 704;
inline constexpr std::uint16_t kTestDiscCupTitleY = 256;
inline constexpr std::uint16_t kTestDiscCupTitleColour = 0x7e1f;
inline constexpr std::uint16_t kTestDiscCupTitlePictureColour = 0x3def;
// The board is a checker of 16 x 16 texel squares: (u / 16 + v / 16) even
// gives colour A, odd colour B.
inline constexpr std::uint16_t kTestDiscBoardColourA = 0x1118;
inline constexpr std::uint16_t kTestDiscBoardColourB = 0x6204;
// Every glyph cell a 6 x 6 square inside its 8 x 8 (rows and columns 1..6),
// the glyph of the '7' (cell 246, the last of the partner's name "N17")
// in its own colour.
inline constexpr std::uint16_t kTestDiscGlyphColour = 0x7fff;
inline constexpr std::uint16_t kTestDiscSevenColour = 0x7c1f;
inline constexpr std::uint8_t kTestDiscSevenCell = 246;
// The bracket's layout (relative to the screen's centre): lane p's first
// column x -120 + 32 p, row 0 at y 0 (the names below it from y 18), the
// higher rows 24 apart upwards.
inline constexpr std::int16_t kTestDiscLaneX0 = -120;
inline constexpr std::int16_t kTestDiscLaneSpacing = 32;
inline constexpr std::int16_t kTestDiscRowSpacing = 24;

// The three figures of the cup.
std::vector<TestCreature> test_disc_cup_creatures();
// Section 10 (the cups, kTestDiscCup the only one listed) and the cup's section.
void add_cup_sections(ScriptBuilder& script);
// The figures' evolution stats in the executable.
void put_cup_kinds(ExeBuilder& exe);
// The cup's level in STD_REL.BIN's level words, and the bracket's lanes.
void put_cup_level(AddressImage& std_rel);
// The cup's title file.
void add_test_disc_cup(DiscBuilder& disc);

}  // namespace kq::test
