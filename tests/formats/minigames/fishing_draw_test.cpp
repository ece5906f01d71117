// The fishing pictures on a synthetic VRAM: the quad rasteriser and its
// blend modes, sprites standing in the world, the scaled icon, the fishing
// layer (fish, rings, marks, lure, line, bait icon, gauge, panel) and the
// bait menu.

#include "formats/minigames/fishing_draw.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/fishing_builder.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/recording_fishing_host.hpp"
#include "support/vram_builder.hpp"

namespace kq::fishing {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr std::int16_t kSpot = 8;

Rgba at(const Bytes& rgba, std::int32_t x, std::int32_t y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x));
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
Rgba at(const dialogue::Canvas& canvas, std::int32_t x, std::int32_t y) {
    return at(dialogue::canvas_to_rgba8(canvas), x, y);
}

// The opaque pixel of a 15-bit colour, widened by bit replication.
Rgba opaque(std::uint16_t c) {
    return {dialogue::expand5_replicate(c), dialogue::expand5_replicate(c >> 5), dialogue::expand5_replicate(c >> 10),
            255};
}

bool clear(const Bytes& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 0) return false;
    }
    return true;
}

// Every pixel whose colour is `colour`'s, as (x, y).
std::vector<Point2> pixels_of(const Bytes& rgba, const Rgba& colour) {
    std::vector<Point2> out;
    for (std::int32_t y = 0; y < 240; ++y) {
        for (std::int32_t x = 0; x < 320; ++x) {
            if (at(rgba, x, y) == colour) out.push_back({x, y});
        }
    }
    return out;
}

// A 4 x 4 sprite on page 8 at (0, 200) with index 2 everywhere but texel
// (0, 0), palette 0x7d40 colour 2 = 0x001f (red).
struct Quad {
    vram::Vram vram;
    FishingSprite sprite{8, 0x7d40, 0, 200, 4, 204, 0, 0};
    Quad() {
        for (std::uint32_t v = 200; v < 205; ++v) test::put_texels4(vram, 8, 0, v, {2, 2, 2, 2, 2});
        test::put_texels4(vram, 8, 0, 200, {0});
        test::put_clut(vram, 0x7d40, {0, 0, 0x001f});
    }
};

TEST(FishingDraw, SpriteCornersAroundTheAnchor) {
    const FishingSprite s{0, 0, 10, 20, 22, 28, 6, 2};  // 12 x 8
    EXPECT_EQ(sprite_corners(s, 4096, 4096), (Corners{Point2{-6, -2}, {6, -2}, {-6, 6}, {6, 6}}));
    EXPECT_EQ(sprite_corners(s, 8192, 2048), (Corners{Point2{-12, -1}, {12, -1}, {-12, 3}, {12, 3}}));
    // -(3000 * 6) >> 12 is -5 (an arithmetic shift), 3000 * 6 >> 12 is 4.
    EXPECT_EQ(sprite_corners(s, 3000, 4096)[0][0], -5);
    EXPECT_EQ(sprite_corners(s, 3000, 4096)[1][0], 4);
    // u1 left of u0 measures the same width.
    const FishingSprite flipped{0, 0, 22, 28, 10, 20, 6, 2};
    EXPECT_EQ(sprite_corners(flipped, 4096, 4096), sprite_corners(s, 4096, 4096));
}

TEST(FishingDraw, QuadsByBlendMode) {
    const Quad q;
    const Corners square{Point2{10, 10}, {18, 10}, {10, 18}, {18, 18}};
    {
        dialogue::Canvas canvas(320, 240);
        ASSERT_TRUE(draw_quad(canvas, q.vram, q.sprite, square, 0x808080, kBlendOpaque));
        EXPECT_EQ(at(canvas, 15, 15), opaque(0x001f));
        EXPECT_EQ(at(canvas, 10, 10)[3], 0) << "texel 0 is clear";
        EXPECT_EQ(at(canvas, 18, 15)[3], 0) << "pixel centres past the edge stay out";
        EXPECT_EQ(at(canvas, 17, 17), opaque(0x001f));
    }
    {
        // Tint 0xff doubles and caps; tint 0x40 halves.
        dialogue::Canvas canvas(320, 240);
        ASSERT_TRUE(draw_quad(canvas, q.vram, q.sprite, square, 0x4000ff, kBlendOpaque));
        EXPECT_EQ(at(canvas, 15, 15), (Rgba{255, 0, 0, 255}));
    }
    // Over an opaque grey: light adds, shadow darkens by twice the brightness.
    for (const std::uint8_t mode : {kBlendLight, kBlendShadow}) {
        dialogue::Canvas canvas(320, 240);
        dialogue::fill_rect(canvas, {0, 0, 320, 240}, 0x404040, false);
        ASSERT_TRUE(draw_quad(canvas, q.vram, q.sprite, square, 0x404040, mode));
        // Texel red 255 at tint 0x40: 127, a = 127 / 255.
        const Rgba p = at(canvas, 15, 15);
        if (mode == kBlendLight) {
            EXPECT_EQ(p, (Rgba{64 * 128 / 255 + 127, 32, 32, 255})) << "64 (1 - a) + 127, 64 (1 - a)";
        } else {
            EXPECT_EQ(p, (Rgba{0, 0, 0, 255})) << "2 a is about 1: black";
            dialogue::Canvas faint(320, 240);
            dialogue::fill_rect(faint, {0, 0, 320, 240}, 0x404040, false);
            ASSERT_TRUE(draw_quad(faint, q.vram, q.sprite, square, 0x101010, mode));
            // 255 * 16 / 128 = 31: a = 62 / 255; transmittance 0 stays 0.
            EXPECT_EQ(at(faint, 15, 15), (Rgba{48, 48, 48, 255}));
        }
    }
    // Triangles of less than half a pixel, or wider than 640, draw nothing.
    dialogue::Canvas canvas(320, 240);
    ASSERT_TRUE(draw_quad(canvas, q.vram, q.sprite, {Point2{10, 10}, {20, 10}, {30, 10}, {40, 10}}, 0x808080, 0));
    ASSERT_TRUE(draw_quad(canvas, q.vram, q.sprite, {Point2{-400, 0}, {300, 0}, {-400, 100}, {300, 100}}, 0x808080, 0));
    EXPECT_TRUE(clear(dialogue::canvas_to_rgba8(canvas)));
    // A quad half off the canvas is clipped.
    ASSERT_TRUE(
        draw_quad(canvas, q.vram, q.sprite, {Point2{310, 230}, {330, 230}, {310, 250}, {330, 250}}, 0x808080, 0));
    EXPECT_EQ(at(canvas, 319, 239), opaque(0x001f));
    // A texel read on the reserved depth is the error.
    FishingSprite reserved = q.sprite;
    reserved.tpage = 3 << 7;
    EXPECT_FALSE(draw_quad(canvas, q.vram, reserved, square, 0x808080, 0));
}

TEST(FishingDraw, SpritesStandInTheWorld) {
    const Quad q;
    const map::MapCamera camera = test::fishing_camera();
    dialogue::Canvas canvas(320, 240);
    // The origin shows at the picture's centre (320, 240), on the screen at
    // (160, 120) with the scroll (160, 120).
    ASSERT_TRUE(
        draw_sprite_3d(canvas, q.vram, q.sprite, {0, 0, 0}, {0, 0, 0}, 4096 * 4, 0x808080, 0, camera, {160, 120}));
    EXPECT_EQ(at(canvas, 161, 121), opaque(0x001f));
    EXPECT_EQ(at(canvas, 158, 121)[3], 0) << "the anchor (0, 0) is the top-left corner";
    // A corner behind the eye: nothing at all.
    dialogue::Canvas behind(320, 240);
    ASSERT_TRUE(draw_sprite_3d(behind, q.vram, q.sprite, {0, -1000, -1000}, {0, 0, 0}, 4096 * 50, 0x808080, 0, camera,
                               {160, 120}));
    EXPECT_TRUE(clear(dialogue::canvas_to_rgba8(behind)));
}

TEST(FishingDraw, ScaledIcons) {
    // A 2 x 2 icon: red, clear, green, blue.
    const item_box::IconImage icon{2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 255}};
    dialogue::Canvas canvas(320, 240);
    draw_scaled_icon(canvas, icon, 10, 20, 14, 24);
    EXPECT_EQ(at(canvas, 11, 21), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(canvas, 12, 21)[3], 0);
    EXPECT_EQ(at(canvas, 10, 23), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(canvas, 13, 23), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(canvas, 14, 23)[3], 0) << "x1 is not drawn";
    // Off the canvas, empty or too large: skipped pixels, no failure.
    dialogue::Canvas edge(320, 240);
    draw_scaled_icon(edge, icon, -2, -2, 2, 2);
    EXPECT_EQ(at(edge, 0, 0), (Rgba{0, 0, 255, 255}));
    draw_scaled_icon(edge, icon, 318, 238, 330, 250);
    EXPECT_EQ(at(edge, 319, 239), (Rgba{255, 0, 0, 255}));
    dialogue::Canvas none(320, 240);
    draw_scaled_icon(none, icon, 10, 10, 10, 20);
    draw_scaled_icon(none, icon, 0, 0, 641, 10);
    draw_scaled_icon(none, icon, 0, 0, 10, 481);
    EXPECT_TRUE(clear(dialogue::canvas_to_rgba8(none)));
}

// The sample data's sprites in a VRAM, an item icon for 0x26 (palette row
// 2, index 3 = 0x03e0 green) and a camera centred on the origin.
struct Picture {
    FishingData data = test::fishing_data();
    vram::Vram vram;
    item_box::ItemBoxTables items = test::fishing_item_tables();
    font::Font font = test::synthetic_font();
    map::MapCamera camera = test::fishing_camera();
    std::array<std::uint32_t, 2> scroll{160, 120};
    FishingState state = build_entry(data, kSpot);

    Picture() {
        test::put_fishing_sprites(vram, data);
        for (std::uint32_t v = 32; v < 48; ++v)
            test::put_texels4(vram, item_box::kIconPage, 96, v, std::vector<std::uint8_t>(16, 3));
        test::put_clut(vram, static_cast<std::uint16_t>(item_box::kIconClut + 64 * 2), {0, 0, 0, 0x03e0});
    }
    Bytes draw() {
        const auto rgba = draw_picture(state, data, kSpot, vram, items, font, std::nullopt,
                                       static_cast<std::int32_t>(camera.focal), camera, scroll);
        EXPECT_TRUE(rgba) << rgba.error().message;
        return rgba ? *rgba : Bytes(320 * 240 * 4, 0);
    }
};

TEST(FishingPicture, TheGaugeByTension) {
    struct Case {
        std::size_t sprites;
        std::int32_t tension;
        std::int32_t limit;
        bool frame;
        std::size_t segments;
    };
    const Case cases[] = {{49, 0, 5000, true, 5},    {49, 5000, 5000, true, 9}, {49, -5000, 5000, true, 0},
                          {49, 9000, 5000, true, 9}, {49, 100, 0, true, 0},     {33, 0, 10000, true, 5},
                          {32, 0, 5000, false, 0}};
    for (const Case& c : cases) {
        Picture p;
        p.data.sprites.resize(c.sprites);
        p.state.gauge_shown = 1;
        p.state.tension = c.tension;
        p.state.tension_limit = c.limit;
        p.state.gauge_colour = {255, 255, 255};
        const Bytes rgba = p.draw();
        // Sprite 31 anchored (6, 6) at the origin: its texels cover (0..5, 0..5).
        EXPECT_EQ(at(rgba, 2, 2) == opaque(test::fishing_sprite_colour(31)), c.frame) << c.sprites;
        // Segment j: sprite 32 around (65 + 3 j, 56), in white (a doubled colour).
        std::size_t segments = 0;
        for (std::int32_t j = 0; j < 12; ++j) {
            if (at(rgba, 65 + 3 * j - 5, 52)[3] != 0 && at(rgba, 65 + 3 * j + 5, 52)[3] != 0) segments = j + 1;
        }
        EXPECT_EQ(segments, c.segments) << c.tension << " / " << c.limit;
    }
}

TEST(FishingPicture, FishRingsAndSpritesBeyondTheTable) {
    // A small fish whose frame picks sprite 35 ((age / 4) % 4 = 3), and one
    // that picks sprite 33.
    for (const auto& [sprites, age, drawn] :
         {std::tuple{49, 12, true}, std::tuple{36, 12, true}, std::tuple{35, 12, false}, std::tuple{35, 0, true}}) {
        Picture p;
        p.data.sprites.resize(static_cast<std::size_t>(sprites));
        p.state.fish[3] = {.size = 50, .alpha = 128, .pos = {0, 0, 0}, .age = age, .kind = 0, .active = 1};
        EXPECT_EQ(!clear(p.draw()), drawn) << sprites << " " << age;
    }
    // A ring at its first frame with a first word of 0 draws sprite 0; with
    // another first word sprite 5. A light over nothing keeps the texel's
    // colour over its brightness as alpha: sprite 0 (8, 0, 132) and sprite 5
    // (49, 0, 132) show alpha 132 and red 8 * 255 / 132 and 49 * 255 / 132.
    for (const auto& [still, red] : {std::pair{0, 15}, std::pair{1, 95}}) {
        Picture p;
        p.state.ripples[2] = {.still = still, .pos = {0, 0, 0}, .frame = 1, .size = 4096 * 3, .active = 1};
        const Rgba centre = at(p.draw(), 160, 120);
        EXPECT_EQ(centre[3], 132) << still;
        EXPECT_EQ(centre[0], red) << still;
    }
    Picture none;
    none.state.ripples[2] = {.pos = {0, 0, 0}, .frame = 0, .size = 4096, .active = 1};
    EXPECT_TRUE(clear(none.draw())) << "a ring before its first step is not drawn";
}

TEST(FishingPicture, TheBaitIconByDepth) {
    // The float 100 above the origin: depth (900 + 1000) / sqrt 2 = 1343;
    // half size 300 * 10 / 1343 = 2 at spot 8.
    Picture p;
    p.state.float_shown = 1;
    p.state.float_item = 0x26;
    p.state.float_pos = {0, -100, 0};
    const Bytes rgba = p.draw();
    const auto green = pixels_of(rgba, opaque(0x03e0));
    EXPECT_EQ(green.size(), 16u) << "4 x 4";
    // In the water (y 0) or under the view's depth limits: no icon.
    p.state.float_pos = {0, 0, 0};
    EXPECT_TRUE(clear(p.draw()));
    for (const Vec3 far : {Vec3{0, -10, -1000}, Vec3{0, -50000, 90000}}) {
        p.state.float_pos = far;
        EXPECT_TRUE(pixels_of(p.draw(), opaque(0x03e0)).empty()) << far[2];
    }
}

TEST(FishingPicture, ATwoLinePanel) {
    Picture p;
    p.state.panel = std::vector<Bytes>{text::ascii_to_sjis("AAAA"), text::ascii_to_sjis("AAAA")};
    const Bytes rgba = p.draw();
    const auto inked = [&](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y) {
            for (std::int32_t x = 35; x < 100; ++x) {
                const Rgba c = at(rgba, x, y);
                if (c[3] == 255 && (c[0] > 100 || c[1] > 100 || c[2] > 100)) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(165, 177));
    EXPECT_TRUE(inked(178, 190));
    EXPECT_FALSE(inked(177, 178)) << "a line of 12 rows every 13";
    EXPECT_FALSE(inked(191, 215)) << "no third line";
}

TEST(FishingPicture, ASpotWithoutARecordIsEmpty) {
    Picture p;
    p.state.gauge_shown = 1;
    p.state.tension_limit = 10;
    const auto rgba = draw_picture(p.state, p.data, 7, p.vram, p.items, p.font, std::nullopt, 300, p.camera, p.scroll);
    ASSERT_TRUE(rgba);
    EXPECT_TRUE(clear(*rgba));
}

// A regression guard recorded from the code (looked at by eye): a school of
// three fish, the hooked fish, two rings, a mark, the lure and its line,
// the bait at the float, the gauge and a panel.
TEST(FishingPicture, GoldenScene) {
    Picture p;
    p.state.fish[1] = {
        .size = 40, .alpha = 128, .pos = {-300, 0, -200}, .angles = {0, 300, 0}, .age = 3, .kind = 0, .active = 1};
    p.state.fish[2] = {
        .size = 150, .alpha = 64, .pos = {250, 0, -400}, .angles = {0, 1024, 0}, .age = 7, .kind = 3, .active = 1};
    p.state.fish[3] = {.size = 90, .alpha = 128, .pos = {0, 0, 300}, .age = 13, .kind = 2, .active = 1};
    p.state.hooked = {.size = 60,
                      .alpha = 128,
                      .pos = {40, 0, -100},
                      .angles = {0, -700, 0},
                      .age = 2,
                      .phase = 40,
                      .kind = 1,
                      .active = 1};
    p.state.ripples[0] = {.pos = {40, 0, -100}, .frame = 3, .size = 4096 * 2, .active = 1};
    p.state.ripples[1] = {.pos = {-100, 0, 100}, .frame = 1, .size = 4096 * 3, .active = 1};
    p.state.markers[0] = {.pos = {-300, -40, -200}, .mark = 47, .frames = 5, .active = 1};
    p.state.rod_out = 1;
    p.state.rod_kind = 1;
    p.state.line_shown = 1;
    p.state.float_sprite = 3;
    p.state.lure_pos = {40, 0, -100};
    p.state.rod_tip = {0, -400, 700};
    p.state.float_shown = 1;
    p.state.float_item = 0x26;
    p.state.float_pos = {-150, -80, 200};
    p.state.gauge_shown = 1;
    p.state.tension = 2000;
    p.state.tension_limit = 5000;
    p.state.gauge_colour = {255, 160, 160};
    p.state.panel = std::vector<Bytes>{text::ascii_to_sjis("A fish"), text::ascii_to_sjis("on the line")};
    const Bytes rgba = p.draw();
    EXPECT_TRUE(test::matches_golden("fishing_picture", {320, 240, rgba}));
}

// ---------------------------------------------------------------------------
// The bait menu

// A VRAM with item icons (type t: index 1 + t % 15 in palette row t % 4,
// colour 0x7c00 + t), the multiplication sign and the digits.
struct Menu {
    vram::Vram vram;
    item_box::ItemBoxTables items = test::fishing_item_tables();
    font::Font font = test::synthetic_font();
    game_state::Inventory bag;

    Menu() {
        bag.size = 30;
        for (std::uint32_t t = 0; t < 64; ++t) {
            const auto index = static_cast<std::uint8_t>(1 + t % 15);
            for (std::uint32_t v = 0; v < 16; ++v)
                test::put_texels4(vram, item_box::kIconPage, 16 * (t % 16), 16 * (t / 16) + v,
                                  std::vector<std::uint8_t>(16, index));
        }
        for (std::uint16_t row = 0; row < 4; ++row) {
            std::vector<std::uint16_t> colours(16);
            for (std::uint16_t i = 0; i < 16; ++i)
                colours[i] = static_cast<std::uint16_t>(0x0400 * (row + 1) + 2 * i + 1);
            test::put_clut(vram, static_cast<std::uint16_t>(item_box::kIconClut + 64 * row), colours);
        }
        for (std::uint32_t v = 156; v < 166; ++v) test::put_texels4(vram, 30, 128, v, std::vector<std::uint8_t>(70, 1));
        test::put_clut(vram, 0x7910, {0, 0x7fff});
        test::put_clut(vram, 30992, {0, 0x7fff});
    }
    // Baits 0x20, 0x21, ... in the first `count` slots.
    void fill(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            bag.types[i] = static_cast<std::uint8_t>(0x20 + i);
            bag.amounts[i] = static_cast<std::uint8_t>(i + 1);
        }
    }
    BaitMenu open_menu() { return *BaitMenu::open(bag, items, font, std::nullopt); }
    Bytes draw(const BaitMenu& menu) {
        const auto rgba = draw_bait_menu(menu, items, bag, vram, font, std::nullopt);
        EXPECT_TRUE(rgba) << rgba.error().message;
        return rgba ? *rgba : Bytes(320 * 240 * 4, 0);
    }
    // The icon colour of type t.
    Rgba icon(std::uint8_t t) const {
        return opaque(static_cast<std::uint16_t>(0x0400 * (t % 4 + 1) + 2 * (1 + t % 15) + 1));
    }
};

TEST(BaitMenuPicture, OutlineWhileOpeningNothingWhileClosing) {
    Menu m;
    m.fill(2);
    BaitMenu menu = *BaitMenu::open(m.bag, m.items, m.font, dialogue::PixelRect{100, 100, 10, 10});
    menu.step_window();
    menu.step_window();  // step 2, showing step 1's rectangle (77, 79, 84, 53)
    const Bytes opening = m.draw(menu);
    EXPECT_EQ(at(opening, 77, 79), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(at(opening, 77 + 84, 79 + 53), (Rgba{128, 128, 128, 255})) << "to x + w, y + h";
    EXPECT_EQ(at(opening, 100, 100)[3], 0) << "only the outline";
    EXPECT_EQ(pixels_of(opening, {128, 128, 128, 255}).size(), 2u * 85 + 2u * 52);
    for (int i = 0; i < 3; ++i) menu.step_window();
    EXPECT_FALSE(clear(m.draw(menu)));
    menu.step(0x10, 0x10, m.bag, m.items, m.font);
    EXPECT_TRUE(clear(m.draw(menu))) << "closing";
    menu.step_window();
    EXPECT_TRUE(clear(m.draw(menu)));
}

TEST(BaitMenuPicture, NineteenBaitsScrollToTheTenthRow) {
    Menu m;
    m.fill(19);
    BaitMenu menu = m.open_menu();
    ASSERT_EQ(menu.rows, 10);
    menu.column = 1;  // the selection bar over column 1 of row 0
    const Bytes first = m.draw(menu);
    // Row h's icons at (16 + 144 i, 30 + 18 h); entry 2 h + i is type 0x20 + 2 h + i.
    for (std::int32_t h = 0; h < 9; ++h) {
        EXPECT_EQ(at(first, 20, 34 + 18 * h), m.icon(static_cast<std::uint8_t>(0x20 + 2 * h))) << h;
        if (h > 0) {
            EXPECT_EQ(at(first, 164, 34 + 18 * h), m.icon(static_cast<std::uint8_t>(0x21 + 2 * h))) << h;
        }
    }
    EXPECT_TRUE(pixels_of(first, m.icon(0x32)).empty()) << "entry 18 waits below";
    // The scroll bar's track (a dark brown) at the window's right edge.
    // The scroll bar's track (colour word 0x5c4b35) below its thumb.
    const Rgba track = at(first, 8 + 306 - 10, 180);
    EXPECT_EQ(track, (Rgba{0x35, 0x4b, 0x5c, 255}));
    for (int i = 0; i < 9; ++i) menu.step(0x4000, 0x4000, m.bag, m.items, m.font);
    ASSERT_EQ(menu.top, 1);
    const Bytes scrolled = m.draw(menu);  // the bar over column 1 of row 9
    EXPECT_EQ(at(scrolled, 20, 34 + 18 * 8), m.icon(0x32));
    EXPECT_EQ(at(scrolled, 20, 34), m.icon(0x22));
    EXPECT_TRUE(pixels_of(scrolled, m.icon(0x20)).empty());

    // Nine rows have no scroll bar.
    Menu few;
    few.fill(18);
    EXPECT_NE(at(few.draw(few.open_menu()), 8 + 306 - 10, 180), track);
}

TEST(BaitMenuPicture, TheFirstRowShownComesFromItsOwnLayerRow) {
    Menu m;
    m.fill(19);
    BaitMenu menu = m.open_menu();
    menu.column = 1;
    menu.row = 8;
    const Bytes unscrolled = m.draw(menu);
    menu.top = 3;
    const Bytes scrolled = m.draw(menu);
    // Row h = 0 now shows entries 6 and 7: the icon of 0x26, and the names
    // where list row 3 showed them before, from layer row 3.
    EXPECT_EQ(at(scrolled, 20, 34), m.icon(0x26));
    EXPECT_EQ(at(scrolled, 164, 34), m.icon(0x27));
    for (std::int32_t y = 0; y < 12; ++y) {  // column 0
        for (std::int32_t x = 0; x < 96; ++x) {
            ASSERT_EQ(at(scrolled, 35 + x, 32 + y), at(unscrolled, 35 + x, 32 + 3 * 18 + y)) << x << "," << y;
        }
    }
}

TEST(BaitMenuPicture, AnEmptiedSlotStaysBlank) {
    Menu m;
    m.fill(3);
    BaitMenu menu = m.open_menu();
    menu.row = 1;
    m.bag.types[1] = 255;  // eaten after the menu opened
    const Bytes rgba = m.draw(menu);
    EXPECT_EQ(at(rgba, 20, 34), m.icon(0x20));
    EXPECT_TRUE(pixels_of(rgba, m.icon(0x21)).empty());
    // No multiplication sign in the blank cell (white at x + 125 + 144).
    EXPECT_EQ(at(rgba, 8 + 125 + 4, 16 + 20 + 4), (Rgba{255, 255, 255, 255}));
    EXPECT_NE(at(rgba, 8 + 144 + 125 + 4, 16 + 20 + 4), (Rgba{255, 255, 255, 255}));
}

TEST(BaitMenuPicture, TheSelectionBarOnTheCursor) {
    Menu m;
    m.fill(4);
    BaitMenu menu = m.open_menu();
    menu.row = 1;
    menu.column = 1;
    const Bytes rgba = m.draw(menu);
    // At (8 + 144 + 6, 16 + 18 + 13) = (158, 47), 142 x 18.
    EXPECT_EQ(at(rgba, 158, 47), (Rgba{0xb0, 0xb0, 0xb0, 255}));
    EXPECT_EQ(at(rgba, 158 + 142, 47 + 18), (Rgba{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(rgba, 158 + 142, 50), (Rgba{0x12, 0x12, 0x12, 255}));
    // Inside, over the window's half-black fill, the grey is blended half.
    const Rgba inside = at(rgba, 158 + 100, 47 + 9);
    const Rgba outside = at(rgba, 14 + 100, 47 + 9);
    EXPECT_GT(inside[0], outside[0]);
    EXPECT_LT(inside[0], 0x80);
}

// A regression guard recorded from the code (looked at by eye).
TEST(BaitMenuPicture, Golden) {
    Menu m;
    m.fill(11);
    m.bag.amounts[3] = 12;
    BaitMenu menu = m.open_menu();
    menu.row = 2;
    EXPECT_TRUE(test::matches_golden("fishing_bait_menu", {320, 240, m.draw(menu)}));
}

}  // namespace
}  // namespace kq::fishing
