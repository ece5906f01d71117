#pragma once
// Battle Mode on the synthetic test disc: VS_REL.BIN with the versus tables
// at their addresses (the tally's two captions in the boot executable), the
// Battle Mode images, 1P2PWIN.TMD and map 208 "VERSUS", the arena's map (the
// files of map 15 under another name).

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/state/save.hpp"
#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

inline constexpr std::uint16_t kTestDiscVersusMapId = 208;
inline constexpr std::string_view kTestDiscVersusMapName = "VERSUS";
// Kind k's portrait is frame k % 32 of the versus images: a 16 x 16 block of
// palette entry 1 + k % 14 inside a white border (palette entry 15).
inline constexpr std::uint32_t kTestDiscPortraitFrames = 32;
std::uint16_t test_disc_portrait_colour(std::uint8_t kind);

// The executable's part: map 208's row (the flags of map 15) and the
// tally's top and bottom captions.
void put_test_disc_versus(ExeBuilder& exe, std::uint8_t map_flags);

// The disc's part: map 208's files, /VS_REL.BIN, the six images the title
// reads for Battle Mode and /STDDAT/1P2PWIN.TMD.
void add_test_disc_versus(DiscBuilder& disc, const Bytes& map, const Bytes& tfs);

// A save on map 15 at exit 2, day 3 14:05, of the test disc's partner, with
// four battle records: kinds[0], an empty one, kinds[1] and kinds[2], named
// "ANA", "", "BOB" and "CID", HP 100, 0, 200, 300 (MP half of it), offense
// 11, defense 12, speed 13, brains 14, discipline 15, command moves 46, 47.
save::Save test_disc_versus_save(const char* tamer, std::array<std::uint8_t, 3> kinds);

// VS_REL.BIN alone.
Bytes test_disc_vs_rel();

}  // namespace kq::test
