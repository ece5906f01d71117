/*
 * Builds TIM files in memory and checks parsing, walking a file that holds several TIMs, uploading
 * to VRAM and converting to RGBA. Most cases start from one small valid 4-bit image and change a
 * single property, so that the expected message can have just one cause. Parsed records then go on
 * to the upload and conversion tests, where pixel values are worked out by hand from the index and
 * colour patterns. The last test draws pictures from a seeded generator and sends them through the
 * builder, the parser and the conversion.
 */
#include "formats/psx/tim.hpp"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

#include "base/bytes.hpp"
#include "support/tim_builder.hpp"

namespace kq::tim {
namespace {

using test::TimParts;

// Consecutive values make an entry's position visible in its colour: with first 0x0400, entry 15
// is 0x040f. The cast wraps at 16 bits.
std::vector<std::uint16_t> ramp(std::size_t count, std::uint16_t first) {
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(first + i);
    return out;
}

// A 4-bit 8 x 2 TIM at (x, y) with its 16-entry CLUT at (clut_x, clut_y).
TimParts small4(std::uint16_t x = 64, std::uint16_t y = 0, std::uint16_t clut_x = 0, std::uint16_t clut_y = 480,
                std::size_t clut_entries = 16) {
    std::vector<std::uint8_t> indices(16);
    // Indices run down from 15, so row 0 holds 15 to 8 and row 1 holds 7 to 0. Packed low nibble
    // first, the first four make 0xcdef and the last four 0x0123, the values that the upload tests
    // look for.
    for (std::size_t i = 0; i < 16; ++i) indices[i] = static_cast<std::uint8_t>(15 - i);
    return test::tim4(x, y, 8, 2, indices, clut_x, clut_y, ramp(clut_entries, 0x0400));
}

TEST(Tim, ParseRefusals) {
    struct Case {
        const char* what;
        // Applied to a fresh copy of the small 4-bit image, whose unedited form parses.
        std::function<void(TimParts&)> edit;
        const char* message;
    } cases[] = {
        {"wrong ID", [](TimParts& p) { p.id = 0x11; }, "not a TIM header"},
        {"flag bit 2", [](TimParts& p) { p.flags = 0x04; }, "unsupported TIM flags"},
        {"flag bit 4 with a CLUT", [](TimParts& p) { p.flags = 0x18; }, "unsupported TIM flags"},
        {"flag bit 31", [](TimParts& p) { p.flags = 0x80000008u; }, "unsupported TIM flags"},
        {"16-bit with a CLUT", [](TimParts& p) { p.flags = 0x0a; }, "TIM CLUT flag disagrees with pixel mode"},
        {"24-bit with a CLUT", [](TimParts& p) { p.flags = 0x0b; }, "TIM CLUT flag disagrees with pixel mode"},
        {"4-bit without a CLUT",
         [](TimParts& p) {
             // Bit 3 of the flags announces a CLUT and the low bits give the pixel mode. The block
             // is removed together with the bit, so the file agrees with its flags and the mode
             // alone makes it wrong.
             p.flags = 0x00;
             p.clut_rect.reset();
         },
         "TIM CLUT flag disagrees with pixel mode"},
        {"CLUT width 0",
         [](TimParts& p) {
             // The entries go as well, so that the payload agrees with the zero width and the
             // dimensions are what is refused.
             p.clut_rect->w = 0;
             p.clut.clear();
         },
         "invalid TIM dimensions"},
        {"image width 1025", [](TimParts& p) { p.image.w = 1025; }, "invalid TIM dimensions"},
        {"image height 0",
         [](TimParts& p) {
             p.image.h = 0;
             p.image_data.clear();
         },
         "invalid TIM dimensions"},
        {"image height 513", [](TimParts& p) { p.image.h = 513; }, "invalid TIM dimensions"},
        {"image length off by 2", [](TimParts& p) { p.image_length = 2 * 2 * 2 + 12 + 2; },
         "TIM block length disagrees with dimensions"},
        {"CLUT length off by 2", [](TimParts& p) { p.clut_length = 16 * 2 + 12 - 2; },
         "TIM block length disagrees with dimensions"},
        {"image length with a wrapped sum", [](TimParts& p) { p.image_length = 0xffffffffu; },
         "TIM block length disagrees with dimensions"},
        {"image payload short",
         [](TimParts& p) {
             // Seven of eight bytes remain. The length field is set to the 20 that a 2 x 2 block
             // needs, so the length check passes and the missing byte is what gets reported.
             p.image_data.pop_back();
             p.image_length = 2 * 2 * 2 + 12;
         },
         "truncated TIM block payload"},
        {"CLUT of 24 entries",
         [](TimParts& p) {
             // 24 entries match the new width, so the block itself is sound, but they make one and
             // a half palettes of 16.
             p.clut_rect->w = 24;
             p.clut = ramp(24, 1);
         },
         "TIM CLUT has incomplete palettes"},
    };
    for (const auto& c : cases) {
        TimParts parts = small4();
        c.edit(parts);
        auto tim = parse(test::build_tim(parts));
        ASSERT_FALSE(tim) << c.what;
        EXPECT_EQ(tim.error().message, c.message) << c.what;
    }
}

// The whole file has 72 bytes: 8 of header, a CLUT block of 12 + 32 and an image block of 12 + 8.
// The lengths below cut it on either side of these borders: 19 is one byte short of the CLUT block
// header, 20 has that header but no entries, and 63 is one byte short of the image block header.
TEST(Tim, ParseRefusalsOfShortFiles) {
    const test::Bytes whole = test::build_tim(small4());
    struct Case {
        std::size_t length;
        const char* message;
    } cases[] = {
        {0, "not a TIM header"},
        {7, "not a TIM header"},
        {8, "truncated TIM block header"},
        {19, "truncated TIM block header"},
        {20, "truncated TIM block payload"},
        {8 + 12 + 32 + 11, "truncated TIM block header"},
        {whole.size() - 1, "truncated TIM block payload"},
    };
    for (const auto& c : cases) {
        auto tim = parse(std::span(whole).first(c.length));
        ASSERT_FALSE(tim) << c.length;
        EXPECT_EQ(tim.error().message, c.message) << c.length;
    }
    // An 8-bit TIM needs whole palettes of 256.
    auto eight = parse(test::build_tim(test::tim8(0, 0, 2, 1, {0, 1}, 0, 500, ramp(16, 1))));
    // 16 entries would be a complete palette for a 4-bit image, so the required count depends on
    // the pixel mode.
    ASSERT_FALSE(eight);
    EXPECT_EQ(eight.error().message, "TIM CLUT has incomplete palettes");
    // A 24-bit image one VRAM pixel wide holds no whole pixel.
    auto narrow = parse(test::build_tim(test::tim16(0, 0, 1, 2, {1, 2})));
    // The control: the same block is valid as a 16-bit image, so the refusal below comes from the
    // mode alone.
    ASSERT_TRUE(narrow);
    TimParts p24 = test::tim16(0, 0, 1, 2, {1, 2});
    // Mode 3 without a CLUT is 24-bit. A row then has two bytes, fewer than the three of one
    // pixel.
    p24.flags = 0x03;
    auto none = parse(test::build_tim(p24));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "TIM image has no complete pixels");
}

TEST(Tim, ParseKeepsTheFields) {
    // The rectangles are in 16-bit units, so pixel_width depends on the depth: 2 units are 8
    // pixels at 4 bits and 4 pixels at 8 bits, and 1023 units are 2046 bytes or 682 pixels at 24
    // bits. Images without a CLUT have 0 palettes.
    struct Case {
        const char* what;
        TimParts parts;
        std::uint8_t bits;
        std::uint32_t pixel_width, palettes;
        Rect image;
        std::optional<Rect> clut;
    } cases[] = {
        {"4-bit", small4(64, 10, 32, 481), 4, 8, 1, {64, 10, 2, 2}, Rect{32, 481, 16, 1}},
        {"4-bit, two palettes", small4(64, 10, 32, 481, 32), 4, 8, 2, {64, 10, 2, 2}, Rect{32, 481, 16, 2}},
        {"8-bit",
         test::tim8(100, 200, 4, 1, {1, 2, 3, 4}, 0, 500, ramp(512, 0)),
         8,
         4,
         2,
         {100, 200, 2, 1},
         Rect{0, 500, 256, 2}},
        {"16-bit", test::tim16(1023, 511, 1, 1, {0x7fff}), 16, 1, 0, {1023, 511, 1, 1}, std::nullopt},
        {"24-bit w 4", test::tim24(0, 0, 2, 1, {1, 2, 3, 4, 5, 6}), 24, 2, 0, {0, 0, 3, 1}, std::nullopt},
        {"24-bit w 1023",
         test::tim24(0, 0, 682, 1, std::vector<std::uint8_t>(682 * 3, 9)),
         24,
         682,
         0,
         {0, 0, 1023, 1},
         std::nullopt},
    };
    // Widens the fifth case from 3 units to 4, which the builder function does not do by itself. A
    // row of 8 bytes still holds two pixels of 3 bytes, with two bytes over. The rectangle, the
    // data and the expected image have to change together.
    cases[4].parts.image = {0, 0, 4, 1};
    cases[4].parts.image_data = {1, 2, 3, 4, 5, 6, 0xee, 0xff};
    cases[4].image = {0, 0, 4, 1};
    for (auto& c : cases) {
        test::Bytes file = test::build_tim(c.parts);
        // Taken before the extra bytes are added, since the parsed size must not include them.
        const std::size_t size = file.size();
        file.insert(file.end(), 5, 0xab);  // the slice may go on past the TIM
        auto tim = parse(file);
        ASSERT_TRUE(tim) << c.what << ": " << tim.error().message;
        EXPECT_EQ(tim->bits, c.bits) << c.what;
        EXPECT_EQ(tim->pixel_width, c.pixel_width) << c.what;
        EXPECT_EQ(tim->palette_count, c.palettes) << c.what;
        EXPECT_EQ(tim->image, c.image) << c.what;
        EXPECT_EQ(tim->size, size) << c.what;
        // The payload is kept raw: the padding bytes 0xee and 0xff of the widened case are still
        // in it.
        EXPECT_EQ(tim->pixels, c.parts.image_data) << c.what;
        // Must stop the test on a mismatch, as the next lines dereference both optionals.
        ASSERT_EQ(tim->clut.has_value(), c.clut.has_value()) << c.what;
        if (c.clut) {
            EXPECT_EQ(tim->clut->rect, *c.clut) << c.what;
            EXPECT_EQ(tim->clut->entries, c.parts.clut) << c.what;
        }
    }
}

TEST(Tim, ParseBlock) {
    const test::Bytes file = test::build_tim(small4(64, 10, 32, 481));
    // The first block starts at offset 8, after the ID and the flags.
    auto clut = parse_block(file, 8);
    ASSERT_TRUE(clut);
    EXPECT_EQ(clut->rect, (Rect{32, 481, 16, 1}));
    EXPECT_EQ(clut->payload.size(), 32u);
    // The payload is a view into the file's own bytes, 12 past the block's start, and not a copy.
    // The file therefore has to outlive the block.
    EXPECT_EQ(clut->payload.data(), file.data() + 20);
    // 8 + 12 + 32. The end is an offset from the start of the file, so it can be passed on
    // directly to read the next block.
    EXPECT_EQ(clut->end, 52u);
    auto image = parse_block(file, clut->end);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rect, (Rect{64, 10, 2, 2}));
    EXPECT_EQ(image->end, file.size());
    // These offsets leave 0 bytes, 11 bytes (one short of a block header), and a value so near the
    // 64-bit limit that adding 12 wraps round to 7. A bounds check written as offset + 12 <= size
    // would accept that last one.
    for (std::uint64_t offset : {std::uint64_t{file.size()}, std::uint64_t{file.size()} - 11, ~std::uint64_t{0} - 4}) {
        auto none = parse_block(file, offset);
        ASSERT_FALSE(none) << offset;
        EXPECT_EQ(none.error().message, "truncated TIM block header");
    }
}

TEST(Tim, ParseAllAndUploadAll) {
    const test::Bytes first = test::build_tim(small4(64, 0, 0, 480));
    const test::Bytes second = test::build_tim(small4(128, 4, 16, 481));
    // The 100 zero bytes are no TIM header, so the walk ends there and reports them as left over.
    const test::Bytes file = test::concat({first, second, test::Bytes(100, 0)});

    const TimList list = parse_all(file);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].offset, 0u);
    EXPECT_EQ(list.entries[1].offset, first.size());
    EXPECT_EQ(list.entries[1].tim.image.x, 128);
    EXPECT_EQ(list.bytes_left, 100u);

    vram::Vram vram = vram::new_vram();
    auto count = upload_all(vram, file);
    ASSERT_TRUE(count) << count.error().message;
    EXPECT_EQ(*count, 2u);
    // Images: 8 x 2 pixels of indices 15, 14, ... packed low nibble first.
    EXPECT_EQ(vram.pixel(64, 0), 0xcdef);
    // The second unit of the second row, which holds the indices 3, 2, 1, 0.
    EXPECT_EQ(vram.pixel(65, 1), 0x0123);
    EXPECT_EQ(vram.pixel(128, 4), 0xcdef);
    EXPECT_EQ(vram.pixel(129, 5), 0x0123);
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(vram.pixel(i, 480), 0x0400 + i);
        EXPECT_EQ(vram.pixel(16 + i, 481), 0x0400 + i);
    }

    // An empty file, three bytes that begin like a TIM ID but are too few for a header, and bytes
    // that match nothing. Finding no TIM counts as success with a count of 0, not as an error.
    for (const test::Bytes& foreign : {test::Bytes{}, test::Bytes(3, 0x10), test::Bytes(64, 0xff)}) {
        const TimList none = parse_all(foreign);
        EXPECT_TRUE(none.entries.empty());
        EXPECT_EQ(none.bytes_left, foreign.size());
        vram::Vram untouched = vram::new_vram();
        EXPECT_EQ(upload_all(untouched, foreign).value(), 0u);
    }
}

TEST(Tim, UploadAllStopsAtTheFirstFailingUpload) {
    // The second image starts at x 1023 and is 2 wide, so it ends at 1025. The third would fit, so
    // its absence shows that the walk stopped.
    const test::Bytes file =
        test::concat({test::build_tim(small4(64, 0, 0, 480)), test::build_tim(small4(1023, 0, 16, 481)),
                      test::build_tim(small4(256, 0, 32, 482))});
    vram::Vram vram = vram::new_vram();
    auto count = upload_all(vram, file);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().message, "VRAM upload 2x2 at (1023,0) exceeds 1024x512");
    // Uploads made before the failure stay in the VRAM; nothing is rolled back.
    EXPECT_EQ(vram.pixel(64, 0), 0xcdef);  // the first TIM is in
    EXPECT_EQ(vram.pixel(0, 480), 0x0400);
    EXPECT_EQ(vram.pixel(1023, 0), 0);  // nothing of the second
    // The image goes in before the CLUT, so a refused image means that its CLUT, which would have
    // fitted, is not written either.
    EXPECT_EQ(vram.pixel(16, 481), 0);
    EXPECT_EQ(vram.pixel(256, 0), 0);  // nor of the third

    // A CLUT that does not fit fails after its image went in.
    vram::Vram clut_fails = vram::new_vram();
    // 1010 + 16 = 1026, two past the right edge.
    auto bad_clut = upload_all(clut_fails, test::build_tim(small4(64, 0, 1010, 480)));
    ASSERT_FALSE(bad_clut);
    EXPECT_EQ(bad_clut.error().message, "VRAM upload 16x1 at (1010,480) exceeds 1024x512");
    EXPECT_EQ(clut_fails.pixel(64, 0), 0xcdef);
}

TEST(Tim, UploadAt) {
    auto tim = parse(test::build_tim(small4(64, 0, 0, 480)));
    ASSERT_TRUE(tim);
    vram::Vram vram = vram::new_vram();
    // The given positions replace those stored in the file, and just the sizes come from the
    // record. The file's own places at (64, 0) and (0, 480) must stay empty, as checked below.
    ASSERT_TRUE(upload_at(vram, *tim, 500, 300, 48, 490));
    EXPECT_EQ(vram.pixel(500, 300), 0xcdef);
    EXPECT_EQ(vram.pixel(501, 301), 0x0123);
    EXPECT_EQ(vram.pixel(48 + 15, 490), 0x040f);
    EXPECT_EQ(vram.pixel(64, 0), 0);
    EXPECT_EQ(vram.pixel(0, 480), 0);

    auto image_out = upload_at(vram, *tim, 0, 511, 0, 0);
    ASSERT_FALSE(image_out);
    EXPECT_EQ(image_out.error().message, "VRAM upload 2x2 at (0,511) exceeds 1024x512");
    auto clut_out = upload_at(vram, *tim, 0, 0, 0, 512);
    ASSERT_FALSE(clut_out);
    EXPECT_EQ(clut_out.error().message, "VRAM upload 16x1 at (0,512) exceeds 1024x512");

    // A 16-bit image has no CLUT, so a position in the last corner of the VRAM cannot make the
    // upload fail.
    auto direct = parse(test::build_tim(test::tim16(0, 0, 1, 1, {0x1234})));
    ASSERT_TRUE(direct);
    ASSERT_TRUE(upload_at(vram, *direct, 7, 8, 1023, 511));  // the CLUT place is unused
    EXPECT_EQ(vram.pixel(7, 8), 0x1234);
}

// Red is in the low five bits, then green, then blue. A channel is widened so that 31 reaches 255:
// 16 becomes 132 and 8 becomes 66, where a plain shift by three would give 128 and 64. Bit 15 does
// not alter a colour, but it separates opaque black, 0x8000, from the transparent 0x0000.
TEST(Tim, ColourConversion) {
    struct Case {
        std::uint16_t colour;
        std::array<std::uint8_t, 4> rgba;
    } cases[] = {
        {0x0000, {0, 0, 0, 0}},         {0x8000, {0, 0, 0, 255}},   {0x7fff, {255, 255, 255, 255}},
        {0xffff, {255, 255, 255, 255}}, {0x001f, {255, 0, 0, 255}}, {0x03e0, {0, 255, 0, 255}},
        {0x7c00, {0, 0, 255, 255}},     {0x0421, {8, 8, 8, 255}},   {0x0010 | 0x0200 | 0x2000, {132, 132, 66, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(color_to_rgba(c.colour), c.rgba) << std::hex << c.colour;
}

TEST(Tim, ToRgbaReadsEachDepth) {
    // 4-bit: two palettes; each row byte holds two pixels, low nibble first.
    std::vector<std::uint16_t> clut = ramp(32, 0);
    // Both palettes define the indices 1 and 2 differently, so reading from the wrong palette
    // shows at once. In palette 0 they are opaque black and red, in palette 1 blue and
    // transparent.
    clut[1] = 0x8000;
    clut[2] = 0x001f;
    clut[16 + 1] = 0x7c00;
    clut[16 + 2] = 0;
    auto four = parse(test::build_tim(test::tim4(0, 0, 4, 1, {1, 2, 2, 1}, 0, 480, clut)));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->palette_count, 2u);
    EXPECT_EQ(to_rgba(*four, 0).value(), (test::Bytes{0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_EQ(to_rgba(*four, 1).value(), (test::Bytes{0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));

    // 8-bit: index = byte i, palette 1 starts at entry 256.
    std::vector<std::uint16_t> clut8(512, 0);
    clut8[255] = 0x03e0;
    // Pixel 1 has index 3, which palette 1 finds at entry 259. Index 255 is set in palette 0
    // alone, so each conversion yields one coloured and one transparent pixel.
    clut8[256 + 3] = 0x7fff;
    auto eight = parse(test::build_tim(test::tim8(0, 0, 2, 1, {255, 3}, 0, 480, clut8)));
    ASSERT_TRUE(eight);
    EXPECT_EQ(to_rgba(*eight, 0).value(), (test::Bytes{0, 255, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(to_rgba(*eight, 1).value(), (test::Bytes{0, 0, 0, 0, 255, 255, 255, 255}));

    // 16-bit: the semi-transparency bit alone is opaque black, 0 is transparent.
    auto direct = parse(test::build_tim(test::tim16(0, 0, 3, 1, {0x8000, 0x0000, 0x7fff})));
    ASSERT_TRUE(direct);
    EXPECT_EQ(to_rgba(*direct, 0).value(), (test::Bytes{0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}));

    // 24-bit, w 4: two pixels a row; the last two bytes of each 8-byte row are ignored.
    TimParts p24 = test::tim24(0, 0, 2, 2, std::vector<std::uint8_t>(12, 0));
    // The width and the data are replaced together: two rows of 4 units are 16 bytes.
    p24.image = {0, 0, 4, 2};
    p24.image_data = {1, 2, 3, 4, 5, 6, 0xee, 0xff, 7, 8, 9, 10, 11, 12, 0xee, 0xff};
    auto deep = parse(test::build_tim(p24));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->pixel_width, 2u);
    // The second row has to start at byte 8, the value 7. A reader that packed the rows without
    // padding would begin it at 0xee.
    EXPECT_EQ(to_rgba(*deep, 0).value(), (test::Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(Tim, ToRgbaPaletteRange) {
    auto two = parse(test::build_tim(small4(64, 0, 0, 480, 32)));
    auto one8 = parse(test::build_tim(test::tim8(0, 0, 2, 1, {0, 1}, 0, 480, ramp(256, 0))));
    auto direct = parse(test::build_tim(test::tim16(0, 0, 1, 1, {1})));
    ASSERT_TRUE(two && one8 && direct);
    struct Case {
        // Points into the optionals above, which live until the test ends.
        const Tim* tim;
        std::uint32_t palette;
        bool ok;
    } cases[] = {
        {&*two, 0, true},   {&*two, 1, true},    {&*two, 2, false},    {&*one8, 0, true},
        {&*one8, 1, false}, {&*direct, 0, true}, {&*direct, 1, false}, {&*two, 0xffffffffu, false},
    };
    // An image without a CLUT accepts palette 0 and refuses the others. The largest 32-bit index
    // guards the range check against arithmetic that wraps, as multiplying it by 16 would in 32
    // bits.
    for (const auto& c : cases) {
        auto rgba = to_rgba(*c.tim, c.palette);
        ASSERT_EQ(rgba.has_value(), c.ok) << int{c.tim->bits} << " palette " << c.palette;
        if (!c.ok) {
            EXPECT_EQ(rgba.error().message, "palette index out of range");
        }
    }

    // A record edited by hand that no longer matches its payload is refused.
    Tim edited = *two;
    // The rectangle still promises 8 bytes but 7 remain. The conversion has to check this itself,
    // since the fields can be changed after parsing.
    edited.pixels.pop_back();
    auto refused = to_rgba(edited, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "TIM record disagrees with its payload");
    Tim no_clut = *two;
    // palette_count still says 2, so the count alone does not prove that there is a CLUT.
    no_clut.clut.reset();
    EXPECT_FALSE(to_rgba(no_clut, 0));
}

// Random pictures written as TIMs by the test builder and read back must give
// the pictures again, after the five-bit quantisation for 4, 8 and 16 bits.
TEST(Tim, RoundTripOfPictures) {
    // The fixed seed gives the same pictures on each run, so a failure can be repeated. Adding,
    // removing or reordering draws changes the pictures that follow.
    std::mt19937 rng(1234);
    // The 4-bit widths are multiples of 4 and the 8-bit widths are even, so their rows fill whole
    // 16-bit units. The 24-bit widths 5 and 1 do not: 15 and 3 bytes a row need one more byte to
    // fill the last unit.
    struct Case {
        int bits;
        std::uint32_t width, height;
        std::size_t colours;  // distinct colours to draw from; 0: any
        bool transparency;
    } cases[] = {
        {4, 12, 7, 16, true},    {4, 64, 64, 15, false}, {8, 10, 9, 256, true},
        {8, 256, 3, 200, false}, {16, 13, 11, 0, true},  {16, 1024, 2, 0, false},
        {24, 5, 6, 0, false},    {24, 682, 3, 0, false}, {24, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        const std::string what = fmt::format("{}-bit {}x{}", c.bits, c.width, c.height);
        std::vector<std::array<std::uint8_t, 4>> palette;
        auto random_colour = [&] {
            std::array<std::uint8_t, 4> p{};
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(rng());
            // About one colour in five is transparent where the case allows it. Otherwise alpha is
            // 1 to 255, never 0, because any nonzero alpha counts as opaque.
            p[3] = (c.transparency && rng() % 5 == 0) ? 0 : static_cast<std::uint8_t>(1 + rng() % 255);
            // A 24-bit TIM stores no alpha and converts to 255, so the picture has to be opaque
            // for an exact comparison.
            if (c.bits == 24) p[3] = 255;
            return p;
        };
        // Palettes of distinct 15-bit colours (the builder counts those).
        std::set<std::uint16_t> seen;
        while (c.colours && palette.size() < c.colours) {
            auto p = random_colour();
            // Two 24-bit colours can fall on the same 16-bit value. The set refuses the second one
            // and the loop draws again, so the palette ends with exactly the requested number of
            // different entries.
            if (seen.insert(test::rgba_to_color(p[0], p[1], p[2], p[3])).second) palette.push_back(p);
        }
        test::RgbaPicture picture{c.width, c.height, {}};
        for (std::uint32_t i = 0; i < c.width * c.height; ++i) {
            // Cases with a colour count choose from the palette, so a picture never has more
            // colours than its depth can index. The direct-colour cases draw a new colour for each
            // pixel.
            const auto p = c.colours ? palette[rng() % palette.size()] : random_colour();
            picture.rgba.insert(picture.rgba.end(), p.begin(), p.end());
        }
        auto tim = parse(test::build_tim(test::tim_from_picture(picture, c.bits, 0, 0)));
        ASSERT_TRUE(tim) << what << ": " << tim.error().message;
        ASSERT_EQ(tim->pixel_width, c.width) << what;
        auto rgba = to_rgba(*tim, 0);
        ASSERT_TRUE(rgba) << what;
        // The five-bit loss is applied to the expected picture and not allowed for by a tolerance,
        // so the comparison below is exact.
        const test::RgbaPicture expected = c.bits == 24 ? picture : test::quantised(picture);
        ASSERT_EQ(rgba->size(), expected.rgba.size()) << what;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < rgba->size(); ++i) {
            // Counted instead of asserted, so one wrong picture gives a single failure with a
            // total and not one message per byte.
            if ((*rgba)[i] != expected.rgba[i]) ++wrong;
            // Quantisation moves a channel of an opaque pixel by less than 8.
            if (i % 4 != 3 && picture.rgba[i - i % 4 + 3] != 0) {
                ASSERT_LT(std::abs(int{(*rgba)[i]} - int{picture.rgba[i]}), 8) << what << " byte " << i;
            }
        }
        EXPECT_EQ(wrong, 0u) << what;
    }
}

}  // namespace
}  // namespace kq::tim
