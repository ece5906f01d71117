// Script text decoding, names, the line drawer and typed text.
#include <gtest/gtest.h>

#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "support/font_builder.hpp"

namespace kq {
namespace {

using Bytes = std::vector<std::uint8_t>;
using dialogue::DialogueText;
using dialogue::TextContext;

// The converter yields two-byte codes: sj("A") is 0x82 0x60, the same pair that the scripts below
// spell out by hand.
Bytes sj(const char* s) { return text::ascii_to_sjis(s); }

// Joins the parts in the order given. An empty part adds nothing, which the tab cases without a
// lead rely on.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// context.font points at this object's own font, so a copied Fixture would still refer to the
// original's; the tests build one in place and edit its context. Speaker 7 is listed twice on
// purpose: a lookup has to stop at the first entry, creature 2 "Fang", and not reach creature 1
// "Bolt".
struct Fixture {
    font::Font font = test::synthetic_font();
    std::array<std::uint8_t, 256> values{};
    TextContext context;

    Fixture() {
        values[3] = 42;
        values[4] = 1;    // creature 1 "Bolt", move 1 "Claw", item 1 "Fish"
        values[5] = 200;  // beyond every table
        values[6] = 0;
        context.speakers = {{7, 2}, {9, 1}, {7, 1}};
        context.font = &font;
        context.values = values;
        context.money = 1234;
        context.merit = 56;
        context.points = 789;
        context.partner_kind = 1;
    }
};

TEST(DecodeScriptText, OneAndTwoLines) {
    Fixture fx;
    const Bytes one = {0xee, 0xee, 0x82, 0x60, 13, 1, 0, 0, 0xee};
    // Decoding starts at offset 2, past the two filler bytes. The zero after 13 1 ends the text,
    // and 13 1 0 0 is consumed whole, so next_offset is 2 + 2 + 4 = 8 and the last 0xee is left
    // alone.
    const auto a = dialogue::decode_script_text(one, one.size(), 2, 255, fx.context);
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_EQ(*a, (DialogueText{{{0x82, 0x60, 0}}, 1, 8}));

    // The byte after the first 13 1 is not zero, so the text goes on. A line that is followed by
    // another keeps its 13 p pair, while the last line has it replaced by a single 0. The longest
    // line is counted in characters, here 2, not in bytes.
    const Bytes two = {0x82, 0x60, 13, 1, 0x82, 0x61, 0x82, 0x62, 13, 2, 0, 0};
    const auto b = dialogue::decode_script_text(two, two.size(), 0, 255, fx.context);
    ASSERT_TRUE(b) << b.error().message;
    EXPECT_EQ(*b, (DialogueText{{{0x82, 0x60, 13, 1}, {0x82, 0x61, 0x82, 0x62, 0}}, 2, 12}));
}

TEST(DecodeScriptText, TextsThatDoNotEndWell) {
    Fixture fx;
    // The end offset comes before the start, in the order decode_script_text takes them.
    struct Case {
        const char* what;
        Bytes script;
        std::uint64_t end;
        std::uint64_t start;
        std::string message;
    };
    // 2100 characters of two bytes make 4200 bytes. The text is properly ended, so only the
    // 4096-byte limit can reject it, and the different message shows which check fired.
    Bytes long_text;
    for (int i = 0; i < 2100; ++i) long_text.insert(long_text.end(), {0x82, 0x60});
    long_text.insert(long_text.end(), {13, 0, 0, 0});
    const Case cases[] = {
        {"13 is the last byte before the end", {0x82, 0x60, 13, 1, 0, 0}, 3, 0, "text at 0x0 runs past the script"},
        {"no byte after 13 p", {0x82, 0x60, 13, 1}, 4, 0, "text at 0x0 runs past the script"},
        {"the end cuts a character", {0x90, 0x82, 0x60, 13, 1, 0, 0}, 2, 1, "text at 0x1 runs past the script"},
        {"the end offset past the data", {0x82, 0x60}, 100, 0, "text at 0x0 runs past the script"},
        {"a control 3 cut short", {3, 1, 2}, 3, 0, "text at 0x0 runs past the script"},
        {"start past the end", {0x82, 0x60, 13, 1, 0, 0}, 6, 7, "text at 0x7 runs past the script"},
        {"more than 4096 bytes", long_text, long_text.size(), 0, "text at 0x0 does not end"},
    };
    for (const Case& c : cases) {
        const auto r = dialogue::decode_script_text(c.script, c.end, c.start, 255, fx.context);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
}

// Inserted names count towards the longest line, while inserted numbers and control pairs do not:
// "Tamer" and "Bolt" give 5 + 4 = 9, but "42" gives 0. Control 3 owns the three bytes after it, so
// a 13 among them must not be taken for a line end.
TEST(DecodeScriptText, InsertionsAndControls) {
    Fixture fx;
    const Bytes sp = {0x81, 0x40};
    struct Case {
        const char* what;
        Bytes items;
        Bytes want;
        std::uint64_t longest;
    };
    const Case cases[] = {
        {"number from a value", {4, 3}, sj("42"), 0},
        {"money in six cells", {10, 0}, cat({sp, sp, sj("1234")}), 0},
        {"merit in four cells", {11, 9}, cat({sp, sp, sj("56")}), 0},
        {"points without leading zeros", {16, 0}, sj("789"), 0},
        {"the zero codes", {19, 1, 20, 2, 21, 3}, sj("000"), 0},
        {"tamer and partner names", {5, 0, 6, 0}, cat({sj("Tamer"), sj("Bolt")}), 9},
        {"names by kind",
         {7, 4, 8, 4, 9, 4, 17, 6, 18, 6},
         cat({sj("Bolt"), sj("Claw"), sj("Fish"), sj("Song"), sj("Cup")}),
         19},
        {"a missing name", {7, 5}, {0x81, 0x48}, 1},
        {"control pairs are copied", {1, 5, 2, 7, 12, 0, 14, 0}, {1, 5, 2, 7, 12, 0, 14, 0}, 0},
        {"control 3 takes four bytes", {3, 9, 13, 0, 0x82, 0x60}, {3, 9, 13, 0, 0x82, 0x60}, 1},
        {"characters with first bytes 0 and 15", {0, 0x60, 15, 0, 22, 1}, {0, 0x60, 15, 0, 22, 1}, 3},
    };
    for (const Case& c : cases) {
        // The shared ending 13 9 0 0 becomes the single 0 added to the wanted bytes below.
        const Bytes script = cat({c.items, {13, 9, 0, 0}});
        const auto r = dialogue::decode_script_text(script, script.size(), 0, 255, fx.context);
        ASSERT_TRUE(r) << c.what << ": " << r.error().message;
        ASSERT_EQ(r->lines.size(), 1u) << c.what;
        EXPECT_EQ(r->lines[0], cat({c.want, {0}})) << c.what;
        EXPECT_EQ(r->longest_line, c.longest) << c.what;
        // The offset counts script bytes, not expanded ones: {4, 3} becomes two characters of four
        // bytes, yet the next text starts at 2 + 4 = 6.
        EXPECT_EQ(r->next_offset, c.items.size() + 4) << c.what;
    }
    // Names given by the scene win over the table.
    fx.context.tamer_name = sj("Ann");
    // A partner name that is set but empty inserts nothing; it does not fall back to "Bolt" from
    // the table. That leaves "Ann" plus the script's own "A", four characters.
    fx.context.partner_name = Bytes{};
    const Bytes script = {5, 0, 6, 0, 0x82, 0x60, 13, 0, 0, 0};
    const auto r = dialogue::decode_script_text(script, script.size(), 0, 255, fx.context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lines[0], cat({sj("AnnA"), {0}}));
    EXPECT_EQ(r->longest_line, 4u);
}

// A speaker other than 255 puts a header line before the text: colour code, name, back to colour
// 1, then a line break. The colour depends on how the name is found: 10 for the partner, 6 for the
// tamer, 7 for the speaker list and 5 for the rest. A missing name still gets its header, with
// 0x81 0x48 in its place.
TEST(DecodeScriptText, SpeakerHeaderLine) {
    Fixture fx;
    struct Case {
        std::uint8_t speaker;
        std::uint8_t colour;
        Bytes name;
    };
    const Case cases[] = {
        {252, 10, sj("Bolt")}, {253, 6, sj("Tamer")},  {7, 7, sj("Fang")},
        {9, 7, sj("Bolt")},    {8, 7, {0x81, 0x48}},   {200, 5, sj("Elder")},
        {201, 5, sj("Shop")},  {206, 5, {0x81, 0x48}}, {254, 5, {0x81, 0x48}},
    };
    const Bytes script = {0x82, 0x60, 13, 1, 0x82, 0x61, 13, 0, 0, 0};
    for (const Case& c : cases) {
        const auto r = dialogue::decode_script_text(script, script.size(), 0, c.speaker, fx.context);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->lines.size(), 3u);
        EXPECT_EQ(r->lines[0], cat({{1, c.colour}, c.name, {1, 1, 13, 0}})) << int{c.speaker};
        EXPECT_EQ(r->lines[2], (Bytes{0x82, 0x61, 0}));
        // Neither "Tamer" nor "Elder" raises the count, so the header is left out of the longest
        // line.
        EXPECT_EQ(r->longest_line, 1u);
    }
}

// The order matters, because the changes to the fixture add up. Clearing creature_names also takes
// away the tamer's name, as the default for 253 comes from that table.
TEST(SpeakerName, MissingEntries) {
    Fixture fx;
    EXPECT_EQ(dialogue::speaker_name(fx.context, 255), (Bytes{0x81, 0x48}));
    fx.context.partner_kind = 180;
    EXPECT_EQ(dialogue::speaker_name(fx.context, 252), (Bytes{0x81, 0x48}));
    fx.font.speaker_names[1] = {};
    EXPECT_EQ(dialogue::speaker_name(fx.context, 201), Bytes{});  // an empty entry stays empty
    fx.font.creature_names.clear();
    EXPECT_EQ(dialogue::speaker_name(fx.context, 253), (Bytes{0x81, 0x48}));
    EXPECT_EQ(dialogue::name_by_kind(fx.context, 5, 0), (Bytes{0x81, 0x48}));
    // This context is never given a font, so both lookups have to answer without one.
    TextContext bare;
    EXPECT_EQ(dialogue::name_by_kind(bare, 1, 0), (Bytes{0x81, 0x48}));
    EXPECT_EQ(dialogue::speaker_name(bare, 200), (Bytes{0x81, 0x48}));
}

TEST(DrawTextLine, TabsAndSpaces) {
    const font::Font f = test::synthetic_font();
    // The pen is moved with narrow digits (8 pixels) and wide unknown glyphs (12 pixels).
    const Bytes digit = {0x82, 0x4f};
    const Bytes wide = {0x8a, 0x00};
    // pen_after is where the digit following the tab must land, counted from the line's start. The
    // leads set the pen: digit, wide, digit is 8 + 12 + 8 = 28, and 28 + 80 = 108.
    const struct {
        Bytes lead;
        std::uint8_t tab;
        std::size_t pen_after;
    } cases[] = {
        {{}, 12, 0},                                                                   // pen 0: nothing
        {cat({digit}), 12, 104},                                                       // pen 8: 96 wide
        {cat({wide}), 12, 108},                                                        // pen 12: 104 - 8 * 1 wide
        {cat({digit, wide, digit}), 12, 108},                                          // pen 28: 104 - 8 * 3 wide
        {cat({wide, wide, wide, wide, wide, wide, wide, wide, wide}), 12, 108},        // pen 108: 4 into a column
        {{}, 14, 0},                                                                   // pen 0: nothing
        {cat({wide}), 14, 132},                                                        // pen 12
        {cat({digit}), 14, 8},                                                         // pen 8: floor(8 / 12) = 0
        {cat({wide, wide, wide, wide, wide, wide, wide, wide, wide, wide}), 14, 132},  // pen 120
    };
    for (const auto& c : cases) {
        font::TextLayer layer;
        const Bytes line = cat({c.lead, {c.tab, 0}, digit, {0}});
        dialogue::draw_text_line(f, layer, line, 0, 0, 1);
        // The expected layer is built without any tab, by placing the digit directly at pen_after.
        // Comparing whole layers then catches a wrong advance as well as stray pixels in the gap.
        font::TextLayer want;
        font::draw_string(f, want, c.lead, 0, 0, 1);
        font::draw_glyph(f, want, 0x824f, c.pen_after, 0, 1);
        EXPECT_EQ(layer, want) << int{c.tab} << " to " << c.pen_after;
    }
    // Tabs and spaces clear the layer under them, 12 rows, to the layer's edge.
    font::TextLayer layer;
    // The layer starts out as 7 everywhere so that cleared texels can be told from untouched ones.
    std::fill(layer.bytes.begin(), layer.bytes.end(), 7);
    // Drawing at y 250 leaves room for 6 of the 12 rows, and the tab runs past x 256, so both
    // edges must clip. The loop starts at 190 and 245 to see that nothing left of or above the
    // start is touched.
    dialogue::draw_text_line(f, layer, Bytes{15, 0, 0x81, 0x40, 12, 0, 0}, 200, 250, 1);
    for (std::size_t x = 190; x < 256; ++x) {
        for (std::size_t y = 245; y < 256; ++y) {
            const bool cleared = x >= 200 && x < 256 && y >= 250;
            EXPECT_EQ(layer.at(x, y), cleared ? 0 : 7) << x << "," << y;
        }
    }
}

TEST(DrawTextLine, ColourCarriesAndEnds) {
    const font::Font f = test::synthetic_font();
    font::TextLayer layer;
    const Bytes first = {0x82, 0x60, 1, 0x25, 13, 1, 0x82, 0x61};
    // 0x25 comes back as 5, so the 0x20 bit is dropped. The colour is returned for the caller to
    // pass on to the next line.
    EXPECT_EQ(dialogue::draw_text_line(f, layer, first, 0, 0, 1), 5);  // 13 ends the line
    font::TextLayer want;
    font::draw_glyph(f, want, 0x8260, 0, 0, 1);
    EXPECT_EQ(layer, want);
    // Pair 2 9 and the four bytes of control 3 are skipped without moving the pen, so the second
    // letter lands at x 8. The 0 ends the line before the last character.
    const Bytes second = {0x82, 0x61, 2, 9, 3, 1, 2, 3, 0x82, 0x62, 0, 0x82, 0x63};
    EXPECT_EQ(dialogue::draw_text_line(f, layer, second, 0, 12, 5), 5);
    font::draw_glyph(f, want, 0x8261, 0, 12, 5);
    font::draw_glyph(f, want, 0x8262, 8, 12, 5);
    EXPECT_EQ(layer, want);
    // Colour 5 goes in and 1 comes out: a cut-off change falls back to colour 1 instead of keeping
    // the old one.
    EXPECT_EQ(dialogue::draw_text_line(f, layer, Bytes{1}, 0, 24, 5), 1);  // a colour change without its byte
}

// With the last argument false a call handles one item, and a colour change counts as an item of
// its own. With true it runs on through the next break, or up to '0'. Here 'R' lies at offset 6,
// 'W' at 9 and '0' at 12.
TEST(TypedText, StepsOneItemOrALine) {
    const font::Font f = test::synthetic_font();
    const Bytes letters = {'C', 3, 0x82, 0x60, 0x82, 0x61, 'R', 0x82, 0x62, 'W', 0x82, 0x63, '0', 0x82, 0x64};
    dialogue::TypedText t;
    t.text = letters;
    font::TextLayer layer;
    dialogue::step_typed_text(t, f, layer, false);
    EXPECT_EQ(t.colour, 3);
    EXPECT_EQ(t.position, 2u);
    EXPECT_EQ(t.pen_x, 0u);
    dialogue::step_typed_text(t, f, layer, false);
    EXPECT_EQ(t.position, 4u);
    EXPECT_EQ(t.pen_x, 8u);
    EXPECT_EQ(layer.at(0, 0), 3);                  // the capital's frame, in colour 3
    dialogue::step_typed_text(t, f, layer, true);  // the rest of the line and its break
    EXPECT_EQ(t.position, 7u);
    EXPECT_EQ(t.pen_x, 0u);
    EXPECT_EQ(t.pen_y, 12u);
    EXPECT_EQ(t.lines_shown, 1);
    EXPECT_EQ(t.lines_total, 1);
    EXPECT_EQ(t.wait, 0);
    dialogue::step_typed_text(t, f, layer, true);
    EXPECT_EQ(t.position, 10u);
    EXPECT_EQ(t.wait, 60);
    EXPECT_EQ(t.pen_y, 24u);
    EXPECT_EQ(t.lines_total, 2);
    // The wait of 60 set by 'W' does not hold this call back; the step itself makes no pause.
    dialogue::step_typed_text(t, f, layer, true);
    EXPECT_EQ(t.position, 12u);  // stops at '0' and stays there
    const dialogue::TypedText at_end = t;
    dialogue::step_typed_text(t, f, layer, true);
    dialogue::step_typed_text(t, f, layer, false);
    EXPECT_EQ(t, at_end);

    dialogue::TypedText tail;
    // A 'C' with nothing after it sets colour 1 and moves the position only to the end of the
    // text, not past it.
    tail.text = {'C'};
    tail.colour = 9;
    dialogue::step_typed_text(tail, f, layer, false);
    EXPECT_EQ(tail.colour, 1);
    EXPECT_EQ(tail.position, 1u);
}

}  // namespace
}  // namespace kq
