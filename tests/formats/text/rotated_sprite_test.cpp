// A sprite drawn turned and scaled about a screen point.

#include "formats/text/rotated_sprite.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/vram_builder.hpp"

namespace kq::scene_view {
namespace {

constexpr std::uint16_t kPage = 0;       // 4-bit page at (0, 0)
constexpr std::uint16_t kClut = 0x7a00;  // palette at (0, 488)
constexpr std::uint16_t kReserved = 0x180;

// Palette index i is red i (a 5-bit channel widened by replication: i << 3 | i >> 2).
vram::Vram piece_vram() {
    vram::Vram v = vram::new_vram();
    // A 4 x 2 piece at (8, 4): indices 1 2 3 4 / 5 0 7 8; index 0 is not drawn.
    test::put_texel_rows4(v, kPage, 8, 4, {"1234", "5.78"});
    std::vector<std::uint16_t> colours(16);
    for (std::uint16_t i = 0; i < 16; ++i) colours[i] = i;
    test::put_clut(v, kClut, colours);
    return v;
}

// The red byte at (x, y), or -1 where nothing was drawn.
int red_at(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 4;
    return rgba[at + 3] == 0 ? -1 : rgba[at];
}

int red_of(int index) { return (index << 3) | (index >> 2); }

RotatedPiece piece(std::int32_t scale, std::int32_t degrees) {
    return RotatedPiece{kPage, kClut, 8, 4, 4, 2, 0, 0, scale, degrees * 4096};
}

TEST(RotatedSprite, UnturnedAtTheCentreTurnedAQuarterAndDoubled) {
    const vram::Vram v = piece_vram();
    const auto plain = render_rotated_sprite(v, {piece(4096, 0), RotatedPiece{}}).value();
    ASSERT_EQ(plain.size(), 320u * 240 * 4);
    // Columns 158..161, rows 119..120 hold the piece; texel 0 stays empty.
    EXPECT_EQ(red_at(plain, 158, 119), red_of(1));
    EXPECT_EQ(red_at(plain, 161, 119), red_of(4));
    EXPECT_EQ(red_at(plain, 158, 120), red_of(5));
    EXPECT_EQ(red_at(plain, 159, 120), -1);
    EXPECT_EQ(red_at(plain, 157, 119), -1);
    EXPECT_EQ(red_at(plain, 158, 121), -1);

    // A quarter turn: the piece's top row runs down the right-hand column.
    const auto turned = render_rotated_sprite(v, {piece(4096, 90), RotatedPiece{}}).value();
    EXPECT_EQ(red_at(turned, 160, 118), red_of(1));
    EXPECT_EQ(red_at(turned, 160, 121), red_of(4));
    EXPECT_EQ(red_at(turned, 159, 118), red_of(5));

    // Twice the size, moved by its offset; the second piece draws too.
    RotatedPiece big = piece(8192, 0);
    big.x_offset = -100;
    const auto both = render_rotated_sprite(v, {big, piece(4096, 0)}).value();
    EXPECT_EQ(red_at(both, 56, 118), red_of(1));
    EXPECT_EQ(red_at(both, 57, 119), red_of(1));
    EXPECT_EQ(red_at(both, 63, 118), red_of(4));
    EXPECT_EQ(red_at(both, 64, 118), -1);
    EXPECT_EQ(red_at(both, 158, 119), red_of(1));
}

TEST(RotatedSprite, PiecesWithoutScaleAreSkippedAndAReadFailureEndsTheDrawing) {
    const vram::Vram v = piece_vram();
    const auto none = render_rotated_sprite(v, {piece(0, 0), piece(-4096, 0)}).value();
    for (std::size_t i = 3; i < none.size(); i += 4) ASSERT_EQ(none[i], 0);
    RotatedPiece bad = piece(4096, 0);
    bad.page = kReserved;
    EXPECT_NE(test::error_of(render_rotated_sprite(v, {bad, RotatedPiece{}})), "ok");
}

}  // namespace
}  // namespace kq::scene_view
