#include "formats/battle/battle_text.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"
#include "support/golden_image.hpp"
#include "support/picture_probe.hpp"
#include "support/psx_rng.hpp"
#include "support/vram_builder.hpp"

namespace kq::battle_text {
namespace {

using test::AddressImage;
using test::Bytes;

TEST(BattleText, ReadsTheCameraAndTheHomePoints) {
    AddressImage o(kOverlayBase, 179124);
    o.put_i16(kCameraAddress, 4096).put_i16(kCameraAddress + 16, -4096).put_u16(kCameraAddress + 18, 0xffff);
    o.put_i32(kCameraAddress + 20, -100).put_i32(kCameraAddress + 28, 7000);
    o.put_i16(kHomesAddress, -12).put_i16(kHomesAddress + 2, 34);
    o.put_i16(kHomesAddress + 4 * 154, 300).put_i16(kHomesAddress + 4 * 154 + 2, -5);
    const auto t = load(o.image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->matrix[0], 4096);
    EXPECT_EQ(t->matrix[8], -4096);  // sign-extended; the padding is not read
    EXPECT_EQ(t->translation, (std::array<std::int32_t, 3>{-100, 0, 7000}));
    EXPECT_EQ(t->homes[0], (HomePoint{-12, 34}));
    EXPECT_EQ(t->homes[154], (HomePoint{300, -5}));
}

TEST(BattleText, ShortOverlays) {
    const std::uint32_t camera = kCameraAddress - kOverlayBase;
    const std::uint32_t homes = kHomesAddress - kOverlayBase;
    struct Case {
        std::size_t size;
        const char* message;
    } cases[] = {
        {0, "0x8007b6fc outside BTL_REL.BIN"},
        {camera + 31, "0x8007b6fc outside BTL_REL.BIN"},
        {homes + 619, "0x8007b71c outside BTL_REL.BIN"},
    };
    for (const Case& c : cases) {
        const auto t = load(Bytes(c.size, 0));
        ASSERT_FALSE(t) << c.size;
        EXPECT_EQ(t.error().message, c.message) << c.size;
    }
    EXPECT_TRUE(load(Bytes(homes + 620, 0)));
}

}  // namespace
}  // namespace kq::battle_text

namespace kq::battle_text {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

// A camera that leaves caption points as they are: identity rows, depth 512.
BattleText flat_text() {
    BattleText t;
    t.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    t.translation = {0, 0, 512};
    return t;
}

// Every tile already at home with no trail, at home points (2k, 0).
TextPieces landed(const BattleText& t) {
    TextPieces p;
    for (std::size_t k = 0; k < kPieceCount; ++k) p.pieces[k].x = t.homes[k].x;
    return p;
}

Quad rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
}

TEST(BattleTextProjection, CameraDepthAndRounding) {
    BattleText t = flat_text();
    EXPECT_EQ(project(t, 30, -20, 0), (ScreenPoint{30, -20}));
    t.translation = {10, 0, 1024};
    EXPECT_EQ(project(t, -3, 7, 0), (ScreenPoint{3, 3}));  // (-3 + 10) / 2 and 7 / 2, toward zero
    EXPECT_EQ(project(t, -13, -7, 0), (ScreenPoint{-1, -3}));
    // A depth below 2 counts as 1.
    t.translation = {0, 0, 1};
    EXPECT_EQ(project(t, 2, -1, 0), (ScreenPoint{1024, -512}));
    t.translation = {0, 0, -500};
    EXPECT_EQ(project(t, 2, 0, 0), (ScreenPoint{1024, 0}));
    // Rows are read with their 4.12 scale: half a unit of x a unit of z.
    t.matrix = {4096, 0, 2048, 0, 4096, 0, 0, 0, 4096};
    t.translation = {0, 0, 512};
    EXPECT_EQ(project(t, 0, 0, 100), (ScreenPoint{41, 0}));  // 50 * 512 / 612

    const BattleText f = flat_text();
    EXPECT_EQ(project_rect(f, {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}), (Quad{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}));
    // A quarter turn about z takes the corner (4, -6) to (6, 4), then by (x - 4, y - 6).
    const gte::FixedMatrix quarter = {.m = {gte::Vec3{0, -4096, 0}, gte::Vec3{4096, 0, 0}, gte::Vec3{0, 0, 4096}}};
    EXPECT_EQ(project_corner(f, quarter, 4, -6, 10, 20), (ScreenPoint{12, 18}));
    EXPECT_EQ(project_corner(f, gte::FixedMatrix::identity(), 4, -6, 10, 20), (ScreenPoint{10, 8}));
}

TEST(BattleTextScatter, TilesStartAtTheSidesOnTheirRows) {
    BattleText t = flat_text();
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        t.homes[k] = {static_cast<std::int16_t>(static_cast<int>(k) * 3 - 200),
                      static_cast<std::int16_t>(static_cast<int>(k % 20) - 10)};
    }
    // The first draw is the first tile's kind: 32767 gives kind 2.
    battle::RngCell rng{test::rng_state_for_value(32767)};
    battle::RngCell copy = rng;
    const TextPieces p = scatter_pieces(t, rng);
    for (int i = 0; i < 155 * 6; ++i) copy.next();
    EXPECT_EQ(rng.state, copy.state);  // six draws a tile
    EXPECT_EQ(p.mode, 0u);
    EXPECT_FALSE(p.done);
    EXPECT_EQ(p.counter, 0);
    EXPECT_EQ(p.pieces[0].kind, 2);
    std::array<int, 3> kinds{};
    int from_the_right = 0;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        const TextPiece& q = p.pieces[k];
        const HomePoint h = t.homes[k];
        SCOPED_TRACE(k);
        ASSERT_LT(q.kind, 3);
        ++kinds[q.kind];
        EXPECT_EQ(q.trail, 24);
        EXPECT_EQ(q.y, h.y);
        EXPECT_EQ(q.angle_x | q.angle_y | q.angle_z, 0);
        // From the right side it moves left, from the left it moves right.
        const int side = k < 51 ? 500 : (k < 101 ? 600 : 700);
        const int speed = std::abs(q.speed);
        EXPECT_TRUE(speed == 32 || speed == 64 || speed == 96);
        if (q.speed < 0) {
            ++from_the_right;
            EXPECT_GE(q.x, side - 50);
            EXPECT_LE(q.x, side + 49);
        } else {
            EXPECT_GE(q.x, -side - 50);
            EXPECT_LE(q.x, -side + 49);
        }
        // The velocity is the home point times 8..12 eighths.
        if (h.x != 0) {
            EXPECT_GE(q.vx * 8 / h.x, 8);
            EXPECT_LE(q.vx * 8 / h.x, 12);
        }
        if (h.y != 0) {
            const int g = q.vy * 8 / h.y;
            EXPECT_GE(g, 8);
            EXPECT_LE(g, 12);
        }
    }
    // Many tiles give all three kinds and both sides.
    EXPECT_GT(kinds[0] * kinds[1] * kinds[2], 0);
    EXPECT_GT(from_the_right, 0);
    EXPECT_LT(from_the_right, 155);
}

TEST(BattleTextAssemble, ATileStopsOnItsHomeThenItsTrailShrinks) {
    BattleText t = flat_text();
    for (std::size_t k = 0; k < kPieceCount; ++k) t.homes[k] = {static_cast<std::int16_t>(2 * k), 0};
    t.homes[0] = {40, 10};
    TextPieces p = landed(t);
    p.pieces[0] = {.x = 100, .y = 10, .speed = -32, .trail = 24, .kind = 1};

    Frame f = piece_primitives(p, t);
    EXPECT_EQ(p.pieces[0].x, 68);
    ASSERT_EQ(f.items.size(), kPieceCount);
    EXPECT_EQ(f.clut, 488 * 64 + 16);
    EXPECT_FALSE(p.done);
    const TextItem& item = f.items[0];
    EXPECT_EQ(item.corners, rect(68, 10, 8, 12));
    EXPECT_EQ(item.kind, 1);
    // Moving left, the trail streams to its right.
    EXPECT_TRUE(item.trail);
    EXPECT_EQ(item.trail_corners, rect(76, 10, 24, 12));
    EXPECT_EQ(item.trail_u, 134);
    EXPECT_EQ(item.trail_width, 24);
    EXPECT_TRUE(f.items[5].trail);  // every tile has one until all have landed
    EXPECT_EQ(f.items[5].trail_corners, rect(18, 0, 0, 12));

    f = piece_primitives(p, t);
    EXPECT_EQ(p.pieces[0].x, 40);  // 36 would pass the home point
    EXPECT_EQ(p.pieces[0].trail, 24);
    for (const std::uint8_t trail : {20, 16, 12, 8, 4, 0}) {
        f = piece_primitives(p, t);
        EXPECT_EQ(p.pieces[0].trail, trail);
        EXPECT_FALSE(p.done);
    }
    EXPECT_EQ(f.items[0].trail_corners, rect(48, 10, 0, 12));

    // Landed: no trails, done, and the palette rows 488, 488, 489, 489, 490, 490.
    const std::uint16_t rows[] = {488, 488, 489, 489, 490, 490, 488};
    for (const std::uint16_t row : rows) {
        f = piece_primitives(p, t);
        EXPECT_TRUE(p.done);
        EXPECT_EQ(f.clut, row * 64 + 16);
        EXPECT_FALSE(f.items[0].trail);
        EXPECT_EQ(f.items[0].corners, rect(40, 10, 8, 12));
    }
    EXPECT_EQ(p.counter, 7);
}

TEST(BattleTextAssemble, ATileMovingRightTrailsToItsLeft) {
    BattleText t = flat_text();
    t.homes[0] = {0, 0};
    TextPieces p = landed(t);
    p.pieces[0] = {.x = -100, .y = -30, .speed = 64, .trail = 24};
    const Frame f = piece_primitives(p, t);
    EXPECT_EQ(f.items[0].trail_corners, rect(-60, -30, 24, 12));
    EXPECT_EQ(f.items[0].trail_u, 158);
    EXPECT_EQ(f.items[0].trail_width, -24);
}

TEST(BattleTextScatterMode, TilesFlyOffTumblingAndAreNotDrawnAgain) {
    const BattleText t = flat_text();
    TextPieces p;  // every tile gone but two
    p.mode = kScatterMode;
    p.pieces[3] = {.x = 0, .y = 0, .vx = 100, .vy = 0, .kind = 0};
    p.pieces[7] = {.x = 0, .y = 0, .vx = 0, .vy = -50, .kind = 2};

    std::vector<std::size_t> counts;
    std::vector<std::int16_t> xs;
    while (counts.size() < 8 && !p.done) {
        const Frame f = piece_primitives(p, t);
        EXPECT_EQ(f.clut, 488 * 64 + 16);
        counts.push_back(f.items.size());
        xs.push_back(p.pieces[3].x);
    }
    // Tile 3: drawn at x 0, 100, 200; its first corner then lies past 180 and it stops.
    // Tile 7: y 0, -50, -100, -150; its corner passes -140 in its fourth frame.
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 2, 2, 1, 0}));
    EXPECT_EQ(xs, (std::vector<std::int16_t>{100, 200, 200, 200, 200}));
    EXPECT_EQ(p.pieces[7].y, -150);
    EXPECT_TRUE(p.done);
    EXPECT_EQ(p.pieces[3].angle_x, 768);
    EXPECT_EQ(p.pieces[3].angle_y, 768);
    EXPECT_EQ(p.pieces[3].angle_z, 0);
    EXPECT_EQ(p.pieces[7].angle_x, 1024);
    EXPECT_EQ(p.pieces[7].angle_y, 0);
    EXPECT_EQ(p.pieces[7].angle_z, 1024);

    // The first frame's corners: unturned, about (x - 4, y - 6).
    TextPieces again;
    again.mode = kScatterMode;
    again.pieces[0] = {.x = 20, .y = 30, .vx = 1, .kind = 1};
    const Frame f = piece_primitives(again, t);
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].corners, rect(12, 18, 8, 12));
    EXPECT_FALSE(f.items[0].trail);
    EXPECT_EQ(f.items[0].kind, 1);
}

// Cell k (texels (128 + 8k, 128), 8 x 8) holds index k + 1 on its top half
// and 4 + k on its bottom half; the trail strip's own texels (152..157)
// hold 7 to 12 from left to right.
std::uint16_t cell_colour(std::uint16_t i) { return static_cast<std::uint16_t>(i | 31 << 5 | (31 - i) << 10); }

vram::Vram text_vram(std::uint16_t clut) {
    vram::Vram v;
    std::vector<std::uint16_t> colours(16, 0);
    for (std::uint16_t i = 1; i < 16; ++i) colours[i] = cell_colour(i);
    test::put_clut(v, clut, colours);
    for (std::uint8_t k = 0; k < 3; ++k) {
        test::fill_texels4(v, kTextPage, 128 + 8u * k, 128, 8, 4, static_cast<std::uint8_t>(k + 1));
        test::fill_texels4(v, kTextPage, 128 + 8u * k, 132, 8, 4, static_cast<std::uint8_t>(k + 4));
    }
    for (std::uint8_t i = 0; i < 6; ++i)
        test::fill_texels4(v, kTextPage, 152u + i, 128, 1, 8, static_cast<std::uint8_t>(7 + i));
    return v;
}

TEST(BattleTextDraw, TilesTrailsAndTheCutOut) {
    constexpr std::uint16_t kClut = 489 * 64 + 16;
    const vram::Vram v = text_vram(kClut);
    // A kind-2 tile 8 x 12 at canvas (162, 122), and a mirrored trail to its
    // left, 24 wide over the strip 158..134.
    TextItem tile;
    tile.corners = rect(0, 0, 8, 12);
    tile.kind = 2;
    tile.trail = true;
    tile.trail_corners = rect(-24, 0, 24, 12);
    tile.trail_u = 158;
    tile.trail_width = -24;
    const std::vector<TextItem> items = {tile};
    const auto picture = draw(v, items, kClut);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(rgba_at(*picture, 162, 122), opaque15(cell_colour(3)));
    EXPECT_EQ(rgba_at(*picture, 169, 127), opaque15(cell_colour(3)));
    EXPECT_EQ(rgba_at(*picture, 169, 128), opaque15(cell_colour(6)));  // the bottom half of the 8 texels
    EXPECT_EQ(rgba_at(*picture, 170, 122), kClear);
    // Mirrored: its left edge shows the strip's right end.
    EXPECT_EQ(rgba_at(*picture, 138, 125), opaque15(cell_colour(12)));
    EXPECT_EQ(rgba_at(*picture, 143, 125), opaque15(cell_colour(7)));
    EXPECT_EQ(rgba_at(*picture, 150, 125), opaque15(cell_colour(3)));  // over cell 2's texels
    EXPECT_EQ(rgba_at(*picture, 137, 125), kClear);

    // An earlier item is drawn over a later one.
    TextItem over;
    over.corners = rect(4, 0, 8, 12);
    const std::vector<TextItem> both = {over, tile};
    const auto stacked = draw(v, both, kClut);
    ASSERT_TRUE(stacked);
    EXPECT_EQ(rgba_at(*stacked, 167, 122), opaque15(cell_colour(1)));
    EXPECT_EQ(rgba_at(*stacked, 165, 122), opaque15(cell_colour(3)));

    // The cut-out clears what lies under the tiles, but not under a tile of
    // no area.
    dialogue::Canvas canvas(320, 240);
    for (dialogue::Pixel& px : canvas.pixels) px = dialogue::opaque(0x0000ff);
    TextItem flat;
    flat.corners = {{{50, 50}, {50, 50}, {50, 60}, {50, 60}}};
    const std::vector<TextItem> cuts = {tile, flat};
    cut_out(canvas, cuts);
    const Bytes c = dialogue::canvas_to_rgba8(canvas);
    EXPECT_EQ(rgba_at(c, 162, 122), kClear);
    EXPECT_EQ(rgba_at(c, 169, 133), kClear);
    EXPECT_EQ(rgba_at(c, 170, 122), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(c, 150, 125), (Rgba{255, 0, 0, 255}));  // trails are not cut out
    EXPECT_EQ(rgba_at(c, 212, 177), (Rgba{255, 0, 0, 255}));
}

// A regression guard recorded from the code (and looked at): a tilted
// camera, the tiles sliding in for ten frames over a 15 x 5 grid of homes
// and a 5 x 16 one.
TEST(BattleTextDraw, Golden) {
    BattleText t;
    t.matrix = {4096, 0, 0, 0, 3900, -1200, 0, 1200, 3900};
    t.translation = {0, 10, 700};
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        const int i = static_cast<int>(k);
        t.homes[k] = k < 75 ? HomePoint{static_cast<std::int16_t>(-150 + 10 * (i % 15)),
                                        static_cast<std::int16_t>(-40 + 14 * (i / 15))}
                            : HomePoint{static_cast<std::int16_t>(20 + 10 * ((i - 75) % 5)),
                                        static_cast<std::int16_t>(-60 + 7 * ((i - 75) / 5))};
    }
    battle::RngCell rng{12345};
    TextPieces p = scatter_pieces(t, rng);
    Frame f;
    for (int i = 0; i < 10; ++i) f = piece_primitives(p, t);
    const auto picture = draw(text_vram(f.clut), f.items, f.clut);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_TRUE(test::matches_golden("battle_text", {320, 240, *picture}));
}

}  // namespace
}  // namespace kq::battle_text
