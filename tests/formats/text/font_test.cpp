/*
 * Builds a synthetic font, writes it into a small PS-X executable and checks that the loader gives
 * back the same data, or the right message when the file is damaged. The string and table readers
 * that work on a parsed header are then tested at the exact edges of the text section. The drawing
 * tests skip the executable: they pass the synthetic font straight to the glyph and string drawers
 * and compare the bytes left in a layer with cells computed here from the glyph rows. The rest
 * covers advance widths, item names and tints, including indices past their tables.
 */
#include "formats/text/font.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"

namespace kq {
namespace {

using Bytes = std::vector<std::uint8_t>;
using font::TextLayer;
using test::ExeBuilder;

// Writes the font into a fresh executable image, so a test can change one field of the font, load
// the image and compare against the same struct.
Bytes font_exe(const font::Font& f) {
    ExeBuilder exe;
    test::put_font(exe, f);
    return exe.build();
}

TEST(FontLoad, ReadsEveryPartFromTheExecutable) {
    font::Font f = test::synthetic_font();
    f.item_names[3] = {};  // a zero pointer in a table gives an empty name
    const auto loaded = font::load_font(font_exe(f));
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->codes, f.codes);
    EXPECT_EQ(loaded->glyphs, f.glyphs);
    EXPECT_EQ(loaded->clut, f.clut);
    EXPECT_EQ(loaded->tints, f.tints);
    EXPECT_EQ(loaded->creature_names, f.creature_names);
    EXPECT_EQ(loaded->item_names, f.item_names);
    EXPECT_EQ(loaded->move_names, f.move_names);
    EXPECT_EQ(loaded->speaker_names, f.speaker_names);
    EXPECT_EQ(loaded->names_70, f.names_70);
    EXPECT_EQ(loaded->track_names, f.track_names);
    EXPECT_EQ(loaded->code18_names, f.code18_names);
}

// Each case damages one thing and expects the message of the lowest-level reader to reach the
// caller of load_font unchanged.
TEST(FontLoad, PassesTheFirstFailureUp) {
    const font::Font f = test::synthetic_font();
    struct Case {
        const char* what;
        Bytes exe;
        std::string message;
    };
    ExeBuilder short_text;  // the text ends before the tints
    test::put_font(short_text, f);
    // The size counts from the load address, so this makes 0x8013575c the first address outside
    // the text. The end is exclusive: a read that starts there must fail.
    short_text.header_text_size(0x8013575c - ExeBuilder::kDefaultTextAddress);
    ExeBuilder bad_pointer;  // a creature name outside the text
    test::put_font(bad_pointer, f);
    // Pointers are four bytes, so + 4 is the second entry of the table. The first stays valid,
    // which shows that the loader looks past entry 0.
    bad_pointer.put_u32(font::kCreatureNamesTable + 4, 0x90000000);
    const Case cases[] = {
        {"no header", Bytes(100, 0), "not a PS-X EXE"},
        {"short text", short_text.build(), "0x8013575c is outside the executable"},
        {"bad pointer", bad_pointer.build(), "string 0x90000000 is outside the executable"},
    };
    for (const Case& c : cases) {
        const auto loaded = font::load_font(c.exe);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error().message, c.message) << c.what;
    }
}

TEST(ExeStrings, AddressRulesAndMessages) {
    // The text covers 0x80100000 to 0x801000ff. The cases below sit on either side of those two
    // limits.
    ExeBuilder b(0x80100000, 0x100);
    b.put(0x80100010, std::string("abc"));
    b.put_u8(0x80100013, 0);
    b.put(0x801000fc, std::string("tail"));  // runs to the end of the file without a zero
    // A table of three pointers: a good string, a null and an unterminated string. Reading two
    // entries succeeds and reading three fails, so the count alone decides whether the bad one is
    // reached.
    b.put_u32(0x80100020, 0x80100010);
    b.put_u32(0x80100024, 0);
    b.put_u32(0x80100028, 0x801000fc);
    const Bytes file = b.build();
    const auto header = exe::parse_psx_exe(file);
    ASSERT_TRUE(header);

    const auto s = font::exe_string(file, *header, 0x80100010);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (Bytes{'a', 'b', 'c'}));

    struct Case {
        const char* what;
        Result<Bytes> got;
        std::string message;
    };
    // The end checks are one byte apart: 0x801000f0 + 17 is 0x80100101, one past the end at
    // 0x80100100, while the read of 16 further down ends exactly there and is accepted.
    const Case cases[] = {
        {"below the load address", font::exe_string(file, *header, 0x800fffff),
         "string 0x800fffff is outside the executable"},
        {"past the text", font::exe_string(file, *header, 0x80100100), "string 0x80100100 is outside the executable"},
        {"no zero before the end", font::exe_string(file, *header, 0x801000fc), "unterminated string"},
        {"bytes past the end", font::exe_bytes(file, *header, 0x801000f0, 17),
         "0x801000f0+17 runs past the executable"},
        {"bytes below", font::exe_bytes(file, *header, 0x80000000, 1), "0x80000000 is outside the executable"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.got) << c.what;
        EXPECT_EQ(c.got.error().message, c.message) << c.what;
    }
    const auto bytes = font::exe_bytes(file, *header, 0x801000f0, 16);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u);

    // A null pointer becomes an empty string and keeps its place, so indices into the result still
    // match indices into the table.
    const auto two = font::exe_string_table(file, *header, 0x80100020, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<Bytes>{{'a', 'b', 'c'}, {}}));
    const auto three = font::exe_string_table(file, *header, 0x80100020, 3);
    ASSERT_FALSE(three);
    EXPECT_EQ(three.error().message, "unterminated string");
    // The size in the message is that of the whole table, 3 * 4 = 12 bytes. From 0x801000f8 that
    // reaches 0x80100104, so the range fails as one piece.
    const auto past = font::exe_string_table(file, *header, 0x801000f8, 3);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "0x801000f8+12 runs past the executable");
}

TEST(GlyphAdvance, ByCode) {
    struct Case {
        std::uint16_t code;
        std::size_t advance;
    };
    // Codes advance by 8 or 12 pixels. Most values here bracket a run at its ends: 0x824E and
    // 0x8259 give 12 while 0x824F and 0x8258, the first and last full-width digits, give 8. The
    // single-byte 0x0041 is not treated as a Latin letter and gets 12.
    const Case cases[] = {
        {0x8140, 8}, {0x8141, 12}, {0x8143, 8},  {0x8144, 8}, {0x8145, 12}, {0x8146, 8},  {0x8147, 12},
        {0x8148, 8}, {0x8149, 8},  {0x815E, 8},  {0x8166, 8}, {0x8169, 8},  {0x816A, 8},  {0x817B, 12},
        {0x817C, 8}, {0x817D, 12}, {0x824E, 12}, {0x824F, 8}, {0x8258, 8},  {0x8259, 12}, {0x8260, 8},
        {0x829A, 8}, {0x829B, 12}, {0x8340, 12}, {0x8341, 8}, {0x8394, 8},  {0x8395, 12}, {0x0041, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(font::glyph_advance(c.code), c.advance) << std::hex << c.code;
}

// The layer's bytes of the 12 x 11 cell at (x, y).
std::vector<std::uint8_t> cell(const TextLayer& layer, std::size_t x, std::size_t y) {
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < 11; ++r) {
        for (std::size_t c = 0; c < 12; ++c) out.push_back(layer.at(x + c, y + r));
    }
    return out;
}

// The expected cell, computed without the drawer. Each row is a 16-bit word read from bit 15
// downwards; a set bit is background (0) and a clear bit is ink. A row of 0x7fff gives one inked
// pixel in column 0, and the low four bits are not looked at.
std::vector<std::uint8_t> glyph_cell(const font::Glyph& g, std::uint8_t colour) {
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < 11; ++r) {
        for (std::size_t c = 0; c < 12; ++c) out.push_back((g[r] >> (15 - c)) & 1u ? 0 : colour);
    }
    return out;
}

TEST(DrawGlyph, CellsAdvancesAndEdges) {
    const font::Font f = test::synthetic_font();
    struct Case {
        const char* what;
        std::uint16_t code;
        std::size_t x, y;
        std::size_t advance;
        std::size_t glyph;  // kGlyphCount: nothing drawn
    };
    // Glyphs follow the order of the font's codes: ten digits first, so 0x8251 is glyph 2 and
    // 0x8260 is glyph 10. An unknown code draws glyph 187 but keeps the advance of its own code. A
    // position of 244 or more returns 0, whereas the space draws nothing and still advances 8.
    const Case cases[] = {
        {"a digit", 0x8251, 10, 20, 8, 2},
        {"a capital", 0x8260, 0, 0, 8, 10},
        {"unknown, wide", 0x8a00, 30, 30, 12, 187},
        {"unknown in the Latin run", 0x827A, 30, 30, 8, 187},
        {"unknown in the 0x8341 run", 0x8341, 30, 30, 8, 187},
        {"the fallback's own code is not searched", 0x8901, 30, 30, 12, 187},
        {"x 243 is drawn", 0x8260, 243, 0, 8, 10},
        {"y 243 is drawn", 0x8260, 0, 243, 8, 10},
        {"x 244 is dropped", 0x8260, 244, 0, 0, font::kGlyphCount},
        {"y 244 is dropped", 0x8260, 0, 244, 0, font::kGlyphCount},
        {"the full-width space", 0x8140, 40, 40, 8, font::kGlyphCount},
    };
    for (const Case& c : cases) {
        TextLayer layer;
        // 9 is neither the ink (3) nor the background (0), so each byte the drawer writes can be
        // told from one it left alone.
        std::fill(layer.bytes.begin(), layer.bytes.end(), 9);
        EXPECT_EQ(font::draw_glyph(f, layer, c.code, c.x, c.y, 3), c.advance) << c.what;
        if (c.glyph == font::kGlyphCount) {
            EXPECT_TRUE(std::all_of(layer.bytes.begin(), layer.bytes.end(), [](auto b) { return b == 9; })) << c.what;
            continue;
        }
        EXPECT_EQ(cell(layer, c.x, c.y), glyph_cell(f.glyphs[c.glyph], 3)) << c.what;
        std::size_t touched = 0;
        for (auto b : layer.bytes) touched += b != 9;
        // The comparison above already proves that all 12 * 11 = 132 bytes of the cell were
        // replaced, so this upper bound means nothing outside the cell changed.
        EXPECT_LE(touched, 132u) << c.what;  // only its own cell
    }
}

TEST(DrawGlyph, AllBackgroundGlyphClearsItsCell) {
    font::Font f = test::synthetic_font();
    // Set bits are background, so this glyph has no ink. It must still write zeros: background is
    // stored, not skipped.
    f.glyphs[0].fill(0xffff);
    TextLayer layer;
    std::fill(layer.bytes.begin(), layer.bytes.end(), 5);
    EXPECT_EQ(font::draw_glyph(f, layer, f.codes[0], 100, 100, 1), 8u);
    EXPECT_EQ(cell(layer, 100, 100), std::vector<std::uint8_t>(132, 0));
    // The cleared cell is 12 wide although the advance is only 8, so column 112 and row 111 are
    // the first ones left untouched.
    EXPECT_EQ(layer.at(112, 100), 5);
    EXPECT_EQ(layer.at(100, 111), 5);
}

TEST(DrawString, PairsStopsAndLoneBytes) {
    const font::Font f = test::synthetic_font();
    struct Case {
        const char* what;
        Bytes text;
        std::size_t end_x;
        std::vector<std::size_t> glyphs;  // in order from x 4
    };
    // Two bytes make one code, high byte first, and x starts at 4. For 82 00 82 60 the unknown
    // 0x8200 advances 12 and 0x8260 advances 8, so x ends at 4 + 12 + 8 = 24.
    const Case cases[] = {
        {"stops at a zero first byte", {0x82, 0x60, 0x00, 0x41}, 12, {10}},
        {"two letters", {0x82, 0x60, 0x82, 0x61}, 20, {10, 11}},
        {"a zero second byte does not stop", {0x82, 0x00, 0x82, 0x60}, 24, {187, 10}},
        {"a lone last byte pairs with 0", {0x82, 0x60, 0x82}, 24, {10, 187}},
        {"empty", {}, 4, {}},
    };
    for (const Case& c : cases) {
        TextLayer layer;
        EXPECT_EQ(font::draw_string(f, layer, c.text, 4, 7, 2), c.end_x) << c.what;
        // The same glyphs drawn one at a time from left to right. The order matters: cells are 12
        // wide and a letter advances 8, so the next cell overwrites the last four columns of the
        // one before. 0x8a00 serves for any code that falls back to glyph 187 with advance 12.
        TextLayer expected;
        std::size_t x = 4;
        for (std::size_t g : c.glyphs) {
            font::draw_glyph(f, expected, g == 187 ? 0x8a00 : f.codes[g], x, 7, 2);
            x += g == 187 ? 12 : 8;
        }
        EXPECT_EQ(layer, expected) << c.what;
    }
}

TEST(NameEntry, CopiesAnItemNameCutAtItsZero) {
    font::Font f = test::synthetic_font();
    f.item_names[1] = {0x82, 0x60, 0x00, 0x82, 0x61};
    f.item_names[2] = {};
    EXPECT_EQ(font::name_entry(f, 0), text::ascii_to_sjis("Meat"));
    EXPECT_EQ(font::name_entry(f, 1), (Bytes{0x82, 0x60}));
    EXPECT_EQ(font::name_entry(f, 2), Bytes{});
    EXPECT_EQ(font::name_entry(f, 128), Bytes{});
    // With three names left, index 3 is the first one past the list; it gives an empty name, not
    // an error.
    f.item_names.resize(3);
    EXPECT_EQ(font::name_entry(f, 3), Bytes{});
}

TEST(TintColour, IndexOrNeutral) {
    font::Font f = test::synthetic_font();
    f.tints[2] = {0x11, 0x22, 0x33};
    // The first tint byte ends up in the low byte of the colour word, hence 0x332211 from 11 22
    // 33.
    EXPECT_EQ(font::tint_colour(f, 2), 0x332211u);
    // 18 is the first index that gets the neutral grey, and ~0ull is the largest possible one, so
    // the range check must hold without index arithmetic that wraps.
    EXPECT_EQ(font::tint_colour(f, 18), 0x808080u);
    EXPECT_EQ(font::tint_colour(f, ~0ull), 0x808080u);
}

}  // namespace
}  // namespace kq
