// The falling particles of the scripted map events.

#include "formats/script/map_fx.hpp"

#include <gtest/gtest.h>

#include "support/psx_rng.hpp"

namespace kq::map_fx {
namespace {

TEST(FallingParticles, DriftWrapBackWithRandomVelocityAndEndAfterSixtyFrames) {
    FallingParticles fx;
    fx.particles.push_back(Particle{{150, 10}, {-20, 5}, {11, 1}, false});  // past 160 on the first step
    fx.particles.push_back(Particle{{0, 0}, {0, 0}, {2, -3}, false});
    // The state before two draws of the values 4370 and 32767:
    // 12 + (4370 * 10 >> 15) = 13 and 3 + (32767 * 20 >> 16) = 12.
    std::uint32_t rng = test::rng_state_before(test::rng_state_before(0x7fff0000u));
    EXPECT_TRUE(step(fx, rng));
    EXPECT_EQ(fx.particles[0].position, (std::array<std::int16_t, 2>{-20, 5}));
    EXPECT_EQ(fx.particles[0].velocity, (std::array<std::int16_t, 2>{13, 12}));
    EXPECT_EQ(rng, 0x7fff0000u);
    EXPECT_EQ(fx.particles[1].position, (std::array<std::int16_t, 2>{2, -3}));
    EXPECT_FALSE(fx.particles[1].done);
    int more = 0;
    while (step(fx, rng)) ++more;
    EXPECT_EQ(more, 58) << "59 frames go on, the 60th ends it";
    EXPECT_TRUE(fx.particles[0].done);
    EXPECT_TRUE(fx.particles[1].done);
    EXPECT_FALSE(step(fx, rng)) << "an ended effect stays ended";
}

}  // namespace
}  // namespace kq::map_fx
