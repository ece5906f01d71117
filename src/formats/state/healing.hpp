#pragma once
// The healing tables of the boot executable, and the sparkle that rises
// around the partner when it is healed in the field.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::healing {

inline constexpr std::uint32_t kFirstListAddress = 0x8012c820;   // 18 entries
inline constexpr std::uint32_t kSecondListAddress = 0x8012c7e8;  // 18 entries
inline constexpr std::uint32_t kThirdListAddress = 0x8012c7d4;   // 6 entries

using HealingEntry = std::array<std::uint8_t, 3>;

struct HealingTables {
    std::vector<HealingEntry> first;
    std::vector<HealingEntry> second;
    std::vector<HealingEntry> third;

    bool operator==(const HealingTables&) const = default;
};

// Reads the three lists in the order above; fails with the executable's
// address messages.
Result<HealingTables> load_tables(const exe::PsxExe& exe);

struct SparkleParticle {
    std::int16_t life = 0;  // frames left
    std::int16_t x = 0;
    std::int16_t y = 0;  // height
    std::int16_t z = 0;
    std::int16_t size = 0;

    bool operator==(const SparkleParticle&) const = default;
};

inline constexpr std::size_t kRingParticles = 20;
// Frames after which the sparkle is over.
inline constexpr std::int16_t kSparkleFrames = 43;

struct SparkleEffect {
    std::int16_t frame = 0;
    // x in the low 16 bits, the height H in the high 16 bits (both signed).
    std::uint32_t origin = 0;
    std::int16_t base_z = 0;
    std::int16_t radius = 0;
    // Slots 0..19: the ring that circles up; 20..39: the ring that falls in.
    std::array<SparkleParticle, 2 * kRingParticles> particles{};

    bool operator==(const SparkleEffect&) const = default;
};

// Sine of an angle of 512 steps a turn, times 4096, from a quarter-wave table
// (t[128] is the quarter turn) mirrored over the full turn; an index past the
// table gives 0.
std::int32_t sin512(std::span<const std::int16_t> quarter_sine, std::int32_t angle);

// One frame of the sparkle: false once it has run its 43 frames. `seed` is
// the effect's own random word, stepped with the PlayStation generator.
bool step_effect(SparkleEffect& effect, std::uint32_t& seed, std::span<const std::int16_t> quarter_sine);

}  // namespace kq::healing
