/*
 * Checks the table-based sine and the sparkle effect drawn around an origin, stepping the effect
 * frame by frame. Each step takes the effect, a random seed and the quarter-sine table, changes
 * the first two, and returns false once the effect is over. Slots 1 to 19 form a rising ring with
 * one new particle a frame, and slots 20 to 39 a falling ring that is refilled every five frames.
 * Expected values follow from the frame number, because a particle ages in the same step that
 * spawns it.
 */
#include "formats/state/healing.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kq::healing {
namespace {

// A quarter sine of 129 entries, as the console's table: t[128] = 4096.
std::vector<std::int16_t> quarter_sine() {
    // 128 steps cover a quarter circle, so entry i is the sine of i * pi / 256 and a full turn is
    // 512. Entry 128 is needed because the peak itself is looked up.
    std::vector<std::int16_t> t(129);
    for (int i = 0; i <= 128; ++i) t[i] = static_cast<std::int16_t>(std::lround(4096 * std::sin(i * M_PI / 256)));
    return t;
}

// The angle wraps at 512, the second quarter reads the table backwards and the second half is
// negated: 200 reads t[256 - 200] = t[56], 300 gives -t[300 - 256] = -t[44], and -128 is the same
// as 384. An index beyond a short table gives 0.
TEST(Sin512, MirrorsTheQuarterTable) {
    const auto t = quarter_sine();
    struct Case {
        std::int32_t angle, want;
    } cases[] = {
        {0, 0},       {128, 4096},  {64, t[64]}, {200, t[56]}, {256, 0},      {300, -t[44]},
        {384, -4096}, {511, -t[1]}, {512, 0},    {640, 4096},  {-128, -4096},
    };
    for (const Case& c : cases) EXPECT_EQ(sin512(t, c.angle), c.want) << c.angle;
    const std::vector<std::int16_t> short_table(64, 7);
    EXPECT_EQ(sin512(short_table, 63), 7);
    EXPECT_EQ(sin512(short_table, 100), 0);
    EXPECT_EQ(sin512(short_table, 128), 0);
}

SparkleEffect sparkle(std::int16_t x, std::int16_t height) {
    SparkleEffect e;
    // The origin packs x into the low half and the height into the high half. The casts to 16 bits
    // stop sign extension: an x of -50 must become 0xffce, or its upper ones would overwrite the
    // height.
    e.origin = static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(height)) << 16);
    e.base_z = 500;
    e.radius = 100;
    return e;
}

TEST(HealingSparkle, LivesFortyThreeSteps) {
    const auto t = quarter_sine();
    SparkleEffect e = sparkle(1000, 200);
    std::uint32_t seed = 1;
    for (int i = 1; i <= 43; ++i) ASSERT_TRUE(step_effect(e, seed, t)) << i;
    const SparkleEffect last = e;
    const std::uint32_t last_seed = seed;
    // Step 44 still counts the frame but draws no random numbers and leaves the particles alone.
    EXPECT_FALSE(step_effect(e, seed, t));
    EXPECT_EQ(e.frame, 44);
    EXPECT_EQ(seed, last_seed);
    EXPECT_EQ(e.particles, last.particles);
}

TEST(HealingSparkle, RingsSpawnAroundTheOrigin) {
    const auto t = quarter_sine();
    SparkleEffect e = sparkle(1000, 200);
    std::uint32_t seed = 12345;
    std::uint32_t draws = seed;
    ASSERT_TRUE(step_effect(e, seed, t));
    // 20 sizes and 4 x 3 scatter draws.
    for (int i = 0; i < 32; ++i) draws = draws * 1103515245u + 12345u;
    EXPECT_EQ(seed, draws);

    // Frame 1 spawns rising particle 1 at angle 640 on the radius, at height
    // 200 - (1 * 200 / 20) % 201 = 190; its life is already one down.
    const SparkleParticle& p = e.particles[1];
    EXPECT_EQ(p.life, 16);
    EXPECT_EQ(p.y, 190);
    const double dx = p.x - 1000, dz = p.z - 500;
    EXPECT_NEAR(std::hypot(dx, dz), 100, 1.5);
    // The angle of the rising ring is in units of 4096 to a turn, so 640 is 56.25 degrees and dx
    // is about 55.6. The tolerance covers rounding to whole coordinates.
    EXPECT_NEAR(std::abs(dx), 100 * std::cos(640 * 2 * M_PI / 4096), 1.5);
    EXPECT_GE(p.size, 15);
    EXPECT_LT(p.size, 85);
    EXPECT_EQ(e.particles[0].life, -1);  // never spawned
    EXPECT_EQ(e.particles[2].life, -1);

    // Four falling particles in slots 21, 26, 31, 36, within the scatter of
    // the 250-unit circle.
    for (std::size_t slot = 20; slot < 40; ++slot) {
        const SparkleParticle& q = e.particles[slot];
        if (slot % 5 != 1) {
            EXPECT_EQ(q.life, -1) << slot;
            continue;
        }
        // A falling particle starts with a life of 5 and has aged once by the end of its first
        // step.
        EXPECT_EQ(q.life, 4) << slot;
        const double r = std::hypot(q.x - 1000 + 0.5, q.z - 500 + 0.5);
        EXPECT_LT(r, 250 + 45) << slot;
        EXPECT_GT(r, 250 - 45) << slot;
        EXPECT_GE(q.y, 170 - 170 / 39 - 1) << slot;
        EXPECT_LE(q.y, 229) << slot;
    }

    // After frame 19 the rising ring is complete and ages only; the falling
    // ring is respawned until frame 38.
    for (int i = 2; i <= 38; ++i) step_effect(e, seed, t);
    // Life keeps falling below zero after a particle has run out, which makes the number of ageing
    // steps readable.
    EXPECT_EQ(e.particles[19].life, 17 - 20);  // spawned at 19, aged 20 times
    EXPECT_EQ(e.particles[1].life, 17 - 38);
    EXPECT_EQ(e.particles[23].life, 4);  // frame 38: slots 23, 28, 33, 38
    EXPECT_EQ(e.particles[24].life, 0);  // spawned at 34
    step_effect(e, seed, t);
    EXPECT_EQ(e.particles[23].life, 3);
}

// The distance risen is frame * height / 20, reduced by a remainder whose divisor lies one beyond
// the height, away from zero. It always moves the particle from the origin's height towards 0, so
// a negative height needs the opposite sign. A height of 0 leaves a divisor of size 1 and not 0.
TEST(HealingSparkle, HeightRuleOfANegativeOrigin) {
    const auto t = quarter_sine();
    struct Case {
        std::int16_t height;
        int frames;
        std::int16_t slot_y;
    } cases[] = {
        {200, 1, 190},    // 200 - 10 % 201
        {200, 19, 10},    // 200 - 190
        {-200, 1, -190},  // remainder -10 of -201 is not positive: -200 + 10
        {-200, 19, -10}, {0, 5, 0},
    };
    for (const Case& c : cases) {
        SparkleEffect e = sparkle(-50, c.height);
        std::uint32_t seed = 3;
        for (int i = 0; i < c.frames; ++i) step_effect(e, seed, t);
        // The slot number equals the frame number, so this reads the particle that was spawned by
        // the last step.
        EXPECT_EQ(e.particles[static_cast<std::size_t>(c.frames)].y, c.slot_y) << c.height << " " << c.frames;
    }
}

}  // namespace
}  // namespace kq::healing
