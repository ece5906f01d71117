/*
 * Loads glyph bitmaps, the palette, tints and name tables out of a PlayStation executable image,
 * and writes two-byte text into a 256 x 256 layer of colour indices. load_font parses the header
 * once and passes it with the same image to the readers, which leave the address checks to the exe
 * functions. Drawing then needs just the filled Font: draw_string pairs bytes into codes,
 * draw_glyph finds the bitmap through glyph_index and writes it, and the advance it returns moves
 * the pen.
 */
#include "formats/text/font.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::font {
namespace {

// The header's text bounds with the caller's image as the bytes.
exe::PsxExe with_image(const exe::PsxExe& header, std::span<const std::uint8_t> image) {
    exe::PsxExe view = header;
    view.bytes = image;
    return view;
}

}  // namespace

Result<Bytes> exe_bytes(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address,
                        std::uint64_t length) {
    return exe::read_bytes(with_image(header, image), address, length);
}

Result<Bytes> exe_string(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address) {
    return exe::read_string(with_image(header, image), address);
}

Result<std::vector<Bytes>> exe_string_table(std::span<const std::uint8_t> image, const exe::PsxExe& header,
                                            std::uint32_t address, std::uint32_t count) {
    return exe::read_string_table(with_image(header, image), address, count);
}

std::uint32_t tint_colour(const Font& font, std::uint64_t index) {
    if (index >= font.tints.size()) return 0x808080;
    const Tint& t = font.tints[index];
    // Red lands in the low byte: a tint of {0x80, 0x40, 0x20} gives 0x204080.
    return std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 | std::uint32_t{t[2]} << 16;
}

Result<Font> load_font(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe header, exe::parse_psx_exe(image));
    Font font;
    // Codes, glyphs and palette lie end to end: 376 bytes of codes from 0x80128848 reach
    // 0x801289c0, and 4136 bytes of glyphs from there reach 0x801299e8. Changing the glyph or row
    // count breaks that fit.
    KQ_TRY(const Bytes codes, exe_bytes(image, header, kCodesAddress, 2 * kGlyphCount));
    for (std::size_t i = 0; i < kGlyphCount; ++i) font.codes[i] = bytes::le16(codes.data() + 2 * i);
    KQ_TRY(const Bytes glyphs, exe_bytes(image, header, kGlyphsAddress, 2 * kGlyphRows * kGlyphCount));
    for (std::size_t i = 0; i < kGlyphCount; ++i) {
        for (std::size_t r = 0; r < kGlyphRows; ++r) {
            // Rows are stored glyph after glyph, 11 words each, so row 3 of glyph 2 is word 25, at
            // byte 50.
            font.glyphs[i][r] = bytes::le16(glyphs.data() + 2 * (i * kGlyphRows + r));
        }
    }
    KQ_TRY(const Bytes clut, exe_bytes(image, header, kClutAddress, 2 * font.clut.size()));
    for (std::size_t i = 0; i < font.clut.size(); ++i) font.clut[i] = bytes::le16(clut.data() + 2 * i);
    KQ_TRY(const Bytes tints, exe_bytes(image, header, kTintsAddress, 3 * kTintCount));
    font.tints.resize(kTintCount);
    for (std::size_t i = 0; i < kTintCount; ++i) font.tints[i] = {tints[3 * i], tints[3 * i + 1], tints[3 * i + 2]};

    struct Table {
        std::uint32_t address;
        std::uint32_t count;
        std::vector<Bytes>* out;
    };
    // Each address must stay paired with its own count. The pointers lead into the local `font`,
    // so the loop fills it in place before it is returned.
    const Table tables[] = {
        {kCreatureNamesTable, kCreatureNameCount, &font.creature_names},
        {kItemNamesTable, kItemNameCount, &font.item_names},
        {kMoveNamesTable, kMoveNameCount, &font.move_names},
        {kSpeakerNamesTable, kSpeakerNameCount, &font.speaker_names},
        {kNames70Table, kNames70Count, &font.names_70},
        {kTrackNamesTable, kTrackNameCount, &font.track_names},
        {kCode18NamesTable, kCode18NameCount, &font.code18_names},
    };
    for (const Table& t : tables) {
        KQ_TRY(*t.out, exe_string_table(image, header, t.address, t.count));
    }
    return font;
}

// The advance depends on the code alone, so a code the font lacks is drawn as the last glyph but
// moves by the rule for its own number. An advance of 8 is less than the 12 columns draw_glyph
// writes, so the next glyph overwrites the last four.
std::size_t glyph_advance(std::uint16_t code) {
    // Punctuation 0x8143..0x817C: these are narrow, the rest of the run wide.
    static constexpr std::uint16_t kNarrowPunctuation[] = {0x8143, 0x8144, 0x8146, 0x8148, 0x8149,
                                                           0x815E, 0x8166, 0x8169, 0x816A, 0x817C};
    if (code == 0x8140) return 8;
    if (code >= 0x8143 && code <= 0x817C) {
        return std::find(std::begin(kNarrowPunctuation), std::end(kNarrowPunctuation), code) !=
                       std::end(kNarrowPunctuation)
                   ? 8
                   : 12;
    }
    if ((code >= 0x824F && code <= 0x8258) || (code >= 0x8260 && code <= 0x829A) ||
        (code >= 0x8341 && code <= 0x8394)) {
        return 8;
    }
    return 12;
}

std::size_t glyph_index(const Font& font, std::uint16_t code) {
    // The search stops before the last entry and yields that position when nothing matches, so an
    // unknown code gives 187 and the result needs no further range check.
    const auto last = font.codes.end() - 1;
    return static_cast<std::size_t>(std::find(font.codes.begin(), last, code) - font.codes.begin());
}

std::size_t draw_glyph(const Font& font, TextLayer& layer, std::uint16_t code, std::size_t x, std::size_t y,
                       std::uint8_t colour) {
    constexpr std::size_t kLastStart = kLayerSize - kGlyphColumns - 1;  // 243
    // A cell starting at 243 covers columns 243 to 254, so no write leaves the layer. This test
    // precedes the one for the space, so a space beyond the limit also returns 0.
    if (x > kLastStart || y > kLastStart) return 0;
    if (code == 0x8140) return 8;
    const Glyph& glyph = font.glyphs[glyph_index(font, code)];
    for (std::size_t r = 0; r < kGlyphRows; ++r) {
        for (std::size_t c = 0; c < kGlyphColumns; ++c) {
            const bool background = (glyph[r] >> (15 - c)) & 1u;
            // Background writes 0 instead of skipping the pixel, so a glyph erases what its cell
            // held before.
            layer.at(x + c, y + r) = background ? 0 : colour;
        }
    }
    return glyph_advance(code);
}

std::size_t draw_string(const Font& font, TextLayer& layer, std::span<const std::uint8_t> text, std::size_t x,
                        std::size_t y, std::uint8_t colour) {
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (text[i] == 0) break;
        const std::uint8_t second = i + 1 < text.size() ? text[i + 1] : 0;
        // A dropped glyph adds 0, so once x passes 243 it stays there and the remaining text is
        // dropped too. Bytes 0x82 0x4F form code 0x824F, which moves x by 8.
        x += draw_glyph(font, layer, static_cast<std::uint16_t>(text[i] << 8 | second), x, y, colour);
    }
    return x;
}

Bytes name_entry(const Font& font, std::uint8_t index) {
    if (index >= font.item_names.size()) return {};
    const Bytes& entry = font.item_names[index];
    return Bytes(entry.begin(), std::find(entry.begin(), entry.end(), 0));
}

}  // namespace kq::font
