/*
 * Builds the battle tally screen as RGBA bytes. load_tables collects sprite records, portrait
 * frames and captions from the overlay and the executable. render writes the captions and fighter
 * names into a text layer, has tally_list describe the screen as sprite commands, draws them on a
 * canvas and applies the fade. Both functions place names through name_row and glyph_count, so a
 * change to either moves the written text and its lookup together.
 */
#include "formats/tournament/vs_tally.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/tournament/vs_zendrak.hpp"

namespace kq::vs_tally {

Result<VsTallyTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> executable) {
    VsTallyTables t;
    KQ_TRY(const auto sprites, vs_zendrak::overlay_range(overlay, kSpritesAddress, kSpriteCount * kSpriteSize));
    for (std::size_t i = 0; i < kSpriteCount; ++i) {
        // Four little-endian words and six single bytes make up the 14 bytes read of each record.
        // x and y are signed, so they can be negative.
        const std::uint8_t* r = sprites.data() + kSpriteSize * i;
        TallySprite& s = t.sprites[i];
        s.u = bytes::le16(r);
        s.v = bytes::le16(r + 2);
        s.x = static_cast<std::int16_t>(bytes::le16(r + 4));
        s.y = static_cast<std::int16_t>(bytes::le16(r + 6));
        s.clut_row = r[8];
        s.w = r[9];
        s.h = r[10];
        s.sw = r[11];
        s.sh = r[12];
        s.mode = r[13];
    }
    KQ_TRY(const auto kinds, vs_zendrak::overlay_range(overlay, kKindFramesAddress, kKindCount));
    std::copy(kinds.begin(), kinds.end(), t.kind_frames.begin());
    // The header has to be parsed before the two captions that come from the executable; the
    // middle one comes from the overlay.
    KQ_TRY(const exe::PsxExe header, exe::parse_psx_exe(executable));
    KQ_TRY(t.caption_top, font::exe_string(executable, header, kCaptionTopAddress));
    KQ_TRY(t.caption_mid, vs_zendrak::overlay_text(overlay, kCaptionMidAddress));
    KQ_TRY(t.caption_bottom, font::exe_string(executable, header, kCaptionBottomAddress));
    return t;
}

namespace {

using vs_select::fill_cmd;
using vs_select::quad_cmd;
using vs_select::SpriteCmd;
using vs_select::text_cmd;

constexpr std::size_t kRows = 5;
constexpr std::uint32_t kCaptionTopRow = 0;
constexpr std::uint32_t kCaptionMidRow = 12;
constexpr std::uint32_t kCaptionBottomRow = 240;
constexpr std::uint32_t kNameRow = 24;  // fighter r of column c at 24 + 12 (5 c + r)
constexpr std::uint32_t kLine = 12;
constexpr std::uint32_t kGlyphStep = 8;
constexpr std::size_t kNameGlyphs = 12;
constexpr std::uint8_t kSemiTransparent = 0x40;
constexpr std::size_t kSemiSprite = 10;
constexpr std::size_t kTextSprites = 4;

// Gives each name its own 12-line band in the text layer: column 1, row 4 lands at 24 + 12 * 9 =
// 132, so the names end at 144, well before the bottom caption at 240.
std::uint32_t name_row(std::size_t column, std::size_t row) {
    return kNameRow + kLine * static_cast<std::uint32_t>(kRows * column + row);
}

// Names hold two bytes a glyph. Counting stops at a zero first byte, at 12 glyphs or when no full
// pair is left, so a 5-byte name gives at most 2.
std::size_t glyph_count(const Bytes& name) {
    std::size_t n = 0;
    while (2 * n + 1 < name.size() && name[2 * n] != 0 && n < kNameGlyphs) ++n;
    return n;
}

}  // namespace

std::vector<SpriteCmd> tally_list(const rounds::BattleTally& tally, const VsTallyTables& tables,
                                  const std::array<std::span<const game_state::BattleRecord>, 2>& fighters) {
    std::vector<SpriteCmd> list;
    // The row being shown lights up while it ramps in and holds.
    if (tally.state <= 2 && tally.rows_shown < kRows && tally.rows_shown < tally.battles) {
        SpriteCmd lit =
            quad_cmd(kMarkPage, kMarkClut, 0, 160, 78, 24, 121, kRowY + kRowStep * tally.rows_shown, 78, 24);
        lit.semi = kSemiTransparent;
        list.push_back(lit);
    }
    for (std::size_t c = 0; c < 2; ++c) {
        const std::int32_t x = kColumnX + kColumnStep * static_cast<std::int32_t>(c);
        for (std::size_t r = 0; r < fighters[c].size() && r < kRows; ++r) {
            const game_state::BattleRecord& f = fighters[c][r];
            const std::int32_t y = kRowY + kRowStep * static_cast<std::int32_t>(r);
            // A zendrak index beyond the frame table gets the empty portrait instead of a read
            // past the table.
            list.push_back(f.zendrak < tables.kind_frames.size()
                               ? vs_zendrak::portrait_cmd(tables.kind_frames[f.zendrak], x, y)
                               : vs_zendrak::empty_portrait_cmd(x, y));
            // Only the glyphs in use are taken, 8 pixels each, so 5 glyphs are 40 wide; an empty
            // name adds no command.
            const std::size_t n = glyph_count(f.name);
            if (n > 0)
                list.push_back(text_cmd(0, name_row(c, r), x + 20, y + 2, static_cast<std::int32_t>(kGlyphStep * n),
                                        static_cast<std::int32_t>(kLine)));
        }
    }
    // A battle's marks show once its row has been shown.
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < kRows && k < tally.rows_shown; ++k) {
            const std::int32_t y = kRowY + kRowStep * static_cast<std::int32_t>(k);
            // Both kinds of mark go to the same spot of a row and differ only in u, 0 here and 16
            // below.
            if (tally.marks[c][k] != 0)
                list.push_back(quad_cmd(kMarkPage, kMarkClut, 0, 216, 16, 16, kMarkX[c], y, 16, 16));
            if (tally.marks[2 + c][k] != 0)
                list.push_back(quad_cmd(kMarkPage, kMarkClut, 16, 216, 16, 16, kMarkX[c], y, 16, 16));
        }
    }
    for (std::size_t c = 0; c < 2; ++c) {
        // Only the last digit of the wins is shown. Each digit is 8 wide, so 3 wins read from u =
        // 24.
        const std::uint32_t d = tally.wins[c] % 10u;
        list.push_back(quad_cmd(kMarkPage, kMarkClut, 8 * d, 232, 8, 15, kScoreX[c], kScoreY, 8, 15));
    }
    for (std::size_t c = 0; c < 2; ++c) {
        const std::int32_t x = kColumnX + kColumnStep * static_cast<std::int32_t>(c) - 2;
        for (std::size_t n = 0; n < kRows && n < tally.battles; ++n)
            list.push_back(fill_cmd(kPlateColour, x, 61 + kRowStep * static_cast<std::int32_t>(n), 140, 18));
    }
    for (std::size_t i = 0; i < tables.sprites.size(); ++i) {
        const TallySprite& s = tables.sprites[i];
        // The first four entries read from the text layer and keep their stored position, while
        // the rest are moved by 8 and 34.
        if (i < kTextSprites) {
            list.push_back(text_cmd(s.u, s.v, s.x, s.y, s.w, s.h));
            continue;
        }
        SpriteCmd q = quad_cmd(s.mode, static_cast<std::uint16_t>(0x7800 + s.clut_row), s.u, s.v, s.sw, s.sh, s.x + 8,
                               s.y + 34, s.w, s.h);
        if (i == kSemiSprite) q.semi = kSemiTransparent;
        list.push_back(q);
    }
    // The panels meet without a gap: the left one covers x 12 to 159 and the right one starts at
    // 160.
    list.push_back(fill_cmd(kLeftPanel, 12, 37, 148, 151));
    list.push_back(fill_cmd(kRightPanel, 160, 37, 148, 151));
    return list;
}

Result<Bytes> render(const rounds::BattleTally& tally, const VsTallyTables& tables,
                     const std::array<std::span<const game_state::BattleRecord>, 2>& fighters, const font::Font& font,
                     const vram::Vram& vram, std::uint8_t fade) {
    font::TextLayer layer;
    // The text must be in the layer before draw_list runs, because the text commands carry only
    // positions in it.
    font::draw_string(font, layer, tables.caption_top, 0, kCaptionTopRow, 1);
    font::draw_string(font, layer, tables.caption_mid, 0, kCaptionMidRow, 1);
    font::draw_string(font, layer, tables.caption_bottom, 0, kCaptionBottomRow, 1);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t r = 0; r < fighters[c].size() && r < kRows; ++r) {
            const Bytes& name = fighters[c][r].name;
            for (std::size_t i = 0; i < glyph_count(name); ++i) {
                // The first byte is the high half of the code: 0x82 and 0x60 give 0x8260.
                const auto code = static_cast<std::uint16_t>(name[2 * i] << 8 | name[2 * i + 1]);
                font::draw_glyph(font, layer, code, kGlyphStep * i, name_row(c, r), 1);
            }
        }
    }
    dialogue::Canvas canvas(320, 240);
    KQ_CHECK(vs_select::draw_list(tally_list(tally, tables, fighters), canvas, vram, layer, font));
    Bytes rgba = dialogue::canvas_to_rgba8(canvas);
    if (fade != 0) {
        // The fade counts in 160ths and is capped there, so the subtraction cannot wrap and 160 or
        // more gives black. At fade 40, keep is 120 and a value of 200 becomes 150. The fourth
        // byte of each pixel stays as it is.
        const unsigned keep = 160u - std::min<unsigned>(fade, 160u);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            for (std::size_t k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(rgba[i + k] * keep / 160u);
        }
    }
    return rgba;
}

}  // namespace kq::vs_tally
