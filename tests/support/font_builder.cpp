/*
 * Draws a font from rows of text and stores it in an executable image. synthetic_font takes its
 * digits from kDigits, its letters from letter and the other shapes from rows written in place,
 * and glyph_from_rows turns them all into bit masks. Glyph indices are handed out in the order of
 * the add calls, so moving a call moves every glyph after it. put_font then copies the finished
 * font, table by table, to fixed addresses.
 */
#include "support/font_builder.hpp"

#include "formats/text/text.hpp"

namespace kq::test {
namespace {

// Indexed by the digit itself. Each shape is 7 rows of 5 columns; synthetic_font adds the margin
// above and to the left.
const std::vector<std::string> kDigits[10] = {
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
};

// A pattern of its own for each letter: a frame open on one side and the
// bits of the letter's number across the middle rows.
font::Glyph letter(std::uint32_t n, bool small) {
    // Both sizes end up with 11 rows of 7 spaces after the resize below; a small letter differs in
    // that its frame starts at row 2.
    std::vector<std::string> rows(small ? 9 : 11, std::string(7, ' '));
    const std::size_t top = small ? 2 : 0;
    rows.resize(11, std::string(7, ' '));
    for (std::size_t c = 0; c < 6; ++c) rows[top][c] = '#';
    for (std::size_t r = top; r < 10; ++r) rows[r][0] = '#';
    for (std::size_t c = 0; c < 6; ++c) rows[9][c] = '#';
    // Bit b of n inks two texels in row top + 2 + b. For n = 5, bits 0 and 2 mark rows 2 and 4 of
    // a capital, or rows 4 and 6 of a small letter. Numbers up to 26 fit in five bits, and the
    // lowest mark, row 8, stays clear of the frame's bottom at row 9.
    for (std::size_t b = 0; b < 5; ++b) {
        if ((n >> b) & 1u) {
            rows[top + 2 + b][2] = '#';
            rows[top + 2 + b][3] = '#';
        }
    }
    // Only capitals get the right side, so a capital and a small letter of the same number differ
    // in shape as well as height.
    if (!small) {
        for (std::size_t r = 0; r < 10; ++r) rows[r][5] = '#';
    }
    return glyph_from_rows(rows);
}

}  // namespace

font::Glyph glyph_from_rows(const std::vector<std::string>& rows) {
    font::Glyph g;
    // A set bit is background and a cleared bit is ink, with column 0 in the top bit: the row "
    // ### " becomes 0x8fff. Short or absent rows stay background, and what exceeds the glyph's
    // size is ignored.
    g.fill(0xffff);
    for (std::size_t r = 0; r < rows.size() && r < font::kGlyphRows; ++r) {
        for (std::size_t c = 0; c < rows[r].size() && c < font::kGlyphColumns; ++c) {
            if (rows[r][c] == '#') g[r] = static_cast<std::uint16_t>(g[r] & ~(1u << (15 - c)));
        }
    }
    return g;
}

font::Font synthetic_font() {
    font::Font f;
    std::size_t i = 0;
    // Puts a code and its glyph at the same index i and moves on; the lookup of a glyph by code
    // rests on the two arrays staying parallel.
    const auto add = [&](std::uint16_t code, const font::Glyph& g) {
        f.codes[i] = code;
        f.glyphs[i] = g;
        ++i;
    };
    for (std::uint16_t d = 0; d < 10; ++d) {
        // The empty first row and the space before each row move the digit one texel down and
        // right.
        std::vector<std::string> rows = {""};
        for (const std::string& row : kDigits[d]) rows.push_back(" " + row);
        add(static_cast<std::uint16_t>(0x824F + d), glyph_from_rows(rows));
    }
    // Numbering from 1 gives 'A' at least one mark in its middle rows. Capitals take glyphs 10 to
    // 35 and small letters 36 to 61.
    for (std::uint16_t c = 0; c < 26; ++c) add(static_cast<std::uint16_t>(0x8260 + c), letter(c + 1u, false));
    for (std::uint16_t c = 0; c < 26; ++c) add(static_cast<std::uint16_t>(0x8281 + c), letter(c + 1u, true));
    add(0x8144, glyph_from_rows({"", "", "", "", "", "", "", "", "##", "##"}));
    add(0x8148, glyph_from_rows({" ### ", "#   #", "    #", "   # ", "  #  ", "  #  ", "", "  #  "}));
    add(0x8149, glyph_from_rows({"  #", "  #", "  #", "  #", "  #", "  #", "", "  #"}));
    add(0x8146, glyph_from_rows({"", "", "##", "##", "", "", "##", "##"}));
    while (i + 1 < font::kGlyphCount) add(static_cast<std::uint16_t>(0x8900 + i), glyph_from_rows({}));
    // The filling loop above stops one short of kGlyphCount, which leaves exactly the last glyph
    // for the box. Filler codes start at 0x8942, as 66 glyphs come before them, so 0x8901 stays
    // unique.
    std::vector<std::string> box(11, "#          #");
    box.front() = box.back() = "############";
    add(0x8901, glyph_from_rows(box));  // the fallback; its code is never searched

    // Palette: 0 black, 1 white, then colours that differ by channel.
    f.clut = {0x0000, 0x7fff, 0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f, 0x7fe0,
              0x4210, 0x0010, 0x0200, 0x4000, 0x1084, 0x2108, 0x318c, 0x56b5};
    f.tints.resize(font::kTintCount);
    for (std::size_t t = 0; t < font::kTintCount; ++t) {
        // Red rises and blue falls by 8 per tint: tint 3 is (0x58, 0x80, 0xa8).
        f.tints[t] = {static_cast<std::uint8_t>(0x40 + 8 * t), 0x80, static_cast<std::uint8_t>(0xc0 - 8 * t)};
    }
    // Replaces the (0x40, 0x80, 0xc0) that the loop gave tint 0 with equal channels.
    f.tints[0] = {0x80, 0x80, 0x80};
    // Fills a short list up to count with names made from their index, so the third move name is
    // "N2" and an empty list starts at "N0".
    const auto names = [](std::initializer_list<const char*> list, std::size_t count) {
        std::vector<font::Bytes> out;
        for (const char* s : list) out.push_back(text::ascii_to_sjis(s));
        while (out.size() < count) out.push_back(text::ascii_to_sjis("N" + std::to_string(out.size())));
        return out;
    };
    f.creature_names = names({"Tamer", "Bolt", "Fang"}, font::kCreatureNameCount);
    f.item_names = names({"Meat", "Fish"}, font::kItemNameCount);
    f.move_names = names({"Bite", "Claw"}, font::kMoveNameCount);
    f.speaker_names = names({"Elder", "Shop"}, font::kSpeakerNameCount);
    f.names_70 = names({}, font::kNames70Count);
    f.track_names = names({"Song"}, font::kTrackNameCount);
    f.code18_names = names({"Cup"}, font::kCode18NameCount);
    return f;
}

void put_font(AddressImage& exe, const font::Font& font) {
    for (std::size_t i = 0; i < font::kGlyphCount; ++i) {
        exe.put_u16(font::kCodesAddress + static_cast<std::uint32_t>(2 * i), font.codes[i]);
        for (std::size_t r = 0; r < font::kGlyphRows; ++r) {
            // Glyphs lie one after another without gaps, one halfword per row: with 11 rows, row 3
            // of glyph 2 is halfword 25, at byte 50.
            exe.put_u16(font::kGlyphsAddress + static_cast<std::uint32_t>(2 * (i * font::kGlyphRows + r)),
                        font.glyphs[i][r]);
        }
    }
    for (std::size_t i = 0; i < font.clut.size(); ++i) {
        exe.put_u16(font::kClutAddress + static_cast<std::uint32_t>(2 * i), font.clut[i]);
    }
    for (std::size_t i = 0; i < font.tints.size() && i < font::kTintCount; ++i) {
        exe.put(font::kTintsAddress + static_cast<std::uint32_t>(3 * i), font.tints[i]);
    }
    exe.put_string_table(font::kCreatureNamesTable, font.creature_names);
    exe.put_string_table(font::kItemNamesTable, font.item_names);
    exe.put_string_table(font::kMoveNamesTable, font.move_names);
    exe.put_string_table(font::kSpeakerNamesTable, font.speaker_names);
    exe.put_string_table(font::kNames70Table, font.names_70);
    exe.put_string_table(font::kTrackNamesTable, font.track_names);
    exe.put_string_table(font::kCode18NamesTable, font.code18_names);
}

}  // namespace kq::test
