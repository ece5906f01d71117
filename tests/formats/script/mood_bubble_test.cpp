#include "formats/script/mood_bubble.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kq::bubble {
namespace {

constexpr std::uint16_t kDirectPage = 0x100;    // 15-bit texels at VRAM (0, 0)
constexpr std::uint16_t kReservedPage = 0x180;  // the depth no texel can be read from

// Sprite i is a 4 x 4 square at (16 i, 0) of a 15-bit page, anchored at
// its centre; its texels are colour i + 1 (red channel), so a pixel tells
// which sprite was drawn there last.
BubbleAssets test_assets() {
    BubbleAssets a;
    for (std::size_t i = 0; i < kSpriteCount; ++i) {
        a.sprites[i] = SpriteRecord{.texture_page = static_cast<std::int16_t>(kDirectPage),
                                    .anchor_x = 2,
                                    .anchor_y = 2,
                                    .width = 4,
                                    .height = 4,
                                    .u = static_cast<std::uint8_t>(16 * i),
                                    .v = 0};
    }
    for (auto& list : a.frame_lists) list = {{0, 0, 4}};  // symbol 4: sprite 3
    for (std::size_t i = 0; i < a.sine.size(); ++i) a.sine[i] = static_cast<std::int16_t>(32 * i);
    return a;
}

vram::Vram test_vram() {
    vram::Vram v;
    for (std::uint32_t i = 0; i < kSpriteCount; ++i) {
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) v.pixels()[y * vram::kWidth + 16 * i + x] = std::uint16_t(i + 1);
        }
    }
    return v;
}

std::uint8_t red(const Picture& p, int x, int y) { return p[4 * (std::size_t(y) * kImageWidth + x)]; }
std::uint8_t alpha(const Picture& p, int x, int y) { return p[4 * (std::size_t(y) * kImageWidth + x) + 3]; }
bool empty(const Picture& p) {
    for (std::size_t i = 3; i < p.size(); i += 4) {
        if (p[i] != 0) return false;
    }
    return true;
}
// The 5-bit channel value c as the picture holds it.
std::uint8_t widened(int c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); }

MoodBubble ready_bubble() {
    MoodBubble b;
    b.hold = kHoldFrames;
    return b;
}

TEST(MoodBubbleRequest, PicksTheFirstKindOfTheBitsWithTheKindsHeight) {
    struct Case {
        std::uint32_t bits;
        std::uint8_t kind;
    };
    for (const Case c : {Case{0x01, 3}, Case{0x02, 4}, Case{0x04, 0}, Case{0x08, 1}, Case{0x20, 6}, Case{0x40, 2},
                         Case{0x41, 3}, Case{0x0C, 0}, Case{0x30, 6}}) {
        MoodBubble b = ready_bubble();
        b.request(c.bits, 12);
        EXPECT_TRUE(b.shown) << c.bits;
        EXPECT_EQ(b.kind, c.kind) << c.bits;
        EXPECT_EQ(b.last_kind, c.kind) << c.bits;
        EXPECT_EQ(b.base_y, 8) << c.bits;
        EXPECT_EQ(b.y, 8) << c.bits;
        EXPECT_EQ(b.hold, 1) << c.bits;
    }
    MoodBubble none = ready_bubble();
    none.request(0x80, 12);
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(none.hold, kHoldFrames + 1);
}

TEST(MoodBubbleRequest, HoldsAKindFiftyFramesAndForgetsItAfterSixty) {
    const BubbleAssets assets = test_assets();
    // The same bit again does not restart the bubble.
    MoodBubble b = ready_bubble();
    b.request(0x01, 0);
    b.tick(assets);
    b.tick(assets);
    b.request(0x01, 0);
    EXPECT_TRUE(b.shown);
    EXPECT_EQ(b.timer, 2);

    // Another kind waits until 50 frames have passed since the start.
    MoodBubble other = ready_bubble();
    other.request(0x01, 0);
    for (int frame = 1; frame < 49; ++frame) {
        other.request(0x02, 0);
        ASSERT_EQ(other.kind, 3) << frame;
    }
    other.request(0x02, 0);  // the hold reaches 50
    EXPECT_EQ(other.kind, 3);
    other.request(0x02, 0);
    EXPECT_EQ(other.kind, 4);
    EXPECT_EQ(other.timer, 0);

    // The same kind starts again on the 60th request after its start.
    MoodBubble same = ready_bubble();
    same.request(0x01, 0);
    for (int frame = 1; frame < 60; ++frame) {
        same.tick(assets);
        same.request(0x01, 0);
        ASSERT_NE(same.hold, 1) << frame;
    }
    EXPECT_EQ(same.last_kind, kNoKind);
    EXPECT_FALSE(same.shown);  // its 51 frames ran out on the way
    same.request(0x01, 0);
    EXPECT_TRUE(same.shown);
    EXPECT_EQ(same.kind, 3);
    EXPECT_EQ(same.timer, 0);
}

TEST(MoodBubbleRequest, ExactlyBitFourHidesAtOnce) {
    MoodBubble b = ready_bubble();
    b.request(0x20, 0);
    ASSERT_TRUE(b.shown);
    b.request(0x10, 0);
    EXPECT_FALSE(b.shown);
    // With another bit beside it that can start a kind, it does not hide.
    MoodBubble c = ready_bubble();
    c.request(0x20, 0);
    c.hold = kHoldFrames;
    c.request(0x11, 0);
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.kind, 3);
}

TEST(MoodBubbleRequest, TheHoldCounterStopsAtItsTop) {
    MoodBubble b;
    b.hold = 32767;
    b.request(0x80, 0);
    EXPECT_EQ(b.hold, 32767);
    b.request(0x01, 0);
    EXPECT_TRUE(b.shown);
}

TEST(MoodBubbleAnimate, ScaleAndHeightByTimer) {
    const BubbleAssets assets = test_assets();
    struct Case {
        std::int16_t timer;
        std::uint16_t scale;
        std::int16_t y;  // from base y 10
    };
    // Sine T[i] = 32 i: timer 11 reads phase 281, -T[25] = -800, and
    // (3 * -800) >> 10 = -3; timer 15 reads phase 384, -T[128].
    for (const Case c : {Case{0, 0, 10}, Case{9, 22118, 10 - 59}, Case{10, 0x6000, 10 - 65},
                         Case{11, 0x6000, 10 - 3 - 65}, Case{15, 0x6000, 10 - 12 - 65}, Case{50, 0xF000, 10 - 230}}) {
        MoodBubble b;
        b.shown = true;
        b.base_y = 10;
        b.timer = c.timer;
        EXPECT_TRUE(animate(b, assets)) << c.timer;
        EXPECT_EQ(b.scale, c.scale) << c.timer;
        EXPECT_EQ(b.y, c.y) << c.timer;
        EXPECT_EQ(b.timer, c.timer + 1) << c.timer;
    }
    MoodBubble over;
    over.timer = 51;
    over.y = 7;
    EXPECT_FALSE(animate(over, assets));
    EXPECT_EQ(over.y, 7);
    EXPECT_EQ(over.timer, 51);

    // Ticked from its start, the bubble lasts 52 frames (timers 0..51).
    MoodBubble life = ready_bubble();
    life.request(0x01, 0);
    int frames = 0;
    while (life.shown && frames < 100) {
        life.tick(assets);
        ++frames;
    }
    EXPECT_EQ(frames, 52);
}

TEST(MoodBubbleAnimate, FramesStepWhenTheirDurationIsReachedAndClampToTheList) {
    BubbleAssets assets = test_assets();
    assets.frame_lists[2] = {{2, 1, 1}, {1, 5, 2}, {1, 0, 3}};
    assets.frame_lists[5] = {{0, 0, 7}};  // one entry, step 0
    MoodBubble b;
    b.kind = 2;
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        animate(b, assets);
        frames.push_back(b.frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2, 2, 2}));

    MoodBubble single;
    single.kind = 5;
    for (int i = 0; i < 5; ++i) animate(single, assets);
    EXPECT_EQ(single.frame, 0);
    EXPECT_EQ(single.frame_timer, 1);
}

TEST(BubbleDrawSprite, ScalesClipsAndKeepsTexelZeroOut) {
    vram::Vram v;
    // A 4 x 2 sprite at (100, 0): a red texel, a transparent 0, white, and a
    // semi-transparent blue; row 1 all green.
    const std::vector<std::uint16_t> row0{31, 0, 0x7FFF, 0x8000 | (31 << 10)};
    for (std::uint32_t x = 0; x < 4; ++x) {
        v.pixels()[100 + x] = row0[x];
        v.pixels()[vram::kWidth + 100 + x] = 31 << 5;
    }
    SpriteRecord s{.semi_transparent = 1,
                   .texture_page = static_cast<std::int16_t>(kDirectPage),
                   .width = 4,
                   .height = 2,
                   .u = 100,
                   .v = 0};
    Picture p(std::size_t{4} * kImageWidth * kImageHeight, 0);
    ASSERT_TRUE(draw_sprite(p, s, 10, 20, 1.0, v));
    EXPECT_EQ(red(p, 10, 20), 255);
    EXPECT_EQ(alpha(p, 10, 20), 255);
    EXPECT_EQ(alpha(p, 11, 20), 0);  // texel 0
    EXPECT_EQ(red(p, 12, 20), 255);
    EXPECT_EQ(p[4 * (20 * kImageWidth + 13) + 2], 255);
    EXPECT_EQ(alpha(p, 13, 20), 128);  // bit 15 on a semi-transparent sprite
    EXPECT_EQ(p[4 * (21 * kImageWidth + 10) + 1], 255);
    EXPECT_EQ(alpha(p, 14, 20), 0);
    EXPECT_EQ(alpha(p, 10, 22), 0);

    // Factor 2 with the anchor at (2, 1): pixel (x - 4 + 2 du, y - 2 + 2 dv)
    // shows texel (du, dv).
    Picture big(std::size_t{4} * kImageWidth * kImageHeight, 0);
    s.anchor_x = 2;
    s.anchor_y = 1;
    s.semi_transparent = 0;
    ASSERT_TRUE(draw_sprite(big, s, 50, 50, 2.0, v));
    EXPECT_EQ(alpha(big, 46, 48), 255);
    EXPECT_EQ(alpha(big, 47, 49), 255);
    EXPECT_EQ(alpha(big, 48, 48), 0);
    EXPECT_EQ(alpha(big, 52, 49), 255);  // texel (3, 0), bit 15 but the sprite is opaque
    EXPECT_EQ(alpha(big, 45, 48), 0);
    EXPECT_EQ(alpha(big, 54, 48), 0);
    EXPECT_EQ(big[4 * (50 * kImageWidth + 46) + 1], 255);
    EXPECT_EQ(alpha(big, 46, 52), 0);

    // Across the left and top edges only the part inside is drawn.
    Picture edge(std::size_t{4} * kImageWidth * kImageHeight, 0);
    s.anchor_x = 0;
    s.anchor_y = 0;
    ASSERT_TRUE(draw_sprite(edge, s, -2, -1, 1.0, v));
    EXPECT_EQ(red(edge, 0, 0), 0);  // texel (2, 1): row 1 is green
    EXPECT_EQ(edge[1], 255);
    EXPECT_EQ(alpha(edge, 2, 0), 0);

    Picture none(std::size_t{4} * kImageWidth * kImageHeight, 0);
    ASSERT_TRUE(draw_sprite(none, s, 10, 10, 0.0, v));
    EXPECT_TRUE(empty(none));

    s.texture_page = static_cast<std::int16_t>(kReservedPage);
    EXPECT_FALSE(draw_sprite(none, s, 10, 10, 1.0, v));
    Picture small(16, 0);
    EXPECT_FALSE(draw_sprite(small, s, 0, 0, 1.0, v));
}

TEST(BubbleRender, EmptyForTheNearAndFarDepthsAndAtScaleZero) {
    const BubbleAssets assets = test_assets();
    const vram::Vram v = test_vram();
    MoodBubble b;
    b.shown = true;
    b.timer = 20;
    b.scale = 0x6000;
    struct Case {
        double depth;
        bool drawn;
    };
    for (const Case c : {Case{512, false}, Case{513, true}, Case{65535, true}, Case{65536, false}}) {
        // The focal length makes the factor about 1 at the far end.
        const auto p = render(assets, b, {160, 120, c.depth, 10923, false}, v);
        ASSERT_TRUE(p) << c.depth;
        EXPECT_EQ(!empty(*p), c.drawn) << c.depth;
    }
    MoodBubble start = b;
    start.timer = 0;
    start.scale = 0;
    const auto p = render(assets, start, {160, 120, 1536, 256, true}, v);
    ASSERT_TRUE(p);
    EXPECT_TRUE(empty(*p));
}

TEST(BubbleRender, DrawsTheSymbolOverTheBalloonAtTheAnchor) {
    BubbleAssets assets = test_assets();
    assets.sprites[11].width = 8;  // the balloon reaches out beside the symbol
    assets.sprites[11].anchor_x = 4;
    const vram::Vram v = test_vram();
    MoodBubble b;
    b.shown = true;
    b.timer = 20;
    b.scale = 0x6000;
    // Off screen no correction: factor 24576 * 256 / 1536 / 4096 = 1.
    const auto p = render(assets, b, {100.4, 60.6, 1536, 256, false}, v);
    ASSERT_TRUE(p);
    EXPECT_EQ(red(*p, 100, 61), widened(4));  // sprite 3, the symbol of kind 0's frame
    EXPECT_EQ(red(*p, 98, 61), widened(4));   // over the balloon's texel there
    EXPECT_EQ(red(*p, 96, 61), widened(12));  // the balloon beside it
    EXPECT_EQ(alpha(*p, 95, 61), 0);
    EXPECT_EQ(alpha(*p, 100, 63), 0);
    EXPECT_EQ(alpha(*p, 100, 58), 0);

    // From timer 51 only sprite 10 shows.
    b.timer = 51;
    const auto last = render(assets, b, {100, 60, 1536, 256, false}, v);
    ASSERT_TRUE(last);
    EXPECT_EQ(red(*last, 100, 60), widened(11));
    EXPECT_EQ(alpha(*last, 96, 60), 0);

    // A VRAM error ends the picture with it.
    assets.sprites[11].texture_page = static_cast<std::int16_t>(kReservedPage);
    b.timer = 20;
    EXPECT_FALSE(render(assets, b, {100, 60, 1536, 256, false}, v));
}

TEST(BubbleRender, OnScreenTheBubbleIsPushedBackAndKeptBelowTheTop) {
    const BubbleAssets assets = test_assets();
    const vram::Vram v = test_vram();
    MoodBubble b;
    b.shown = true;
    b.timer = 20;
    b.scale = 0x6000;
    // Depth 320: f 20, g 36, the scale 6 x 36 / 20 = 10.8 at depth 576, so
    // a factor of 10.8 x 256 / 576 = 4.8; h = 32 x (6 x 256 / 320) = 153.6
    // lifts the point from y 10 to 153.6 (drawn at 154).
    const auto p = render(assets, b, {160, 10, 320, 256, true}, v);
    ASSERT_TRUE(p);
    EXPECT_EQ(red(*p, 160, 154), widened(4));
    EXPECT_EQ(red(*p, 160 - 9, 154 - 9), widened(4));  // 2 texels x 4.8 = 9.6 from the anchor
    EXPECT_EQ(alpha(*p, 160 - 11, 154), 0);
    EXPECT_EQ(alpha(*p, 160, 10), 0);
}

TEST(BubbleFrameRise, MovesInTwoHalvesOverItsWindow) {
    const RiseGoal goal{{1000, 500, 2000}, -1592};  // the turn is then 0: column 2 is +z
    RiseRecord start{.height = 100, .x0 = 40, .y0 = 200, .point = {10, 20, 30}, .start = {0, 0, 0}, .r = 0};

    RiseRecord r = start;
    frame_rise(r, goal, 10, 20, 10);
    EXPECT_EQ(r.position, (gte::Vec3{0, 0, 0}));
    EXPECT_EQ(r.u, 40);
    EXPECT_EQ(r.w, 200);
    frame_rise(r, goal, 10, 20, 13);  // 3 / 5 of the first half
    EXPECT_EQ(r.position, (gte::Vec3{600, 270, 1200}));
    EXPECT_EQ(r.u, 40 + 120 * 3 / 5);
    EXPECT_EQ(r.w, 200 - 80 * 3 / 5);
    EXPECT_EQ(r.point, start.point);
    frame_rise(r, goal, 10, 20, 15);
    EXPECT_EQ(r.position, (gte::Vec3{1000, 450, 2000}));
    EXPECT_EQ(r.u, 160);
    EXPECT_EQ(r.w, 120);

    // The second half ends at the goal less the height, 1700 behind it.
    frame_rise(r, goal, 10, 20, 20);
    EXPECT_EQ(r.position, (gte::Vec3{1000, 450, 2000}));
    EXPECT_EQ(r.point, (gte::Vec3{1000, 450 - 600, 2000 + 1700}));
    EXPECT_EQ(r.r, 1000);
    EXPECT_EQ(r.w, 130);

    RiseRecord outside = start;
    frame_rise(outside, goal, 10, 20, 21);
    frame_rise(outside, goal, 10, 20, 9);
    EXPECT_EQ(outside, start);

    RiseRecord point_window = start;
    frame_rise(point_window, goal, 5, 5, 5);
    EXPECT_EQ(point_window.u, 0);
    EXPECT_EQ(point_window.w, 0);
    EXPECT_EQ(point_window.position, (gte::Vec3{0, 0, 0}));
    EXPECT_EQ(point_window.point, start.point);
}

}  // namespace
}  // namespace kq::bubble
