// The death countdown's picture: the ring and the glyph drawn from page 30
// of a synthetic VRAM, where every sprite is one solid block of its own
// palette index and every palette entry has its own colour.
#include "formats/battle/countdown_picture.hpp"

#include <gtest/gtest.h>

#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::scene_view {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

constexpr CountdownCluts kCluts = {30000, 30001, 30002, 30003};

// Palette k: index 1 is colour 0x0400 * (k + 1) + 31, index 2 that + 0x20.
std::uint16_t colour(std::size_t k, std::uint16_t index) {
    return static_cast<std::uint16_t>(0x0400 * (k + 1) + 31 + 0x20 * (index - 1));
}

vram::Vram countdown_vram() {
    vram::Vram v;
    for (std::size_t k = 0; k < 4; ++k) test::put_clut(v, kCluts[k], {0, colour(k, 1), colour(k, 2)});
    for (const CountdownSprite& g : kCountdownGlyphs)
        test::fill_texels4(v, kCountdownPage, g.u, g.v, g.width, g.height, 1);
    const CountdownSprite& r = kCountdownRing;
    test::fill_texels4(v, kCountdownPage, r.u, r.v, r.width, r.height, 2);
    return v;
}

const vram::Vram& shared_vram() {
    static const vram::Vram v = countdown_vram();
    return v;
}

const Rgba kRing = opaque15(colour(3, 2));
Rgba glyph(std::size_t frame) { return opaque15(colour(frame, 1)); }

std::vector<std::uint8_t> picture(const Popup& p) {
    auto out = render_countdown(p, shared_vram(), kCluts);
    EXPECT_TRUE(out.has_value());
    return out ? *out : std::vector<std::uint8_t>(320 * 240 * 4, 0);
}

TEST(CountdownPicture, TheGlyphsFrameOverTheRingAtThePoint) {
    // The test's sprites are 32 x 32 glyphs over a 48 x 48 ring.
    ASSERT_EQ(kCountdownGlyphs[0].width, 32);
    ASSERT_EQ(kCountdownRing.width, 48);
    for (std::uint16_t frame = 0; frame < 3; ++frame) {
        Popup p = new_death_countdown(-40, 20);
        p.glyph = static_cast<std::uint16_t>(kPopupGlyph + frame);
        const auto img = picture(p);
        EXPECT_EQ(rgba_at(img, 120, 140), glyph(frame)) << frame;
        EXPECT_EQ(rgba_at(img, 120 + 14, 140 - 14), glyph(frame)) << frame;
        EXPECT_EQ(rgba_at(img, 120 + 20, 140), kRing) << frame;  // the ring around the glyph
        EXPECT_EQ(rgba_at(img, 120 - 22, 140 + 22), kRing) << frame;
        EXPECT_EQ(rgba_at(img, 120 + 26, 140), kClear) << frame;  // past the ring
        EXPECT_EQ(rgba_at(img, 160, 120), kClear) << frame;
    }
    Popup odd = new_death_countdown(0, 0);
    odd.glyph = kPopupGlyph + 3;  // no such frame: the ring alone
    EXPECT_EQ(rgba_at(picture(odd), 160, 120), kRing);
}

TEST(CountdownPicture, ScaledByThePulseLiftedByTheRiseAndTheRingTurnsWithTheFrames) {
    Popup p = new_death_countdown(0, 0);
    p.scale = 8192;  // twice the size: the glyph reaches 32 out, the ring 48
    auto img = picture(p);
    EXPECT_EQ(rgba_at(img, 160 + 28, 120), glyph(0));
    EXPECT_EQ(rgba_at(img, 160 + 40, 120), kRing);
    EXPECT_EQ(rgba_at(img, 160 + 50, 120), kClear);

    p = new_death_countdown(0, 0);
    p.rise = 20 << 16;
    img = picture(p);
    EXPECT_EQ(rgba_at(img, 160, 100 + 14), glyph(0));
    EXPECT_EQ(rgba_at(img, 160, 100 + 20), kRing);
    EXPECT_EQ(rgba_at(img, 160, 120 + 20), kClear);

    p = new_death_countdown(0, 0);
    p.scale = 0;
    img = picture(p);
    EXPECT_EQ(img, std::vector<std::uint8_t>(320 * 240 * 4, 0));

    // Upright the ring's corner holds (22, 22) and not (30, 0); an eighth of
    // a turn on (frame 8 at 64 a frame) it is the other way round.
    ASSERT_EQ(kCountdownRingTurn, 64);
    p = new_death_countdown(0, 0);
    img = picture(p);
    EXPECT_EQ(rgba_at(img, 160 + 22, 120 + 22), kRing);
    EXPECT_EQ(rgba_at(img, 160 + 30, 120), kClear);
    p.frame = 8;
    img = picture(p);
    EXPECT_EQ(rgba_at(img, 160 + 22, 120 + 22), kClear);
    EXPECT_EQ(rgba_at(img, 160 + 30, 120), kRing);
    EXPECT_EQ(rgba_at(img, 160 + 14, 120 + 14), glyph(0));  // the glyph does not turn
}

TEST(CountdownPicture, CutAtTheScreensEdgeWithTexelZeroLeftOut) {
    vram::Vram v = shared_vram();
    // A hole of texel 0 in the glyph shows the ring under it.
    const CountdownSprite& g = kCountdownGlyphs[0];
    test::fill_texels4(v, kCountdownPage, g.u + 14, g.v + 14, 4, 4, 0);
    Popup p = new_death_countdown(0, 0);
    auto out = render_countdown(p, v, kCluts);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rgba_at(*out, 160, 120), kRing);
    // At the far corner, with the pulse at twice the size, the sprites run off
    // the screen's right and bottom edges: the part on it is drawn.
    p = new_death_countdown(500, 500);
    p.scale = 8192;
    ASSERT_EQ(p.x, 140);
    ASSERT_EQ(p.y, 100);
    out = render_countdown(p, v, kCluts);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rgba_at(*out, 319, 239), glyph(0));
    EXPECT_EQ(rgba_at(*out, 300 - 40, 220), kRing);
}

}  // namespace
}  // namespace kq::scene_view
