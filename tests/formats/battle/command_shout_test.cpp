#include "formats/battle/command_shout.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/picture_probe.hpp"

namespace kq::command_shout {
namespace {

using test::AddressImage;
using test::Bytes;
using test::ExeBuilder;

constexpr std::uint32_t kBase = 0x80052ae0;
constexpr std::uint32_t kOverlaySize = 179124;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

AddressImage shout_overlay() {
    AddressImage o(kBase, kOverlaySize, 0x80070000);
    o.put_string_table(kNamesTable, std::vector<std::string>{"Fight", "Guard", "Rest", "Run", "Item", "Cheer", "Yell"});
    for (std::uint32_t i = 0; i < 40; ++i) o.put_u8(kBase + 166292 + i, static_cast<std::uint8_t>(i + 1));
    return o;
}

TEST(CommandShout, ReadsNamesTableAndRecords) {
    ExeBuilder exe;
    for (std::uint32_t i = 0; i < 20; ++i) exe.put_u8(kShoutTable + i, static_cast<std::uint8_t>(0x80 + i));
    exe.put(kShoutTable + 20, std::string("not read"));
    const auto t = load(shout_overlay().image(), exe.build());
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->names.size(), 7u);
    EXPECT_EQ(str(t->names[0]), "Fight");
    EXPECT_EQ(str(t->names[6]), "Yell");
    EXPECT_EQ(t->table[0], 0x80);
    EXPECT_EQ(t->table[19], 0x93);
    EXPECT_EQ(t->records[0][0], 1);
    EXPECT_EQ(t->records[0][19], 20);
    EXPECT_EQ(t->records[1][0], 21);
    EXPECT_EQ(t->records[1][19], 40);
}

TEST(CommandShout, Failures) {
    const Bytes exe = ExeBuilder().build();
    const Bytes full = shout_overlay().image();
    struct Case {
        const char* what;
        Bytes overlay;
        Bytes exe;
        const char* message;
    } cases[] = {
        {"bad executable", full, Bytes(16, 0), "not a PS-X EXE"},
        {"one byte short of the records", Bytes(full.begin(), full.begin() + 166331), exe,
         "the shout offsets are past BTL_REL.BIN"},
        {"overlay ends before the names", Bytes(100, 0), exe, "0x8007b438 is outside the overlay"},
        {"shout table outside the executable", full, ExeBuilder(0x80100000, 0x3b730).build(),
         "0x8013b730 is outside the executable"},
    };
    for (const Case& c : cases) {
        const auto t = load(c.overlay, c.exe);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
    const Bytes exact(full.begin(), full.begin() + 166332);
    EXPECT_TRUE(load(exact, exe));
}

}  // namespace
}  // namespace kq::command_shout

namespace kq::command_shout {
namespace {

using test::kClear;
using test::Rgba;
using test::rgba_at;

using Bounce = std::array<std::array<std::uint8_t, kRecordSize>, 2>;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr std::uint16_t kDot = 0x8260;    // 'A', 8 wide: a single inked texel at row 2, column 3
constexpr std::uint16_t kBlock = 0x8261;  // 'B', 8 wide: rows 0..10, columns 0..7 all inked

font::Font shout_font() {
    font::Font f = test::synthetic_font();
    f.glyphs[font::glyph_index(f, kDot)] = test::glyph_from_rows({"", "", "   #"});
    f.glyphs[font::glyph_index(f, kBlock)] = test::glyph_from_rows(std::vector<std::string>(11, "########"));
    return f;
}

Bytes codes(std::initializer_list<std::uint16_t> list) {
    Bytes out;
    for (const std::uint16_t c : list) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

Shout shout_of(Bytes text, std::uint64_t frame, std::int32_t x = 0, std::int32_t y = 0) {
    Shout s = build(text, x);
    s.y = y;
    s.frame = frame;
    return s;
}

// The inked (white) pixels' bounding box: x0, y0, x1, y1; all -1 when none.
std::array<int, 4> ink_box(const Bytes& p) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (rgba_at(p, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != kWhite) continue;
            if (box[0] < 0) box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    }
    return box;
}

TEST(CommandShoutText, ByCommandCode) {
    ShoutTables tables;
    for (const char* n : {"Go", "Run", "Hit", "Wait", "Bite", "Claw", "Yell"})
        tables.names.push_back(text::ascii_to_sjis(n));
    const std::vector<Bytes> moves = {text::ascii_to_sjis("Fire"), text::ascii_to_sjis("Ice"),
                                      text::ascii_to_sjis("Bolt")};
    struct Case {
        std::uint8_t code;
        const char* text;
    } cases[] = {{1, "Go"}, {7, "Yell"}, {8, "Fire"}, {10, "Bolt"}, {11, ""}, {0, ""}, {12, ""}, {255, ""}};
    for (const Case& c : cases) EXPECT_EQ(text(tables, c.code, moves), text::ascii_to_sjis(c.text)) << int{c.code};
}

TEST(CommandShoutText, BuildAndWidths) {
    const Shout s = build(codes({kDot, kBlock}), -30);
    EXPECT_EQ(s.first, codes({kDot, kBlock}));
    EXPECT_TRUE(s.second.empty());
    EXPECT_EQ(s.x, -30);
    EXPECT_EQ(s.y, kShoutY);
    EXPECT_EQ(s.frame, 0u);
    EXPECT_EQ(s.width, 16);
    // The second text starts at 4 pixels a byte of the first, down to a multiple of 8.
    EXPECT_EQ(text_width(codes({kDot, kDot, kDot}), codes({kDot})), 32);
    EXPECT_EQ(text_width(Bytes{0x82, 0x60, 0x82}, {}), 20);  // a lone byte is paired with 0: a 12-wide glyph
    EXPECT_EQ(text_width(Bytes{0x82, 0x60, 0x00, 0x82, 0x61}, {}), 8);
    EXPECT_EQ(text_width(Bytes(60, 0x8a), {}), 256);  // thirty 12-wide glyphs fill the buffer
}

TEST(CommandShoutText, ScaleAndBounce) {
    const double scales[] = {0.2, 0.4, 0.6, 0.8, 1.0, 1.0};
    for (std::uint64_t n = 0; n < 6; ++n) EXPECT_NEAR(shout_scale(n), scales[n], 0.001) << n;
    EXPECT_LT(shout_scale(0), 0.2);  // 819 / 4096
    EXPECT_EQ(shout_scale(1000), 1.0);

    Bounce b{};
    for (std::uint8_t i = 0; i < 20; ++i) {
        b[0][i] = i;
        b[1][i] = static_cast<std::uint8_t>(100 + i);
    }
    b[1][19] = 0xf9;
    EXPECT_EQ(bounce_offset(b, -40, 3), 3);  // the first table from y -40 down
    EXPECT_EQ(bounce_offset(b, 50, 19), 19);
    EXPECT_EQ(bounce_offset(b, -41, 0), 100);
    EXPECT_EQ(bounce_offset(b, -41, 25), -7);  // past frame 19 the last byte, read signed
}

TEST(CommandShoutRender, ShadowColourAndPlacement) {
    const font::Font font = shout_font();
    const Bounce still{};
    // "A" at full size: width 8, so source column c lies at screen 156 + c and row r at 114 + r.
    const auto p = render(shout_of(codes({kDot}), 4), still, font);
    ASSERT_EQ(p.size(), 307200u);
    EXPECT_EQ(rgba_at(p, 159, 116), kWhite);
    EXPECT_EQ(rgba_at(p, 160, 117), kBlack);
    EXPECT_EQ(rgba_at(p, 158, 116), kClear);
    EXPECT_EQ(rgba_at(p, 159, 117), kClear);
    EXPECT_EQ(ink_box(p), (std::array<int, 4>{159, 116, 159, 116}));

    // The bounce moves it down by its byte; a high shout reads the second table.
    Bounce bounce{};
    bounce[0][4] = 5;
    bounce[1][4] = 0xfe;
    EXPECT_EQ(rgba_at(render(shout_of(codes({kDot}), 4), bounce, font), 159, 121), kWhite);
    EXPECT_EQ(rgba_at(render(shout_of(codes({kDot}), 4, 10, -50), bounce, font), 169, 64), kWhite);

    // 5-bit channels widen as c x 2156535 >> 18: 1, 16 and 30 give 8, 131 and 246.
    font::Font tinted = font;
    tinted.clut[kShoutInk] = static_cast<std::uint16_t>(1 | 16 << 5 | 30 << 10);
    EXPECT_EQ(rgba_at(render(shout_of(codes({kDot}), 4), still, tinted), 159, 116), (Rgba{8, 131, 246, 255}));
    // A palette entry of 0 draws nothing, not even the shadow.
    tinted.clut[kShoutInk] = 0;
    const auto none = render(shout_of(codes({kDot}), 4), still, tinted);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 307200);
}

TEST(CommandShoutRender, GrowsFromAFifthOverFourFrames) {
    const font::Font font = shout_font();
    const Bounce still{};
    const Bytes text = codes({kBlock, kBlock, kBlock, kBlock});  // 32 x 11
    std::vector<int> widths;
    std::vector<int> heights;
    for (std::uint64_t n = 0; n < 6; ++n) {
        const auto box = ink_box(render(shout_of(text, n), still, font));
        ASSERT_GE(box[0], 0) << n;
        widths.push_back(box[2] - box[0] + 1);
        heights.push_back(box[3] - box[1] + 1);
    }
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_NEAR(widths[n], 32 * (n + 1) / 5.0, 1.5) << n;
        EXPECT_NEAR(heights[n], 11 * (n + 1) / 5.0, 1.5) << n;
    }
    EXPECT_EQ(widths[4], 32);
    EXPECT_EQ(heights[4], 11);
    EXPECT_EQ(widths[5], 32);
}

TEST(CommandShoutRender, OddTextsAndTheBufferEnd) {
    const font::Font font = shout_font();
    const Bounce still{};
    // "A" and a lone 0x82, drawn as 0x8200: the hollow box of unknown codes,
    // at source columns 8..19 of a 20-wide text (screen 158..169).
    const auto odd = render(shout_of(Bytes{0x82, 0x60, 0x82}, 4), still, font);
    EXPECT_EQ(rgba_at(odd, 158, 114), kWhite);
    EXPECT_EQ(rgba_at(odd, 169, 124), kWhite);
    EXPECT_EQ(rgba_at(odd, 163, 118), kClear);

    // Thirty boxes: the buffer's 256 columns hold 21 and a third of one; the
    // rest is cut off and the text is 256 wide (screen 32..287).
    const auto full = render(shout_of(Bytes(60, 0x8a), 4), still, font);
    EXPECT_EQ(rgba_at(full, 32, 114), kWhite);
    EXPECT_EQ(rgba_at(full, 287, 114), kWhite);  // column 255: the top row of the 22nd box
    EXPECT_EQ(rgba_at(full, 288, 115), kBlack);  // its shadow
    EXPECT_EQ(rgba_at(full, 288, 114), kClear);
    EXPECT_EQ(rgba_at(full, 289, 115), kClear);

    // Far off the screen nothing is written.
    const auto off = render(shout_of(Bytes(60, 0x8a), 4, 400, 0), still, font);
    EXPECT_EQ(std::count(off.begin(), off.end(), 0), 307200);
}

// A regression guard recorded from the code (and looked at): a shout at
// full size, left of the centre.
TEST(CommandShoutRender, Golden) {
    Shout s = build(text::ascii_to_sjis("Go for it"), -40);
    s.frame = 6;
    EXPECT_TRUE(test::matches_golden("command_shout", {320, 240, render(s, {}, test::synthetic_font())}));
}

}  // namespace
}  // namespace kq::command_shout
