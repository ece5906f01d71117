#pragma once
// The falling particles of the scripted map events: a handful of specks that
// drift across the screen, each sent back to its start with a fresh random
// velocity when it leaves past x 160, for sixty frames.

#include <array>
#include <cstdint>
#include <vector>

namespace kq::map_fx {

inline constexpr std::int16_t kRightEdge = 160;
inline constexpr std::int32_t kFrames = 60;

struct Particle {
    std::array<std::int16_t, 2> position{};
    std::array<std::int16_t, 2> start{};
    std::array<std::int16_t, 2> velocity{};
    bool done = false;

    bool operator==(const Particle&) const = default;
};

struct FallingParticles {
    std::vector<Particle> particles;
    std::int32_t frame = 0;

    bool operator==(const FallingParticles&) const = default;
};

// One frame: every particle moves by its velocity (16-bit arithmetic); one
// whose x then exceeds 160 goes back to its start with the velocity
// (12 + (r1 * 10 >> 15), 3 + (r2 * 20 >> 16)) from two steps of the
// PlayStation generator on `rng`. The frame count rises; at 60 every
// particle is done. True while the count is below 60.
bool step(FallingParticles& fx, std::uint32_t& rng);

}  // namespace kq::map_fx
