/*
 * Checks the output side of the effect engine: how records are packed into bytes, when and how
 * sprites are projected, and a set of small arithmetic rules. The record tests fill fields with
 * distinct values, call `bytes()` or a builder, and read single offsets back through the
 * little-endian helpers, so a moved or resized field fails at its own offset. The projection and
 * rule tests call pure functions with values on both sides of each limit. `step_toward` is the
 * exception, since it keeps state in a mover between calls.
 */
#include "formats/effects/efe_output.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "base/bytes.hpp"
#include "support/efe_builder.hpp"

namespace kq::efe_engine {
namespace {

// Reads a signed little-endian value at any offset, aligned or not; the quad test reads one at
// offset 22. There is no bounds check, so `at` must leave four bytes before the end of the record.
template <std::size_t N>
std::int32_t i32_at(const std::array<std::uint8_t, N>& b, std::size_t at) {
    return bytes::le32s(b.data() + at);
}
template <std::size_t N>
std::int32_t i16_at(const std::array<std::uint8_t, N>& b, std::size_t at) {
    return bytes::le16s(b.data() + at);
}
// The unsigned reader is for packed words such as 0xBEEF or 0x8080, which the signed one would
// return as negative numbers.
template <std::size_t N>
std::uint32_t u16_at(const std::array<std::uint8_t, N>& b, std::size_t at) {
    return bytes::le16(b.data() + at);
}
// Covers the half-open range from `from` up to but not including `to`, so passing the record's
// size as `to` checks its tail. An empty range counts as zero.
template <std::size_t N>
bool zero_from(const std::array<std::uint8_t, N>& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

// Each entry names its own place: hundreds give the row and units the column, so 203 is the last
// entry of the last row. A transposed matrix would put 2 where 101 is expected.
std::array<gte::Vec3, 3> numbered_matrix() {
    return {gte::Vec3{1, 2, 3}, gte::Vec3{101, 102, 103}, gte::Vec3{201, 202, 203}};
}

TEST(EfeRecords, ModelRecordLayouts) {
    ScreenModel m;
    m.slot = 5;
    m.object = 7;
    m.matrix = numbered_matrix();
    m.position = {-1, -2, -3};
    m.screen_anchor = 1;
    const auto b = m.bytes();
    EXPECT_EQ(i32_at(b, 0), 5);
    EXPECT_EQ(i32_at(b, 4), 0);
    EXPECT_EQ(i32_at(b, 8), 7);
    // The nine matrix words fill bytes 16 to 51, with the second row at 28 and the last entry at
    // 48. The position follows directly at 52, and the anchor is a single byte at 64 with zeros up
    // to 72.
    EXPECT_EQ(i32_at(b, 16), 1);
    EXPECT_EQ(i32_at(b, 20), 2);
    EXPECT_EQ(i32_at(b, 28), 101);
    EXPECT_EQ(i32_at(b, 48), 203);
    EXPECT_EQ(i32_at(b, 52), -1);
    EXPECT_EQ(i32_at(b, 60), -3);
    EXPECT_EQ(b[64], 1);
    EXPECT_TRUE(zero_from(b, 65, 72));

    ModelItem item;
    item.object = 3;
    item.matrix = numbered_matrix();
    item.position = {10, 20, 30};
    item.model_slot = 4;
    const auto c = item.bytes();
    EXPECT_EQ(i32_at(c, 0), 3);
    EXPECT_EQ(i32_at(c, 4), 0);
    EXPECT_EQ(i32_at(c, 8), 1);
    // The same matrix starts at byte 8 in this record, not 16, so each later field sits 8 bytes
    // earlier than in the model record: second row at 20, position at 44, slot byte at 56.
    EXPECT_EQ(i32_at(c, 20), 101);
    EXPECT_EQ(i32_at(c, 40), 203);
    EXPECT_EQ(i32_at(c, 44), 10);
    EXPECT_EQ(i32_at(c, 52), 30);
    EXPECT_EQ(c[56], 4);
    EXPECT_TRUE(zero_from(c, 57, 64));
}

TEST(EfeRecords, WorldQuadsOfNative24AndTheDrawingPass) {
    // The distinct numbers show which input lands where. The halfwords from 28 to 36 take entries
    // 6, 5, 4, 3 and 0 of `k`, nearly backwards, and 55 sits in entry 4 so that it can't be
    // mistaken for the 5 in entry 1.
    const std::array<std::int32_t, 11> k = {1, 5, 3, 4, 55, 6, 7, 8, 9, 10, 11};
    const WorldQuad q = world_quad(9, k, {0x101, 0x202, 0x303}, {-4, 5, -6});
    EXPECT_EQ(i32_at(q, 0), 9);
    EXPECT_EQ(i32_at(q, 4), 0);
    EXPECT_EQ(i16_at(q, 8), 11);
    EXPECT_EQ(i16_at(q, 10), 10);
    EXPECT_EQ(i32_at(q, 12), 3);
    EXPECT_EQ(static_cast<std::uint32_t>(i32_at(q, 16)), 0x50000000u);
    EXPECT_EQ(i16_at(q, 20), 0);
    EXPECT_EQ(i16_at(q, 22), -4);
    EXPECT_EQ(i16_at(q, 24), 5);
    EXPECT_EQ(i16_at(q, 26), -6);
    EXPECT_EQ((std::array{i16_at(q, 28), i16_at(q, 30), i16_at(q, 32), i16_at(q, 34), i16_at(q, 36)}),
              (std::array{7, 6, 55, 4, 1}));
    EXPECT_EQ(i16_at(q, 38), 0);
    EXPECT_EQ(q[40], 9);
    EXPECT_EQ(q[41], 8);
    // The colour inputs 0x101, 0x202 and 0x303 are wider than a byte, and only their low bytes 1,
    // 2 and 3 are stored.
    EXPECT_EQ((std::array{q[42], q[43], q[44]}), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_TRUE(zero_from(q, 45, 56));

    std::vector<WorldQuad> quads;
    // Each 64-bit argument packs three halfwords, lowest first, and the repeated digits make them
    // easy to trace. From the second one, 0x4444 goes to 28, 0x6666 to 30 and 0x5555 far off to
    // 44; the top halfword, 0x6666, is also the return value.
    const std::uint32_t back =
        push_quad_primitive(quads, 1, 2, 0x0000'3333'2222'1111ull, 0x0000'6666'5555'4444ull, 5, 6, 0x7777, 8);
    EXPECT_EQ(back, 0x6666u);
    ASSERT_EQ(quads.size(), 1u);
    const WorldQuad& p = quads[0];
    EXPECT_TRUE(zero_from(p, 0, 8));
    EXPECT_EQ(u16_at(p, 8), 0x7777u);
    EXPECT_EQ(u16_at(p, 10), 0x7777u);
    EXPECT_TRUE(zero_from(p, 12, 18));
    // Together with the zeros before it, this halfword gives the same four bytes as the 0x50000000
    // read at offset 16 of the other quad.
    EXPECT_EQ(u16_at(p, 18), 0x5000u);
    EXPECT_EQ(i16_at(p, 20), 8);
    EXPECT_EQ(static_cast<std::uint32_t>(i32_at(p, 22)), 0x22221111u);
    EXPECT_EQ(u16_at(p, 26), 0x3333u);
    EXPECT_EQ(u16_at(p, 28), 0x4444u);
    EXPECT_EQ(u16_at(p, 30), 0x6666u);
    EXPECT_EQ(i16_at(p, 32), 5);
    EXPECT_EQ(i16_at(p, 34), 6);
    // Read as one 32-bit word, 0x10000 means a 0 halfword at 36 and a 1 at 38.
    EXPECT_EQ(i32_at(p, 36), 0x10000);
    EXPECT_EQ(i16_at(p, 40), 1);
    EXPECT_EQ(i16_at(p, 42), 2);
    EXPECT_EQ(u16_at(p, 44), 0x5555u);
    EXPECT_EQ(u16_at(p, 46), 0x8080u);
    EXPECT_EQ(p[48], 0x80);
}

TEST(EfeRecords, SpriteAndItemLayouts) {
    EfeSprite s;
    s.x = -5;
    s.y = 6;
    s.width = 7;
    s.height = 8;
    s.depth = 9;
    s.texture = 10;
    s.extra = 0xBEEF;
    s.blend = 64;
    s.colour = {1, 2, 3};
    s.kind = 1;
    const auto b = s.bytes();
    EXPECT_EQ((std::array{i32_at(b, 0), i32_at(b, 4), i32_at(b, 8), i32_at(b, 12), i32_at(b, 16), i32_at(b, 20)}),
              (std::array{-5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(u16_at(b, 24), 0xBEEFu);
    EXPECT_EQ(b[26], 64);
    EXPECT_EQ((std::array{b[27], b[28], b[29], b[30]}), (std::array<std::uint8_t, 4>{1, 2, 3, 1}));
    EXPECT_EQ(b[31], 0);

    EfeItem line;
    line.type = 0;
    line.colour = {7, 8, 9};
    line.first = {10, -20, 30};
    line.second = {40, 50, -60};
    const auto l = line.bytes();
    EXPECT_EQ((std::array{l[0], l[1], l[2], l[3]}), (std::array<std::uint8_t, 4>{0, 7, 8, 9}));
    EXPECT_EQ((std::array{i16_at(l, 4), i16_at(l, 6), i16_at(l, 8)}), (std::array{10, -20, 30}));
    EXPECT_EQ((std::array{i16_at(l, 10), i16_at(l, 12), i16_at(l, 14)}), (std::array{40, 50, -60}));
    EXPECT_TRUE(zero_from(l, 16, 20));

    EfeItem dot;
    dot.type = 1;
    dot.first = {1, 2, 3};
    // Items share one 20-byte record whose later bytes depend on the type. For a dot, the size is
    // a 32-bit value at 12, where a line keeps y and z of its second point.
    dot.size = 25;
    const auto d = dot.bytes();
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(i16_at(d, 8), 3);
    EXPECT_EQ(i32_at(d, 12), 25);

    // Frame 2's row: sizes (200, 80), u 128, v 144, 31 x 7; count 5 moves u by 1 x 32.
    const auto p = particle_item(2, 5, {-3, 4}, 100).bytes();
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 0);
    // A particle has no colour in its record: x and y start at byte 2 as two halfwords, so (-3, 4)
    // reads as 0x0004FFFD, with 0xFFFD for -3 in the low half.
    EXPECT_EQ(static_cast<std::uint32_t>(i32_at(p, 2)), 0x0004FFFDu);
    EXPECT_EQ(i16_at(p, 6), 100);
    EXPECT_EQ((std::array{p[8], p[9], p[10], p[11]}), (std::array<std::uint8_t, 4>{160, 144, 31, 7}));
    EXPECT_EQ(i32_at(p, 12), 200);
    EXPECT_EQ(i32_at(p, 16), 80);
    // The last row, and a count that wraps the band back to the row's u.
    EXPECT_EQ(particle_item(8, 4, {}, 0).cell, (std::array<std::uint8_t, 4>{128, 144, 31, 7}));
    EXPECT_EQ(particle_item(1, 3, {}, 0).cell, (std::array<std::uint8_t, 4>{192 + 48, 128, 15, 15}));
}

TEST(EfeRecords, PrimitiveAndPolygonLayouts) {
    DrawPrimitive line;
    line.kind = 4;
    line.colour = {10, 20, 30};
    line.points[0] = {-7, 8};
    line.points[1] = {9, -10};
    line.depth = 34;
    const auto b = line.bytes();
    EXPECT_EQ((std::array{b[0], b[1], b[2], b[3], b[4]}), (std::array<std::uint8_t, 5>{4, 10, 20, 30, 0}));
    // Points are pairs of 32-bit values from byte 8. There is room for four of them before the
    // depth at 40, and a line fills the first two.
    EXPECT_EQ((std::array{i32_at(b, 8), i32_at(b, 12), i32_at(b, 16), i32_at(b, 20)}), (std::array{-7, 8, 9, -10}));
    EXPECT_EQ(i32_at(b, 40), 34);

    PolygonItem poly;
    poly.points = {gte::Vec3{1, 2, 3}, gte::Vec3{4, 5, 6}, gte::Vec3{7, 8, 9}, gte::Vec3{10, 11, 12}};
    poly.uv = {{{0x5F, 0xA0}, {0x5F, 0xA7}, {0x30, 0xA0}, {0x30, 0xA7}}};
    poly.flags = {0, 0, 1, 1, 1, 0, 0x3C, 0};
    poly.texture = 0x7A4C;
    poly.colour = {200, 255, 180};
    const auto q = poly.bytes();
    EXPECT_EQ(i32_at(q, 0), 1);
    EXPECT_EQ(i32_at(q, 44), 12);
    // The four points take 48 bytes, followed by eight zero bytes, so the texture coordinates
    // start at 56, the flags at 64 and the texture word at 72.
    EXPECT_TRUE(zero_from(q, 48, 56));
    EXPECT_EQ((std::array{q[56], q[57], q[62], q[63]}), (std::array<std::uint8_t, 4>{0x5F, 0xA0, 0x30, 0xA7}));
    EXPECT_EQ((std::array{q[64], q[66], q[70]}), (std::array<std::uint8_t, 3>{0, 1, 0x3C}));
    EXPECT_EQ(u16_at(q, 72), 0x7A4Cu);
    EXPECT_EQ((std::array{q[74], q[75], q[76], q[77]}), (std::array<std::uint8_t, 4>{200, 255, 180, 0}));
}

// A sprite whose projected size is 63 at depth 1600 with scale 1600.
SpriteSource plain_sprite() {
    SpriteSource s;
    s.size = {1024, 1024};
    s.mode = 1;
    return s;
}

TEST(EfeSpriteProjection, CullingLimits) {
    const auto sine = test::synthetic_sine_table();
    struct Case {
        const char* name;
        SpriteSource sprite;
        CameraPoint point;
        bool drawn;
    };
    SpriteSource big = plain_sprite();
    big.size = {32768, 32768};
    SpriteSource near_limit = plain_sprite();
    near_limit.depth_limit = 32;
    SpriteSource at_limit = plain_sprite();
    at_limit.depth_limit = 33;
    // The rows sit on both sides of each limit. x is drawn at 1023 but not at 1024 or -1024, and y
    // behaves the same way around 512. Depth must be above 0, and depth / 16 must stay below 4096:
    // 65535 / 16 is 4095 in whole numbers, 65536 / 16 is 4096.
    const Case cases[] = {
        {"x 1023", plain_sprite(), {1023, 0, 1600}, true},
        {"x 1024", plain_sprite(), {1024, 0, 1600}, false},
        {"x -1024", plain_sprite(), {-1024, 0, 1600}, false},
        {"y 511", plain_sprite(), {0, 511, 1600}, true},
        {"y -512", plain_sprite(), {0, -512, 1600}, false},
        {"depth 0", plain_sprite(), {0, 0, 0}, false},
        {"depth -16", plain_sprite(), {0, 0, -16}, false},
        {"size 32768", big, {0, 0, 1600}, false},
        {"depth limit 32", near_limit, {0, 0, 1600}, false},
        {"depth limit 33", at_limit, {0, 0, 1600}, true},
        {"depth / 16 of 4096", plain_sprite(), {0, 0, 65536}, false},
        {"depth / 16 of 4095", plain_sprite(), {0, 0, 65535}, true},
    };
    for (const Case& c : cases) {
        // A culled sprite still comes back as a record, marked by its kind, so code that uses the
        // result has to test the kind before drawing.
        const EfeSprite s = project_sprite(c.sprite, c.point, 1600, sine);
        EXPECT_EQ(s.kind != kSpriteCulled, c.drawn) << c.name;
    }
    const EfeSprite s = project_sprite(plain_sprite(), {1023, -7, 1600}, 1600, sine);
    // With scale equal to depth, a size of 1024 comes out as 1024 / 16 = 64, while the camera
    // point's x and y pass through unchanged.
    EXPECT_EQ((std::array{s.x, s.y, s.width, s.height, s.depth}), (std::array{1023, -7, 64, 64, 1600}));
}

TEST(EfeSpriteProjection, ModeScaleAndColour) {
    const auto sine = test::synthetic_sine_table();
    struct Mode {
        std::int32_t mode;
        std::uint8_t blend;
        std::uint8_t kind;
    };
    // The sign of the mode has no say in blend or kind: -32 behaves as 32. The row for -8 guards
    // against testing raw bits, because -8 in two's complement has the bit for 32 set and yet must
    // give kind 1. The odd modes 1 and 3 get blend 0.
    for (const Mode& m : {Mode{1, 0, 1}, Mode{4, 64, 1}, Mode{-8, 64, 1}, Mode{32, 64, 0}, Mode{-32, 64, 0},
                          Mode{3, 0, 1}, Mode{0, 64, 1}}) {
        SpriteSource src = plain_sprite();
        src.mode = m.mode;
        const EfeSprite s = project_sprite(src, {0, 0, 1600}, 1600, sine);
        EXPECT_EQ(s.blend, m.blend) << m.mode;
        EXPECT_EQ(s.kind, m.kind) << m.mode;
    }
    // A negative mode keeps the size as it is: half the scale gives the same size.
    SpriteSource fixed = plain_sprite();
    fixed.mode = -1;
    EXPECT_EQ(project_sprite(fixed, {0, 0, 1600}, 800, sine).width, 64);
    // The same call with mode 1 follows the scale, so halving 1600 to 800 halves the width from 64
    // to 32.
    EXPECT_EQ(project_sprite(plain_sprite(), {0, 0, 1600}, 800, sine).width, 32);

    // Full brightness at age 0; at the end of life the end colour under the
    // brightness of entry 20 of the sine table; no life gives black.
    SpriteSource lit = plain_sprite();
    lit.colour_start = {200, 100, 0};
    lit.colour_end = {0, 100, 200};
    lit.life = 10;
    EXPECT_EQ(project_sprite(lit, {0, 0, 1600}, 1600, sine).colour, (std::array<std::uint8_t, 3>{200, 100, 0}));
    lit.age = 10;
    // The sine table holds 4096 for 1.0. Entry 20 rounds to 995, a brightness of about 0.243, so
    // green ends near 24 and blue near 49; the tolerance of 1 allows for integer rounding.
    const double b = std::lround(4096.0 * std::sin(20.0 * std::numbers::pi / 256.0)) / 4096.0;
    const auto end = project_sprite(lit, {0, 0, 1600}, 1600, sine).colour;
    EXPECT_EQ(end[0], 0);
    EXPECT_NEAR(end[1], 100 * b, 1.0);
    EXPECT_NEAR(end[2], 200 * b, 1.0);
    // A life of 0 would make age / life undefined, so it needs an answer of its own. Age is still
    // 10 at this point.
    lit.life = 0;
    EXPECT_EQ(project_sprite(lit, {0, 0, 1600}, 1600, sine).colour, (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(EfeRules, ColourFade) {
    const std::uint32_t c = 0x00C86432;  // R 0x32, G 0x64, B 0xC8
    EXPECT_EQ(colour_fade(c, 0, 40), c);
    EXPECT_EQ(colour_fade(c, 40, 40), 0u);
    // Each channel fades separately. Halfway through, 0x32, 0x64 and 0xC8 become 0x19, 0x32 and
    // 0x64, with nothing borrowed between neighbouring bytes.
    EXPECT_EQ(colour_fade(c, 20, 40), 0x00643219u);
    EXPECT_EQ(colour_fade(c, 5, 0), 0u);
    // Past the lifetime the fade wraps around instead of running below black.
    EXPECT_EQ(colour_fade(0x000000FF, 80, 40), 0x000000FFu - (510 % 256));
}

TEST(EfeRules, ActorIndexClamp) {
    // Indices 1 to 9 pass through. Anything else becomes 10, whether the index is out of range or
    // the actor is absent, so 10 serves as the one value for no actor.
    EXPECT_EQ(clamp_actor(true, 1), 1u);
    EXPECT_EQ(clamp_actor(true, 9), 9u);
    EXPECT_EQ(clamp_actor(true, 0), 10u);
    EXPECT_EQ(clamp_actor(true, 10), 10u);
    EXPECT_EQ(clamp_actor(false, 3), 10u);
}

TEST(EfeRules, SegmentAndRectangle) {
    struct Case {
        const char* name;
        std::array<std::int16_t, 4> segment;
        bool hits;
    };
    // The border belongs to the rectangle: the segment along x + y = 0 meets it only in the corner
    // (0, 0) and still hits, while x + y = -5 passes by. The diagonal row has both ends outside,
    // so testing the end points alone would miss it.
    const Case cases[] = {
        {"one end inside", {5, 5, 100, 100}, true},      {"both left", {-5, -5, -5, 20}, false},
        {"both below", {-5, 20, 30, 25}, false},         {"straight through", {-5, 5, 15, 5}, true},
        {"past the corner", {-10, 5, 5, -10}, false},    {"through the corner", {-5, 5, 5, -5}, true},
        {"across the diagonal", {-5, 12, 12, -5}, true},
    };
    for (const Case& c : cases) {
        const auto [ax, ay, bx, by] = c.segment;
        EXPECT_EQ(segment_hits_rect(0, 0, 10, 10, ax, ay, bx, by), c.hits) << c.name;
        // Swapping the rectangle's corners and the segment's ends must not change the answer, so
        // callers need not sort either pair.
        EXPECT_EQ(segment_hits_rect(10, 10, 0, 0, bx, by, ax, ay), c.hits) << c.name << " reversed";
    }
}

TEST(EfeRules, StepToward) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 2> from;
        std::array<std::int32_t, 2> to;
        std::int32_t n;
        int calls;  // the call that arrives
    };
    // The step is fixed by the whole distance when the mover is armed. For 100 in 4 it is 25, so
    // the arming call and four steps make 5. For 10 in 3 it is 3: 3, 6, 9, then 12 would pass the
    // end and snaps to 10. For 3 in 10 it rounds to 0, and the second call goes straight to the
    // end.
    const Case cases[] = {
        {"n 0", {0, 0}, {100, -40}, 0, 2},        {"n 1", {0, 0}, {100, -40}, 1, 2},
        {"four steps", {0, 0}, {100, -40}, 4, 5}, {"passes and snaps", {0, 0}, {10, 0}, 3, 5},
        {"backwards", {50, 50}, {-50, 50}, 2, 3}, {"steps round to 0", {0, 0}, {3, -3}, 10, 2},
    };
    for (const Case& c : cases) {
        StepMover mover;
        auto p = c.from;
        EXPECT_FALSE(step_toward(mover, p, c.to, c.n)) << c.name;
        EXPECT_EQ(p, c.from) << c.name << ": the first call only arms";
        EXPECT_TRUE(mover.armed);
        int call = 1;
        while (!step_toward(mover, p, c.to, c.n) && call < 100) ++call;
        // The arming call isn't in `call`, hence the added 1. The limit of 100 keeps a mover that
        // never arrives from hanging the test.
        EXPECT_EQ(call + 1, c.calls) << c.name;
        EXPECT_EQ(p, c.to) << c.name;
        EXPECT_TRUE(mover.armed) << c.name;
    }
    StepMover mover;
    std::array<std::int32_t, 2> p = {0, 0};
    (void)step_toward(mover, p, {100, 0}, 4);
    (void)step_toward(mover, p, {100, 0}, 4);
    EXPECT_EQ(p, (std::array<std::int32_t, 2>{25, 0})) << "one axis there, the other on its way";
}

TEST(EfeRules, FadeParams) {
    // The arguments are age, lifetime, size, scale and depth. The width falls evenly from 400 at
    // age 0 through 200 at age 25 to 0 at the end of life, while height and brightness end at 1.
    const FadeParams start = fade_params(0, 50, 100, 64, 100);
    EXPECT_EQ(start.width, 400);
    EXPECT_EQ(start.height, 394);
    EXPECT_EQ(start.brightness, 4);
    const FadeParams end = fade_params(50, 50, 100, 64, 100);
    EXPECT_EQ((std::array{end.width, end.height, end.brightness, end.visibility}), (std::array{0, 1, 1, 1}));
    // An age beyond the lifetime holds the width at 0 and never lets it go negative, and a
    // lifetime of 0 gives the same width.
    EXPECT_EQ(fade_params(70, 50, 100, 64, 100).width, 0) << "past the lifetime";
    EXPECT_EQ(fade_params(25, 50, 100, 64, 100).width, 200);
    EXPECT_EQ(fade_params(7, 0, 100, 64, 100).width, 0) << "no lifetime";

    // Shown while (size x scale / depth) x 16 reaches 32 f: 100 x 64 / 100 x 16 = 1024 = 32 x 32.
    EXPECT_EQ(fade_params(42, 50, 100, 64, 100).visibility, 1);  // f 32
    EXPECT_EQ(fade_params(41, 50, 100, 64, 100).visibility, 0);  // f 36

    // Depth 0 can't be divided by, so the sizes stay 0 and visibility takes a third value, 2,
    // distinct from both shown (1) and not shown (0).
    const FadeParams behind = fade_params(0, 50, 100, 64, 0);
    EXPECT_EQ((std::array{behind.width, behind.height, behind.brightness, behind.visibility}),
              (std::array{0, 0, 0, 2}));
}

}  // namespace
}  // namespace kq::efe_engine
