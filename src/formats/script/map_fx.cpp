/*
 * Moves the particles one frame at a time, restarting those past the right edge with new random
 * velocities, until the frame count reaches kFrames and all are marked done.
 */
#include "formats/script/map_fx.hpp"

#include "formats/state/game_state.hpp"

namespace kq::map_fx {

bool step(FallingParticles& fx, std::uint32_t& rng) {
    for (Particle& p : fx.particles) {
        for (std::size_t axis = 0; axis < 2; ++axis) {
            p.position[axis] = static_cast<std::int16_t>(p.position[axis] + p.velocity[axis]);
        }
        if (p.position[0] > kRightEdge) {
            p.position = p.start;
            // Each restart advances the shared rng twice, x before y. Draws of 16384 give velocity
            // (17, 8).
            const std::int32_t first = game_state::psx_rand(rng);
            const std::int32_t second = game_state::psx_rand(rng);
            p.velocity = {static_cast<std::int16_t>(12 + ((first * 10) >> 15)),
                          static_cast<std::int16_t>(3 + ((second * 20) >> 16))};
        }
    }
    if (fx.frame < kFrames) ++fx.frame;
    if (fx.frame >= kFrames) {
        for (Particle& p : fx.particles) p.done = true;
    }
    return fx.frame < kFrames;
}

}  // namespace kq::map_fx
