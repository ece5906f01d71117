#include <gtest/gtest.h>
#include <vector>

#include "formats/menus/vs_select.hpp"
#include "formats/text/text.hpp"
#include "formats/tournament/vs_tally.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq {
namespace {

using game_state::BattleRecord;
using Bytes = std::vector<std::uint8_t>;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

constexpr std::uint16_t kRed = 0x001f;
constexpr std::uint16_t kGreen = 0x03e0;
constexpr std::uint16_t kBlue = 0x7c00;
constexpr Rgba kWhite{255, 255, 255, 255};

// Text in the font's codes: digits, then capitals.
Bytes codes(const std::string& text) {
    Bytes out;
    for (const char c : text) {
        const std::uint16_t code = c >= '0' && c <= '9' ? static_cast<std::uint16_t>(text::kDigitZero + (c - '0'))
                                                        : static_cast<std::uint16_t>(0x8260 + (c - 'A'));
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code));
    }
    return out;
}

bool any_of_colour(const Bytes& px, Rgba colour, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h) {
    for (std::uint32_t y = y0; y < y0 + h; ++y)
        for (std::uint32_t x = x0; x < x0 + w; ++x)
            if (rgba_at(px, x, y) == colour) return true;
    return false;
}

TEST(VersusSpriteList, EachKindOfCommand) {
    using namespace vs_select;
    const font::Font font = test::synthetic_font();
    vram::Vram v;
    const std::uint16_t page = 0x100 | 5;  // 15-bit texels at x 320
    v.pixels()[320] = kRed;
    v.pixels()[321] = kGreen;  // texel 2 is 0
    v.pixels()[323] = kBlue;
    font::TextLayer layer;
    font::draw_glyph(font, layer, text::kDigitZero + 1, 0, 0, 1);

    dialogue::Canvas canvas(320, 240);
    ASSERT_TRUE(draw_cmd(fill_cmd(0x102030, 0, 0, 320, 240), canvas, v, layer, font));
    ASSERT_TRUE(draw_cmd(text_cmd(0, 0, 10, 10, 12, 12), canvas, v, layer, font));
    // Four texels scaled to 8 x 2, texel 0 leaving the fill.
    ASSERT_TRUE(draw_cmd(quad_cmd(page, 0, 0, 0, 4, 1, 40, 40, 8, 2), canvas, v, layer, font));
    SpriteCmd other = fill_cmd(0, 60, 60, 4, 4);
    other.kind = 9;
    ASSERT_TRUE(draw_cmd(other, canvas, v, layer, font));
    // Clipped off the right edge.
    ASSERT_TRUE(draw_cmd(quad_cmd(page, 0, 0, 0, 1, 1, 318, 0, 8, 1), canvas, v, layer, font));
    const Bytes px = dialogue::canvas_to_rgba8(canvas);
    EXPECT_EQ(rgba_at(px, 0, 100), (Rgba{0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(any_of_colour(px, kWhite, 10, 10, 12, 12));  // the digit in the font's first colour
    EXPECT_FALSE(any_of_colour(px, kWhite, 22, 10, 12, 12));
    EXPECT_EQ(rgba_at(px, 41, 41), opaque15(kRed));
    EXPECT_EQ(rgba_at(px, 43, 40), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 44, 40), (Rgba{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(rgba_at(px, 47, 41), opaque15(kBlue));
    EXPECT_EQ(rgba_at(px, 48, 41), (Rgba{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(rgba_at(px, 60, 60), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(rgba_at(px, 63, 63), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(rgba_at(px, 319, 0), opaque15(kRed));

    const Status bad = draw_cmd(quad_cmd(0x180, 0, 0, 0, 1, 1, 0, 0, 1, 1), canvas, v, layer, font);
    EXPECT_FALSE(bad);
    // A list is drawn from its last entry: the first one ends on top.
    dialogue::Canvas listed(320, 240);
    ASSERT_TRUE(draw_list({fill_cmd(0xff0000, 0, 0, 2, 2), fill_cmd(0x0000ff, 0, 0, 4, 4)}, listed, v, layer, font));
    const Bytes lp = dialogue::canvas_to_rgba8(listed);
    EXPECT_EQ(rgba_at(lp, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(lp, 3, 3), (Rgba{0, 0, 255, 255}));
}

// ---- The tally ----

constexpr std::uint32_t kVsSize = 199200;

struct TallyImages {
    test::AddressImage overlay{vs_zendrak::kLoadAddress, kVsSize, 0x80083500};
    test::ExeBuilder exe;
};

TallyImages tally_images() {
    TallyImages t;
    auto& o = t.overlay;
    // Sprite 0 a text rectangle (the top caption), sprite 4 a quad.
    o.put_u16(vs_tally::kSpritesAddress, 0).put_u16(vs_tally::kSpritesAddress + 2, 0);
    o.put_i16(vs_tally::kSpritesAddress + 4, 100).put_i16(vs_tally::kSpritesAddress + 6, 8);
    o.put(vs_tally::kSpritesAddress + 9, std::string("\x30\x0c", 2));
    const std::uint32_t s4 = vs_tally::kSpritesAddress + 4 * 14;
    o.put_u16(s4, 64).put_u16(s4 + 2, 64).put_i16(s4 + 4, 200).put_i16(s4 + 6, 150);
    o.put(s4 + 8, std::string("\x02\x04\x04\x04\x04\x0f", 6));
    for (std::uint32_t k = 0; k < 68; ++k) o.put_u8(vs_tally::kKindFramesAddress + k, static_cast<std::uint8_t>(k));
    o.put(vs_tally::kCaptionMidAddress, std::string("\x82\x61\0", 3));
    t.exe.put(vs_tally::kCaptionTopAddress, std::string("\x82\x60\0", 3));
    t.exe.put(vs_tally::kCaptionBottomAddress, std::string("\x82\x62\0", 3));
    return t;
}

TEST(VersusTally, LoadsItsTablesAndReportsReadsPastTheFile) {
    const TallyImages images = tally_images();
    const Bytes exe = images.exe.build();
    const auto t = vs_tally::load_tables(images.overlay.image(), exe);
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->sprites[0].x, 100);
    EXPECT_EQ(t->sprites[0].w, 0x30);
    EXPECT_EQ(t->sprites[4].mode, 0x0f);
    EXPECT_EQ(t->sprites[4].clut_row, 2);
    EXPECT_EQ(t->kind_frames[67], 67);
    EXPECT_EQ(t->caption_top, (Bytes{0x82, 0x60}));
    EXPECT_EQ(t->caption_mid, (Bytes{0x82, 0x61}));
    EXPECT_EQ(t->caption_bottom, (Bytes{0x82, 0x62}));

    const Bytes& full = images.overlay.image();
    const auto cut = [&](std::uint32_t address) {
        return Bytes(full.begin(), full.begin() + (address - vs_zendrak::kLoadAddress));
    };
    EXPECT_EQ(vs_tally::load_tables(cut(vs_tally::kSpritesAddress + 293), exe).error().message,
              "0x80082ff4 is past VS_REL.BIN");
    // A caption at the file's end (the sprites lie past it here, so the
    // caption's own check is shown on its reader).
    EXPECT_EQ(vs_zendrak::overlay_text(cut(vs_tally::kCaptionMidAddress), vs_tally::kCaptionMidAddress).error().message,
              "string past VS_REL.BIN");
    // The executable's header is checked before its captions are read.
    const auto no_exe = vs_tally::load_tables(full, Bytes(64, 0));
    ASSERT_FALSE(no_exe);
    EXPECT_FALSE(no_exe.error().message.empty());
}

// Kind k's portrait is frame k of page 14 (CLUT 0x7800): a block of palette
// entry k + 1; the marks and digits of page 15 (CLUT 0x7813).
vram::Vram tally_vram() {
    vram::Vram v;
    test::put_clut(v, 0x7800, {0, kRed, kGreen, kBlue, 0x7fe0, 0x03ff, 0x7c1f});
    for (std::uint32_t k = 0; k < 6; ++k)
        test::fill_texels4(v, 14, 16 * k, 0, 16, 16, static_cast<std::uint8_t>(k + 1));
    test::put_clut(v, 0x7813, {0, 0x7fff, 0x4210, 0x2108});
    test::fill_texels4(v, 15, 0, 216, 16, 16, 1);   // win
    test::fill_texels4(v, 15, 16, 216, 16, 16, 2);  // loss
    test::fill_texels4(v, 15, 0, 232, 80, 15, 3);   // digits
    return v;
}

std::vector<BattleRecord> fighters(std::vector<std::uint8_t> kinds) {
    std::vector<BattleRecord> out;
    for (const std::uint8_t k : kinds) {
        BattleRecord r;
        r.zendrak = k;
        r.name = codes("AB");
        out.push_back(r);
    }
    return out;
}

TEST(VersusTally, RowsMarksFadeAndTheEmptyFrame) {
    const TallyImages images = tally_images();
    const auto tables = vs_tally::load_tables(images.overlay.image(), images.exe.build()).value();
    const font::Font font = test::synthetic_font();
    const vram::Vram v = tally_vram();
    const auto first = fighters({0, 2, 68});
    const auto second = fighters({1, 5, 3});
    const std::array<std::span<const BattleRecord>, 2> both{first, second};

    rounds::BattleTally tally = rounds::new_tally(3);
    rounds::enter_result(tally, 0, 1);  // Won
    rounds::enter_result(tally, 1, 0);  // Lost
    tally.rows_shown = 2;
    tally.state = 5;
    const Bytes px = vs_tally::render(tally, tables, both, font, v, 0).value();
    // Portraits: player 1's at x 16, player 2's at x 170, rows 20 apart from 63.
    EXPECT_EQ(rgba_at(px, 16, 63), opaque15(kRed));
    EXPECT_EQ(rgba_at(px, 16, 83), opaque15(kBlue));
    EXPECT_EQ(rgba_at(px, 170, 63), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 185, 98), opaque15(0x7c1f));
    // Kind 68 is past the frames: the empty frame.
    EXPECT_EQ(rgba_at(px, 16, 103), (Rgba{0x20, 0x20, 0x20, 255}));
    // Battle 1 won by player 1, battle 2 by player 2; row 3 not shown yet.
    EXPECT_EQ(rgba_at(px, 136, 63), opaque15(0x7fff));
    EXPECT_EQ(rgba_at(px, 290, 63), opaque15(0x4210));
    EXPECT_EQ(rgba_at(px, 136, 83), opaque15(0x4210));
    EXPECT_EQ(rgba_at(px, 290, 83), opaque15(0x7fff));
    // Player 2's marks whole, clear of its portraits: their far corner too.
    EXPECT_EQ(rgba_at(px, 305, 78), opaque15(0x4210));
    EXPECT_EQ(rgba_at(px, 305, 98), opaque15(0x7fff));
    EXPECT_NE(rgba_at(px, 136, 103), opaque15(0x7fff));
    EXPECT_NE(rgba_at(px, 136, 103), opaque15(0x4210));
    // Names beside the portraits, the top caption through sprite 0, the
    // panels under everything.
    EXPECT_TRUE(any_of_colour(px, kWhite, 36, 65, 16, 12));
    EXPECT_TRUE(any_of_colour(px, kWhite, 100, 8, 12, 12));
    EXPECT_EQ(rgba_at(px, 13, 38), (Rgba{0x18, 0x30, 0x60, 255}));
    EXPECT_EQ(rgba_at(px, 300, 38), (Rgba{0x60, 0x18, 0x18, 255}));
    EXPECT_EQ(rgba_at(px, 5, 5), test::kClear);

    const Bytes black = vs_tally::render(tally, tables, both, font, v, 160).value();
    for (std::size_t i = 0; i < black.size(); i += 4) {
        ASSERT_EQ(black[i] | black[i + 1] | black[i + 2], 0) << i / 4;
        ASSERT_EQ(black[i + 3], px[i + 3]);
    }
    const Bytes half = vs_tally::render(tally, tables, both, font, v, 80).value();
    EXPECT_EQ(rgba_at(half, 16, 63), (Rgba{127, 0, 0, 255}));
}

// ---- The select ----

TEST(VersusSelectPicture, PanelsSideBySideWithTheirTeams) {
    vs_zendrak::VsZendrakTables tables;
    for (std::size_t k = 0; k < tables.byte_table.size(); ++k) tables.byte_table[k] = static_cast<std::uint8_t>(k);
    tables.title_text = codes("VS");
    tables.text_a = codes("START");
    const font::Font font = test::synthetic_font();
    const vram::Vram v = tally_vram();
    const auto first = fighters({1, 2, 3, 4, 5});
    const auto second = fighters({5, 1});
    vs_zendrak::VsSelect s = vs_zendrak::build_rosters(first, second, 1);
    vs_zendrak::select_step(s, vs_zendrak::kPadSquare);  // player 1 takes entry 1 (kind 2)
    const vs_zendrak::SelectScreen screen{nullptr, &s, {first, second}};
    const Bytes px = vs_zendrak::render(screen, tables, font, v).value();
    // Player 1's grid: row 0's four portraits (kinds 1..4) at x 24 + 34 c, y 43;
    // the team slot with kind 2 at (21, 165).
    EXPECT_EQ(rgba_at(px, 24, 43), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 24 + 34, 43), opaque15(kBlue));
    EXPECT_EQ(rgba_at(px, 21, 165), opaque15(kBlue));
    // Player 2's panel beside it: kind 5 first, its cursor row lit.
    EXPECT_EQ(rgba_at(px, 180, 43), opaque15(0x7c1f));
    EXPECT_EQ(rgba_at(px, 172, 41), (Rgba{0x80, 0x80, 0x30, 255}));
    // Player 1's team is complete: its row is no longer lit, its line shows.
    EXPECT_EQ(rgba_at(px, 16, 41), (Rgba{0x40, 0x40, 0x48, 255}));
    EXPECT_TRUE(any_of_colour(px, kWhite, 16, 142, 60, 12));
    EXPECT_FALSE(any_of_colour(px, kWhite, 172, 142, 60, 12));

    // The battle-count menu in place of the panels: three choices, the
    // first lit.
    const vs_select::VsMenu menu = vs_select::new_menu(5, 5);
    const Bytes m = vs_zendrak::render({&menu, nullptr, {first, second}}, tables, font, v).value();
    EXPECT_EQ(rgba_at(m, 97, 109), (Rgba{0xe0, 0xc0, 0x40, 255}));
    EXPECT_EQ(rgba_at(m, 145, 109), (Rgba{0x40, 0x40, 0x60, 255}));
    EXPECT_EQ(rgba_at(m, 193, 109), (Rgba{0x40, 0x40, 0x60, 255}));
    EXPECT_NE(rgba_at(m, 241, 109), (Rgba{0x40, 0x40, 0x60, 255}));
    EXPECT_NE(rgba_at(m, 24, 43), opaque15(kGreen));
}

}  // namespace
}  // namespace kq
