// The scene's particles as draw items: glow points, particle points, and
// the sparks of a battle hit.

#include "formats/effects/scene_particles.hpp"

#include <gtest/gtest.h>

#include "support/psx_rng.hpp"

namespace kq::scene_view {
namespace {

EfeItem dot(Rgb colour, std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t size) {
    EfeItem item;
    item.type = 1;
    item.colour = colour;
    item.first = {x, y, depth};
    item.size = size;
    return item;
}

TEST(GlowPointItems, TwoDotsAPointAndTheExtraPointsWithTheFlag) {
    const Rgb a[] = {{10, 11, 12}, {20, 21, 22}};
    const Rgb b[] = {{30, 31, 32}};
    const Rgb c[] = {{40, 41, 42}, {50, 51, 52}, {60, 61, 62}};
    GlowTable table;
    table.points[0] = {1, 100, -20, 300, 31};
    table.points[5] = {0, 7, 8, 9, 10};
    table.points[6] = {-2, 1, 1, 1, 1};  // unused
    table.extra[3] = {2, 5, 6, 7, 99};

    EXPECT_EQ(glow_point_items(table, a, b, c),
              (std::vector<EfeItem>{dot({20, 21, 22}, 100, -20, 300, 31), dot({}, 100, -20, 300, 15),  // B[1] past B
                                    dot({10, 11, 12}, 7, 8, 9, 10), dot({30, 31, 32}, 7, 8, 9, 5)}));

    table.flag = 1;
    const auto items = glow_point_items(table, a, b, c);
    ASSERT_EQ(items.size(), 4u + kGlowPoints);
    // Every further point gives a dot of size 24, its index unchecked: the
    // default index -1 finds no colour.
    EXPECT_EQ(items[4], dot({}, 0, 0, 0, 24));
    EXPECT_EQ(items[7], dot({60, 61, 62}, 5, 6, 7, 24));
    EXPECT_EQ(glow_point_items(table, a, b)[7], dot({}, 5, 6, 7, 24));  // without C

    table.flag = 2;
    EXPECT_EQ(glow_point_items(table, a, b, c).size(), 4u);
}

TEST(PointsToItems, DotsOfSizeTwentyInSixteenths) {
    const ParticlePoint points[] = {
        {0, 160, -32, 4095, {}},
        {-1, 16, 16, 16, {}},  // unused
        {7, -17, 33, -16, {}},
    };
    EXPECT_EQ(points_to_items(points, 0x7f0),
              (std::vector<EfeItem>{dot({0x7f, 0x7f, 0x7f}, 10, -2, 255, 20), dot({0x7f, 0x7f, 0x7f}, -2, 2, -1, 20)}));
    // Past 255 the colour field is b x 257 in sixteen bits, the third byte b.
    EXPECT_EQ(points_to_items(points, 0x1230)[0].colour, (Rgb{0x23, 0x24, 0x23}));  // 0x123 x 257 = 0x12423
    EXPECT_TRUE(points_to_items({}, 0x7f0).empty());
}

TEST(SparkBurst, TheTiltSetsTheDrift) {
    // a = 500: no tilt; the spark starts straight up and drifts nowhere.
    std::uint32_t cell = test::rng_state_for_value(1500);
    std::vector<SparkRecord> sparks;
    spark_burst(cell, 1, sparks);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0], (SparkRecord{0, -560, 0, 0, 0}));

    // a = 0: the widest tilt, the drift a 33rd of the offset.
    cell = test::rng_state_for_value(2000);
    spark_burst(cell, 1, sparks);
    ASSERT_EQ(sparks.size(), 2u);
    const SparkRecord& wide = sparks[1];
    EXPECT_NE(wide.z, 0);
    EXPECT_GT(wide.y, -560);
    EXPECT_EQ(wide.drift_x, wide.x / 33);
    EXPECT_EQ(wide.drift_z, wide.z / 33);

    // Each spark takes two steps of the cell.
    std::uint32_t a = 1;
    std::uint32_t b = 1;
    std::vector<SparkRecord> three;
    std::vector<SparkRecord> one_by_one;
    spark_burst(a, 3, three);
    for (int i = 0; i < 3; ++i) spark_burst(b, 1, one_by_one);
    EXPECT_EQ(three, one_by_one);
    EXPECT_EQ(a, b);
    std::uint32_t two_steps = 1;
    two_steps = two_steps * 1103515245u + 12345u;
    two_steps = two_steps * 1103515245u + 12345u;
    std::uint32_t c = 1;
    spark_burst(c, 1, three);
    EXPECT_EQ(c, two_steps);
}

TEST(SparkStep, TheSparksFlyWhileTheCounterLasts) {
    SparkState state;
    state.counter = 1;
    state.sparks = {{10, 0, 0, 0, 1, -100, 2, 500}, {20, 5, 5, 5, 0, 0, 0, 0}, {30, 9, 9, 9, 9, 9, 9, 9}};
    const SparkRecord records[] = {{0, -560, 0, 3, -4}, {0, 0, 0, -1, 1}};

    EXPECT_TRUE(spark_step(state, records));
    EXPECT_EQ(state.counter, 0);
    EXPECT_EQ(state.sparks[0], (Spark{9, -2, -46, 6, -2, -46, 6, 337}));
    EXPECT_EQ(state.sparks[1], (Spark{19, 6, 59, 4, 1, 54, -1, -163}));
    EXPECT_EQ(state.sparks[2], (Spark{30, 9, 9, 9, 9, 9, 9, 9}));  // no record: it stays

    EXPECT_FALSE(spark_step(state, records));
    EXPECT_EQ(state.counter, -1);
    EXPECT_EQ(state.sparks[0].life, 9);  // a spent counter moves nothing
}

}  // namespace
}  // namespace kq::scene_view
