/*
 * Breaks a hand-made model of flat triangles into groups of shards, then checks how those groups
 * move, take colour and come back out as polygons. A ShardField holds the state: break_wave
 * appends groups, command switches its mode and flags, step advances it one frame, and
 * shard_polygons reads it. One random state is passed along by reference, so the order of waves
 * and steps decides which objects break. Heights grow negative upwards from the floor at 0.
 */
#include "formats/story/shards.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace kq::yova {
namespace {

Polygon triangle(std::uint16_t object, std::uint8_t wave, std::array<std::array<float, 3>, 3> v,
                 std::uint8_t kind = 0) {
    Polygon p;
    p.object = object;
    p.wave = wave;
    p.vertices = v;
    p.kind = kind;
    return p;
}

// Objects 0..15, two triangles each, object o on wave byte o; the layer
// table gives object o the layer o.
struct Model {
    std::vector<Polygon> polygons;
    std::vector<std::uint8_t> layers;
};

// The plain half of object o sits at index 2 * o and its kQuadHalf partner at 2 * o + 1. The shard
// polygon test looks its sources up by that order, so keep the pairs together.
Model model() {
    Model m;
    for (std::uint16_t o = 0; o < 16; ++o) {
        const float x = 10.0f * o;
        m.polygons.push_back(triangle(o, static_cast<std::uint8_t>(o), {{{x, -50, 0}, {x + 4, -50, 0}, {x, -54, 0}}}));
        m.polygons.push_back(
            triangle(o, static_cast<std::uint8_t>(o), {{{x + 4, -50, 0}, {x + 4, -54, 0}, {x, -54, 0}}}, kQuadHalf));
        m.layers.push_back(static_cast<std::uint8_t>(o));
    }
    return m;
}

TEST(BreakWave, EachWaveBreaksOnlyTheObjectsOfItsLayer) {
    const Model m = model();
    ShardField field;
    std::uint32_t rng = 77;
    std::vector<std::size_t> per_wave;
    for (int wave = 15; wave >= 0; --wave) {
        const std::size_t before = field.groups.size();
        // The expected result is 15 for each wave, the highest wave byte in the model, even for
        // the waves that break nothing.
        EXPECT_EQ(break_wave(field, m.polygons, m.layers, static_cast<std::uint8_t>(wave), rng), 15);
        per_wave.push_back(field.groups.size() - before);
        for (std::size_t g = before; g < field.groups.size(); ++g) {
            ASSERT_FALSE(field.groups[g].polygons.empty());
            EXPECT_EQ(field.groups[g].polygons.front().object, wave);
        }
    }
    // Waves 1 and 0 have no objects past the first two wave bytes.
    EXPECT_EQ(per_wave[14], 0u);
    // Waves are pushed from 15 down, so per_wave[i] belongs to wave 15 - i: index 14 is wave 1 and
    // index 15 is wave 0.
    EXPECT_EQ(per_wave[15], 0u);
    EXPECT_GT(field.groups.size(), 5u);  // three chances in four each
    EXPECT_LT(field.groups.size(), 14u + 1);
    // The budget counts up by 60 for each group; it is an amount spent, not an amount left.
    EXPECT_EQ(field.budget, static_cast<std::int32_t>(field.groups.size()) * 60);
}

TEST(BreakWave, Edges) {
    const Model m = model();
    // Each case breaks wave 2, and only object 2 has layer 2, so the outcome is 0 groups or 1.
    struct Case {
        const char* name;
        std::uint8_t top_wave;  // polygons above it are dropped
        std::uint32_t seed;
        std::int32_t budget;
        bool hidden;
        std::size_t groups;
    };
    // Seed 0 draws 12345: bits 16..17 both 0, the object is skipped; seed 1 draws 1103527590: kept.
    const Case cases[] = {
        {"a top wave byte of 1 breaks nothing", 1, 1, 0, false, 0},
        {"the first draw keeps the object", 2, 1, 0, false, 1},
        {"the first draw skips the object", 2, 0, 0, false, 0},
        {"a spent budget stops the wave", 2, 1, kShardBudget + 1, false, 0},
        {"a hidden object stays", 2, 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Polygon> polygons;
        for (const Polygon& p : m.polygons)
            if (p.wave <= c.top_wave) polygons.push_back(p);
        if (c.hidden) {
            for (Polygon& p : polygons) p.hidden = p.object == 2;
        }
        ShardField field;
        field.budget = c.budget;
        // For seed 1, 1103527590 >> 16 is 16838, whose low two bits are 2, not 0.
        std::uint32_t rng = c.seed;
        break_wave(field, polygons, m.layers, 2, rng);
        EXPECT_EQ(field.groups.size(), c.groups);
        // With no wave byte of 2 or more left, the call must not draw from the random state at
        // all.
        if (c.top_wave < 2) {
            EXPECT_EQ(rng, c.seed);
        }
    }
}

TEST(GroupPlace, AveragesDistinctRoundedVertices) {
    // Rounding turns the last triangle into the single point (20, 0, 20), and repeats are dropped,
    // which leaves four vertices: x is (0 + 8 + 0 + 20) / 4 = 7. Averaging all nine would give 76
    // / 9, about 8.
    const std::vector<Polygon> polygons{
        triangle(0, 2, {{{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}}),
        triangle(0, 2, {{{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}}),
        triangle(0, 2, {{{19.6f, 0, 20.4f}, {20, 0, 20}, {20, 0, 20}}}),
    };
    const GroupPlace place = group_place(polygons, {0, 0});
    EXPECT_EQ(place.centre, (std::array<std::int32_t, 3>{7, 0, 7}));
    EXPECT_EQ(place.distance, 10);  // sqrt(98) rounded

    Polygon none = triangle(0, 2, {});
    // With no vertices to average, the centre falls back to the origin and the distance to 1, not
    // 0.
    none.vertex_count = 0;
    const std::vector<Polygon> empty{none};
    const GroupPlace nothing = group_place(empty, {0, 0});
    EXPECT_EQ(nothing.centre, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(nothing.distance, 1);
}

TEST(ShardField, Commands) {
    ShardField field;
    field.groups.resize(3);
    field.command(1);
    EXPECT_EQ(field.groups.size(), 3u);
    // The low byte picks the command and the bits above it carry the argument: 0x302 is command 2
    // with mode 3.
    field.command(2 | 3u << 8);
    EXPECT_EQ(field.mode, 3);
    field.command(3);
    EXPECT_TRUE(field.flicker_on);
    field.command(3);
    EXPECT_FALSE(field.flicker_on);
    field.tint = {1, 2, 3};
    field.command(0);
    EXPECT_TRUE(field.groups.empty());
    EXPECT_TRUE(field.active);
    EXPECT_EQ(field.mode, 0);
    EXPECT_EQ(field.tint, (std::array<std::uint8_t, 3>{80, 80, 80}));
    field.groups.resize(2);
    field.command(4);
    EXPECT_FALSE(field.active);
    EXPECT_TRUE(field.groups.empty());
    // A stopped field does not move.
    field.groups.resize(1);
    field.groups[0].height = -100;
    std::uint32_t rng = 0;
    field.step(0, {}, rng);
    EXPECT_EQ(field.groups[0].height, -100);
}

TEST(ShardField, ShardsFallToTheFloorSwirlUpAndSettle) {
    const Model m = model();
    ShardField field;
    std::uint32_t rng = 1;
    for (int w = 15; w >= 2; --w) break_wave(field, m.polygons, m.layers, static_cast<std::uint8_t>(w), rng);
    ASSERT_FALSE(field.groups.empty());
    const std::vector<std::uint8_t> layers{0, 1, 2, 1, 3};
    for (int i = 0; i < 60; ++i) field.step(0, layers, rng);
    for (const ShardGroup& g : field.groups) EXPECT_EQ(g.height, 0);
    // The colour list: a new grey at each byte 1, kept for the bytes after it.
    ASSERT_EQ(field.colours.size(), 5u);
    EXPECT_EQ(field.colours[0][1], 0);
    EXPECT_GE(field.colours[1][1], 55);
    EXPECT_EQ(field.colours[2][1], field.colours[1][1]);
    EXPECT_EQ(field.colours[4][1], field.colours[3][1]);

    field.command(2 | 1u << 8);
    for (int i = 0; i < 40; ++i) field.step(0, {}, rng);
    for (const ShardGroup& g : field.groups) {
        EXPECT_LT(g.height, 0);
        // rise_limit is a positive size while heights are negative, so the highest point allowed
        // is -rise_limit.
        EXPECT_GE(g.height, -g.rise_limit);
        EXPECT_GT(g.speed, 0);
        EXPECT_GT(g.radius, 4096);
    }
    field.command(2 | 3u << 8);
    for (int i = 0; i < 80; ++i) field.step(0, {}, rng);
    for (const ShardGroup& g : field.groups) {
        EXPECT_EQ(g.radius, 0);
        EXPECT_EQ(g.height, -100);
    }
}

TEST(ShardPolygons, FreshShardsStayInPlaceAndTakeTheTintWhileFlickering) {
    const Model m = model();
    ShardField field;
    std::uint32_t rng = 1;
    for (int w = 15; w >= 2; --w) break_wave(field, m.polygons, m.layers, static_cast<std::uint8_t>(w), rng);
    ASSERT_FALSE(field.groups.empty());
    const std::vector<Polygon> shown = shard_polygons(field);
    ASSERT_EQ(shown.size(), field.groups.size() * 2);
    for (const Polygon& p : shown) {
        // Undoes the order in model(): the kQuadHalf triangle of object 5 is source polygon 5 * 2
        // + 1 = 11.
        const Polygon& source = m.polygons[p.object * 2u + (p.kind == kQuadHalf ? 1 : 0)];
        for (std::size_t v = 0; v < 3; ++v)
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p.vertices[v][k], source.vertices[v][k], 1.5) << p.object;
        EXPECT_EQ(p.shading, 21);
    }
    // A negative timer hides a group that still stays in field.groups, so its two triangles drop
    // out of the result.
    field.groups.front().timer = -1;
    EXPECT_EQ(shard_polygons(field).size(), shown.size() - 2);

    field.command(3);
    for (const Polygon& p : shard_polygons(field)) {
        EXPECT_EQ(p.kind_word, p.kind == kQuadHalf ? 0x80038300u : 0x80038000u);
        EXPECT_EQ(p.shading, 157);
        EXPECT_EQ(p.clut, 31168);
    }
}

}  // namespace
}  // namespace kq::yova
