/*
 * Exercises the model of video memory, 1024 by 512 pixels of 16 bits: bounded uploads and moves,
 * palette rows, texel lookup through page and palette words, and three fixed block readers. The
 * tests plant pixels directly through the set helper, run one operation, and compare single pixels
 * or the whole memory with an expected copy. A refused upload_rect or move_rect must leave the
 * memory as it was, while upload_cluts_row keeps the palettes it wrote before it failed. Expected
 * texels are worked out from the planted pattern without going through the sampler.
 */
#include "formats/psx/vram.hpp"

#include <gtest/gtest.h>
#include <string>

#include "base/bytes.hpp"

namespace kq::vram {
namespace {

using Bytes = std::vector<std::uint8_t>;

// w * h pixels with distinct values, as little-endian bytes.
Bytes ramp_bytes(std::size_t count, std::uint16_t first = 0x100) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) bytes::put_le16(out, static_cast<std::uint16_t>(first + i));
    return out;
}

// Writes straight into the row-major pixel array with no check of its own: an x of 1024 would land
// on the next row. Callers that wrap around must reduce x first, as SampleTexel does for its
// 256-entry palette.
void set(Vram& vram, std::uint32_t x, std::uint32_t y, std::uint16_t value) { vram.pixels()[y * kWidth + x] = value; }

TEST(Vram, NewVramIsZero) {
    const Vram vram = new_vram();
    EXPECT_EQ(vram.pixels().size(), 524288u);
    for (std::uint16_t p : vram.pixels()) ASSERT_EQ(p, 0);
}

// The limit applies to the far edge, so an empty rectangle at (1024, 512) passes although no pixel
// lies there. The 65535 row brings no data yet gets the bounds message, which shows that the
// bounds are checked before the size.
TEST(Vram, UploadBounds) {
    struct Case {
        std::uint16_t x, y, w, h;
        std::size_t bytes;
        const char* message;  // nullptr: succeeds
    } cases[] = {
        {0, 511, 1024, 1, 2048, nullptr},
        {1023, 0, 1, 512, 1024, nullptr},
        {1024, 0, 1, 1, 2, "VRAM upload 1x1 at (1024,0) exceeds 1024x512"},
        {0, 512, 1, 1, 2, "VRAM upload 1x1 at (0,512) exceeds 1024x512"},
        {1, 0, 1024, 1, 2048, "VRAM upload 1024x1 at (1,0) exceeds 1024x512"},
        {65535, 65535, 65535, 65535, 0, "VRAM upload 65535x65535 at (65535,65535) exceeds 1024x512"},
        {0, 0, 2, 2, 6, "VRAM upload size disagrees with its rectangle"},
        {0, 0, 2, 2, 10, "VRAM upload size disagrees with its rectangle"},
        {0, 0, 2, 2, 7, "VRAM upload size disagrees with its rectangle"},
        {0, 0, 0, 0, 0, nullptr},
        {1024, 512, 0, 0, 0, nullptr},
        {0, 0, 0, 5, 2, "VRAM upload size disagrees with its rectangle"},
    };
    for (const auto& c : cases) {
        const std::string what = fmt::format("{}x{} at ({},{}) with {} bytes", c.w, c.h, c.x, c.y, c.bytes);
        Vram vram = new_vram();
        const Vram before = vram;
        // Rounds up to whole pixels so an odd byte count can be cut from the front: 7 bytes need 4
        // pixels, or 8 bytes, of which the first 7 are passed.
        const Bytes data = ramp_bytes((c.bytes + 1) / 2);
        auto status = upload_rect(vram, c.x, c.y, c.w, c.h, std::span(data).first(c.bytes));
        if (c.message) {
            ASSERT_FALSE(status) << what;
            EXPECT_EQ(status.error().message, c.message) << what;
            EXPECT_TRUE(vram == before) << what << ": a failed upload wrote pixels";
        } else {
            // The streamed text is evaluated only if the expectation fails, so error() is not
            // called on a success.
            EXPECT_TRUE(status) << what << ": " << status.error().message;
        }
    }
}

TEST(Vram, UploadWritesRowsOfLittleEndianPixels) {
    Vram vram = new_vram();
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c};
    // 3 * 2 pixels take 12 bytes with no padding between rows, so the second row starts at byte 6
    // and (10, 21) reads 07 08 as 0x0807.
    ASSERT_TRUE(upload_rect(vram, 10, 20, 3, 2, data));
    EXPECT_EQ(vram.pixel(10, 20), 0x0201);
    EXPECT_EQ(vram.pixel(11, 20), 0x0403);
    EXPECT_EQ(vram.pixel(12, 20), 0x0605);
    EXPECT_EQ(vram.pixel(10, 21), 0x0807);
    EXPECT_EQ(vram.pixel(12, 21), 0x0c0b);
    // The pixels just right of and just below the rectangle must stay zero.
    EXPECT_EQ(vram.pixel(13, 20), 0);
    EXPECT_EQ(vram.pixel(10, 22), 0);

    // The same rectangle given as 16-bit values.
    Vram words = new_vram();
    const std::vector<std::uint16_t> pixels = {0x0201, 0x0403, 0x0605, 0x0807, 0x0a09, 0x0c0b};
    ASSERT_TRUE(upload_rect(words, 10, 20, 3, 2, std::span<const std::uint16_t>(pixels)));
    EXPECT_TRUE(words == vram);
    // Five values for six pixels: the size check covers the 16-bit form as well.
    auto short_run = upload_rect(words, 10, 20, 3, 2, std::span<const std::uint16_t>(pixels).first(5));
    ASSERT_FALSE(short_run);
    EXPECT_EQ(short_run.error().message, "VRAM upload size disagrees with its rectangle");
}

// Overlap is the hard part. Moving four pixels right by 2 with a simple left-to-right copy would
// read pixel 2 after pixel 0 had replaced it and leave 0, 1, 0, 1 instead of 0, 1, 2, 3.
TEST(Vram, MoveCarriesTheSourceAsItWas) {
    struct Case {
        const char* what;
        Position src;
        Size size;
        Position dst;
    } cases[] = {
        {"right by 2 in one row", {0, 0}, {4, 1}, {2, 0}},
        {"left by 2 in one row", {2, 0}, {4, 1}, {0, 0}},
        {"down by 1", {5, 5}, {3, 4}, {5, 6}},
        {"up and left", {6, 7}, {3, 4}, {5, 5}},
        {"onto itself", {5, 5}, {3, 3}, {5, 5}},
        {"apart", {0, 0}, {2, 2}, {1000, 500}},
        {"whole memory", {0, 0}, {1024, 512}, {0, 0}},
        {"empty", {1024, 512}, {0, 0}, {1024, 512}},
    };
    for (const auto& c : cases) {
        Vram vram = new_vram();
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) set(vram, x, y, static_cast<std::uint16_t>(0x1000 + y * 16 + x));
        }
        // The expected image takes its pixels from the untouched vram, not from itself, so an
        // overlap cannot disturb it. vram must therefore not be moved until this copy is complete.
        Vram expected = vram;
        for (std::uint32_t r = 0; r < c.size.h; ++r) {
            for (std::uint32_t i = 0; i < c.size.w; ++i) {
                set(expected, c.dst.x + i, c.dst.y + r, vram.pixel(c.src.x + i, c.src.y + r));
            }
        }
        ASSERT_TRUE(move_rect(vram, c.src, c.size, c.dst)) << c.what;
        EXPECT_TRUE(vram == expected) << c.what;
    }
}

TEST(Vram, MoveBounds) {
    struct Case {
        Position src;
        Size size;
        Position dst;
        const char* message;
    } cases[] = {
        {{1016, 0}, {16, 16}, {0, 0}, "VRAM move 16x16 [1016, 0] -> [0, 0] exceeds 1024x512"},
        {{0, 0}, {16, 16}, {0, 500}, "VRAM move 16x16 [0, 0] -> [0, 500] exceeds 1024x512"},
        {{0, 497}, {1, 16}, {0, 0}, "VRAM move 1x16 [0, 497] -> [0, 0] exceeds 1024x512"},
        {{0, 0}, {1, 1}, {1024, 0}, "VRAM move 1x1 [0, 0] -> [1024, 0] exceeds 1024x512"},
        {{65535, 0}, {65535, 1}, {0, 0}, "VRAM move 65535x1 [65535, 0] -> [0, 0] exceeds 1024x512"},
    };
    for (const auto& c : cases) {
        // The two marks make a partial move visible. In the first case (1020, 5) lies in the
        // source and would show up at (4, 5), while the 9 at (0, 0) lies in the destination and
        // would be overwritten.
        Vram vram = new_vram();
        set(vram, 1020, 5, 7);
        set(vram, 0, 0, 9);
        const Vram before = vram;
        auto status = move_rect(vram, c.src, c.size, c.dst);
        ASSERT_FALSE(status) << c.message;
        EXPECT_EQ(status.error().message, c.message);
        EXPECT_TRUE(vram == before) << c.message;
    }
}

// A palette is 16 entries, or 32 bytes, and palettes are laid side by side from x = 0. 40 bytes
// write one palette and then fail on the 8 left over. 64 palettes fill the row exactly, so the
// 65th fails at x = 1024 with the first 64 in place.
TEST(Vram, ClutRows) {
    struct Case {
        const char* what;
        std::size_t bytes;
        std::uint16_t y;
        std::size_t cluts_written;
        const char* message;  // nullptr: succeeds
    } cases[] = {
        {"two palettes", 64, 5, 2, nullptr},
        {"one and a remainder", 40, 5, 1, "CLUT rows are not 16 entries"},
        {"a remainder alone", 31, 5, 0, "CLUT rows are not 16 entries"},
        {"empty", 0, 5, 0, nullptr},
        {"a full row", 64 * 32, 511, 64, nullptr},
        {"one past the row", 65 * 32, 3, 64, "VRAM upload 16x1 at (1024,3) exceeds 1024x512"},
        {"row 512", 32, 512, 0, "VRAM upload 16x1 at (0,512) exceeds 1024x512"},
    };
    for (const auto& c : cases) {
        Vram vram = new_vram();
        // The ramp starts at 1, so pixel i must hold 1 + i and no written pixel can be mistaken
        // for an untouched zero.
        const Bytes data = ramp_bytes((c.bytes + 1) / 2, 1);
        auto status = upload_cluts_row(vram, std::span(data).first(c.bytes), c.y);
        if (c.message) {
            ASSERT_FALSE(status) << c.what;
            EXPECT_EQ(status.error().message, c.message) << c.what;
        } else {
            EXPECT_TRUE(status) << c.what << ": " << status.error().message;
        }
        Vram expected = new_vram();
        // When nothing is to be written the loop does not run, which also keeps set away from row
        // 512.
        for (std::size_t i = 0; i < c.cluts_written * 16; ++i)
            set(expected, static_cast<std::uint32_t>(i), c.y, static_cast<std::uint16_t>(1 + i));
        EXPECT_TRUE(vram == expected) << c.what;
    }
}

TEST(Vram, SampleTexel) {
    // Pages and palettes set up so every case reads a distinct pixel.
    Vram vram = new_vram();
    set(vram, 320, 0, 0x4321);       // 4-bit page 5, row 0
    set(vram, 320 + 63, 7, 0xba98);  // its last column, row 7
    // The palette named by CLUT word 32006: 500 * 64 + 6, that is row 500 and x = 6 * 16 = 96.
    for (std::uint32_t i = 0; i < 16; ++i) set(vram, 96 + i, 500, static_cast<std::uint16_t>(0x2000 + i));
    set(vram, 36, 300, 0x5a17);  // 8-bit page at 960 wraps to x 36 (row 256 + 44)
    // The palette starts at x = 1008, so its first 16 entries end the row and the rest continue at
    // x = 0 of the same row, not of the next one.
    for (std::uint32_t i = 0; i < 256; ++i) set(vram, (1008 + i) % 1024, 400, static_cast<std::uint16_t>(0x3000 + i));
    set(vram, 36, 45, 0x8000);          // a direct-colour texel as stored, bit 15 and all
    set(vram, 640 + 255, 255, 0x7fff);  // direct page 10, far corner

    // In a 4-bit page the lowest nibble is the leftmost texel: u = 255 is column 63, top nibble of
    // 0xba98, index 11, hence 0x200b. In the 8-bit page u = 200 lies 100 pixels into the page at
    // 960, and 1060 wraps to 36; the low byte 0x17 of 0x5a17 then picks 0x3017.
    struct Case {
        const char* what;
        std::uint16_t tsb, clut;
        std::uint32_t u, v;
        std::uint16_t texel;
    } cases[] = {
        {"4-bit nibble 0", 5, 32006, 0, 0, 0x2001},
        {"4-bit nibble 1", 5, 32006, 1, 0, 0x2002},
        {"4-bit nibble 2", 5, 32006, 2, 0, 0x2003},
        {"4-bit nibble 3", 5, 32006, 3, 0, 0x2004},
        {"4-bit last column", 5, 32006, 255, 7, 0x200b},
        {"4-bit u and v use their low 8 bits", 5, 32006, 256 + 2, 256, 0x2003},
        {"4-bit bits above the depth are ignored", 5 | 0x7e00 | 0x60, 32006, 0, 0, 0x2001},
        {"8-bit low byte, page 960 wraps", 0x80 | 0x10 | 15, 400 << 6 | 63, 200, 44, 0x3017},
        {"8-bit high byte, CLUT wraps", 0x80 | 0x10 | 15, 400 << 6 | 63, 201, 44, 0x305a},
        {"16-bit page 960 wraps", 0x100 | 15, 0, 100, 45, 0x8000},
        {"16-bit far corner", 0x100 | 10, 0, 255, 255, 0x7fff},
        {"16-bit reads zero", 0x100 | 10, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto texel = sample_texel(vram, c.tsb, c.clut, c.u, c.v);
        ASSERT_TRUE(texel) << c.what << ": " << texel.error().message;
        EXPECT_EQ(*texel, c.texel) << c.what;
    }

    // These words share depth bits 7 and 8 both set, which is refused whatever the other bits
    // hold.
    for (std::uint16_t tsb : {0x0180, 0x01ff, 0xff80}) {
        auto texel = sample_texel(vram, tsb, 0, 0, 0);
        ASSERT_FALSE(texel);
        EXPECT_EQ(texel.error().message, fmt::format("reserved texture depth in TSB 0x{:04x}", tsb));
    }
    // A literal text, so that the four-digit padding is not checked only against the same format
    // string.
    EXPECT_EQ(sample_texel(vram, 0x0180, 0, 0, 0).error().message, "reserved texture depth in TSB 0x0180");
}

TEST(Vram, WordFields) {
    // 30 is 16 + 14: bit 4 selects the lower half at y = 256 and 14 * 64 = 896.
    EXPECT_EQ(TexturePage(30).x(), 896u);
    EXPECT_EQ(TexturePage(30).y(), 256u);
    EXPECT_EQ(TexturePage(30).depth(), TexelDepth::Clut4);
    EXPECT_EQ(TexturePage(0x0100).depth(), TexelDepth::Direct15);
    EXPECT_EQ(TexturePage(0x0060).semi_transparency(), 3u);
    EXPECT_EQ(ClutWord(32006).x(), 96u);
    EXPECT_EQ(ClutWord(32006).y(), 500u);
    EXPECT_EQ(ClutWord(32528).x(), 256u);
    EXPECT_EQ(ClutWord(32528).y(), 508u);
    // The bits above the palette column would give row 1023; only nine of them count, which leaves
    // 511.
    EXPECT_EQ(ClutWord(0xffff).y(), 511u);
}

// Fills a 4-bit page with index (u + 3 v) & 15 and its palette with tag + index,
// then lists the blocks' texels in the documented order.
struct CaptureCase {
    // Positions in VRAM pixels, not texels: a 4-bit page is 64 pixels wide for 256 texels.
    std::uint32_t page_x, page_y, clut_x, clut_y;
    std::uint16_t tag;
    std::vector<std::array<std::uint32_t, 4>> blocks;  // u0, u1, v0, v1 inclusive
};

Vram capture_vram(const CaptureCase& c) {
    Vram vram = new_vram();
    // Adding 3 per row makes neighbouring rows differ, so a reader that mixes up rows or swaps u
    // and v gets wrong texels. For example (76, 183) holds (76 + 549) & 15 = 1 and reads as tag +
    // 1.
    for (std::uint32_t v = 0; v < 256; ++v) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint16_t packed = 0;
            for (std::uint32_t k = 0; k < 4; ++k)
                packed |= static_cast<std::uint16_t>(((4 * x + k + 3 * v) & 15) << (4 * k));
            set(vram, c.page_x + x, c.page_y + v, packed);
        }
    }
    for (std::uint32_t i = 0; i < 16; ++i) set(vram, c.clut_x + i, c.clut_y, static_cast<std::uint16_t>(c.tag + i));
    return vram;
}

// Lists texels block by block and, within a block, row by row with u running fastest. The order of
// the blocks in the case is therefore part of what is checked.
std::vector<std::uint16_t> expected_capture(const CaptureCase& c) {
    std::vector<std::uint16_t> out;
    for (const auto& b : c.blocks) {
        for (std::uint32_t v = b[2]; v <= b[3]; ++v) {
            for (std::uint32_t u = b[0]; u <= b[1]; ++u)
                out.push_back(static_cast<std::uint16_t>(c.tag + ((u + 3 * v) & 15)));
        }
    }
    return out;
}

TEST(Vram, FixedCaptures) {
    const CaptureCase icons{320, 0, 96, 500, 0x4100, {{76, 91, 183, 194}, {92, 107, 183, 194}, {108, 123, 183, 194}}};
    // The four 4x4 blocks tile an 8x8 square, top pair first and then the bottom pair. The palette
    // row is 492 here and 500 for the icons, and the tags differ, so texels taken through the
    // wrong palette do not match.
    const CaptureCase corners{
        320, 0,      96,
        492, 0x4200, {{120, 123, 144, 147}, {124, 127, 144, 147}, {120, 123, 148, 151}, {124, 127, 148, 151}}};
    // This block has 16 columns and the 5 rows 251 to 255, so 80 texels are expected. Its page and
    // palette positions are those that words 30 and 32528 decode to in WordFields.
    const CaptureCase sprite{896, 256, 256, 508, 0x4300, {{0, 15, 251, 255}}};

    auto a = read_icons_16x12(capture_vram(icons));
    ASSERT_TRUE(a);
    EXPECT_EQ(std::vector<std::uint16_t>(a->begin(), a->end()), expected_capture(icons));
    auto b = read_icons_4x4(capture_vram(corners));
    ASSERT_TRUE(b);
    EXPECT_EQ(std::vector<std::uint16_t>(b->begin(), b->end()), expected_capture(corners));
    auto s = read_sprite_16x16(capture_vram(sprite));
    ASSERT_TRUE(s);
    EXPECT_EQ(std::vector<std::uint16_t>(s->begin(), s->end()), expected_capture(sprite));
}

}  // namespace
}  // namespace kq::vram
