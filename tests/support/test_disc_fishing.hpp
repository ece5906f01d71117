#pragma once
// Fishing on the synthetic test disc: map 6 "FISH" (the files of map 15 under
// another name), the fishing data of the sample set in FISH_REL.BIN and the
// boot executable, the spots' pictures with the sample sprites' texels and
// palettes, and the rod and serpent models.

#include <cstdint>
#include <string_view>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

inline constexpr std::uint16_t kTestDiscFishingMapId = 6;
inline constexpr std::string_view kTestDiscFishingMapName = "FISH";
// The baits the test disc's item records name (kind byte 2).
inline constexpr std::uint8_t kTestDiscBait = 0x26;
inline constexpr std::uint8_t kTestDiscSecondBait = 0x27;

// The executable's part: map 6's row (the flags of map 15) and the fishing
// data the loader reads from the executable.
void put_test_disc_fishing(ExeBuilder& exe, std::uint8_t map_flags);

// The disc's part: map 6's files, FISH_REL.BIN, /FISH/SPOT6.TIM and
// /FISH/SPOT8.TIM, /ETCDAT/SAO.TMD (four objects) and /ETCDAT/SEA.TMD (five).
void add_test_disc_fishing(DiscBuilder& disc, const Bytes& map, const Bytes& tfs);

}  // namespace kq::test
