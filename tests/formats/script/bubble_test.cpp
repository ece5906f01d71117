/*
 * Builds small executable images in memory, writes known values at the addresses the loaders read,
 * and checks what the bubble and cloud loaders return. A test starts from a builder, patches in
 * its own bytes, calls build() and passes the result to load. Bubble tests start from bubble_exe,
 * because load follows a frame list pointer for each kind and fails on one outside the image.
 * Success is asserted before a result is dereferenced, so a failed load prints its message and
 * ends that test.
 */
#include "formats/script/bubble.hpp"

#include <gtest/gtest.h>

#include "formats/script/cloud.hpp"
#include "support/exe_builder.hpp"

namespace kq::bubble {
namespace {

using test::ExeBuilder;

// A 36-byte sprite record with the fields the converter reads.
void put_sprite(ExeBuilder& b, std::uint32_t at, std::uint8_t attribute, std::uint8_t w, std::uint8_t h,
                std::int16_t page, std::uint8_t u, std::uint8_t v, std::uint16_t clut_x, std::uint16_t clut_y,
                std::int16_t ax, std::int16_t ay) {
    b.put_u8(at + 3, attribute).put_u8(at + 8, w).put_u8(at + 10, h).put_i16(at + 12, page);
    b.put_u8(at + 14, u).put_u8(at + 15, v).put_u16(at + 16, clut_x).put_u16(at + 18, clut_y);
    b.put_i16(at + 24, ax).put_i16(at + 26, ay);
}

// Every kind's frame list is a single entry with step 0 at `list`, unless the
// test writes its own.
ExeBuilder bubble_exe(std::uint32_t list = 0x80139000) {
    ExeBuilder b;
    // The pointers are 4 bytes apart and all kinds share one list. A test that needs its own list
    // overwrites just that kind's pointer afterwards.
    for (std::uint32_t k = 0; k < kKindCount; ++k) b.put_u32(kFrameListsAddress + 4 * k, list);
    return b;
}

TEST(BubbleSprites, ConvertsTheRecordFields) {
    ExeBuilder b = bubble_exe();
    // Attribute 0x60: semi-transparent (bit 6), blend rate 2 (bits 4-5).
    put_sprite(b, kSpritesAddress + 36 * 11, 0x60, 16, 24, -5, 0xe0, 0x90, 0x3f0, 0x1e7, -8, 29);
    // Attribute 0x10 has bit 6 clear and 1 in bits 4-5, so this record is opaque with blend rate
    // 1.
    put_sprite(b, kExtraSpriteAddress, 0x10, 1, 2, 3, 4, 5, 16, 1, 6, 7);
    const auto a = load(b.build());
    ASSERT_TRUE(a) << a.error().message;
    // The clut packs y above x / 16: 0x1e7 << 6 is 0x79c0 and 0x3f0 >> 4 is 0x3f, giving 0x79ff.
    const SpriteRecord want{.semi_transparent = 1,
                            .blend_rate = 2,
                            .texture_page = -5,
                            .clut = (0x1e7 << 6) | (0x3f0 >> 4),
                            .anchor_x = -8,
                            .anchor_y = 29,
                            .width = 16,
                            .height = 24,
                            .u = 0xe0,
                            .v = 0x90};
    EXPECT_EQ(a->sprites[11], want);
    // A record nobody wrote must convert to all defaults, which also shows that record 11 did not
    // spill into others.
    EXPECT_EQ(a->sprites[0], SpriteRecord{});
    const SpriteRecord extra{.semi_transparent = 0,
                             .blend_rate = 1,
                             .texture_page = 3,
                             .clut = (1 << 6) | 1,
                             .anchor_x = 6,
                             .anchor_y = 7,
                             .width = 1,
                             .height = 2,
                             .u = 4,
                             .v = 5};
    EXPECT_EQ(a->extra_sprite, extra);
}

TEST(BubbleFrameLists, EndAfterTheFirstStepOfZeroOrLessOrAfterSixteen) {
    ExeBuilder b = bubble_exe();
    auto entry = [&](std::uint32_t list, std::uint32_t n, std::int16_t duration, std::int16_t step,
                     std::int16_t symbol) {
        // An entry is three 16-bit values, 6 bytes in all: duration, step, symbol.
        b.put_i16(list + 6 * n, duration).put_i16(list + 6 * n + 2, step).put_i16(list + 6 * n + 4, symbol);
    };
    b.put_u32(kFrameListsAddress + 4 * 1, 0x80139100);
    entry(0x80139100, 0, 10, 1, 3);
    // The entry with step -1 ends the list but is itself kept, so kind 1 has two entries.
    entry(0x80139100, 1, 12, -1, 4);
    entry(0x80139100, 2, 99, 1, 99);  // past the end
    b.put_u32(kFrameListsAddress + 4 * 2, 0x80139200);
    // Twenty entries with a positive step never end the list themselves, so the cap must: the last
    // one kept is number 15.
    for (std::uint32_t n = 0; n < 20; ++n) entry(0x80139200, n, 1, 1, static_cast<std::int16_t>(n));
    const auto a = load(b.build());
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_EQ(a->frame_lists[0], (std::vector<FrameEntry>{{0, 0, 0}}));
    EXPECT_EQ(a->frame_lists[1], (std::vector<FrameEntry>{{10, 1, 3}, {12, -1, 4}}));
    ASSERT_EQ(a->frame_lists[2].size(), kMaxFrameEntries);
    EXPECT_EQ(a->frame_lists[2].back(), (FrameEntry{1, 1, 15}));
}

TEST(BubbleTables, KeepsTheCyclesWobblesSineAndSceneTables) {
    ExeBuilder b = bubble_exe();
    b.put_u8(kCycleAAddress + 18, 3).put_u8(kCycleBAddress + 12, 4).put_u8(kCycleCAddress + 19, 5);
    b.put_u8(kCycleDAddress, 6);
    // Offsets are in bytes and these tables hold 16-bit values, so offset 26 is index 13; likewise
    // 256 in the sine table is index 128.
    b.put_i16(kWobbleUAddress + 26, -2).put_i16(kWobbleYAddress, 9);
    b.put_i16(kSineAddress + 256, 4096);
    // A group is four 16-bit values, so 8 * 176 + 6 is the last value of the last of 177 groups.
    b.put_i16(kGroupsAddress + 8 * 176 + 6, -77).put_i16(kValuesAddress + 2 * 179, 321);
    const auto a = load(b.build());
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_EQ(a->cycle_a[18], 3);
    EXPECT_EQ(a->cycle_b[12], 4);
    EXPECT_EQ(a->cycle_c[19], 5);
    EXPECT_EQ(a->cycle_d[0], 6);
    EXPECT_EQ(a->wobble_u[13], -2);
    EXPECT_EQ(a->wobble_y[0], 9);
    EXPECT_EQ(a->sine[128], 4096);
    // The size is asserted first because indexing a shorter vector would be undefined behaviour.
    ASSERT_EQ(a->groups.size(), 177u);
    EXPECT_EQ(a->groups[176][3], -77);
    ASSERT_EQ(a->values.size(), 180u);
    EXPECT_EQ(a->values[179], 321);
}

TEST(BubbleTables, AFrameListOutsideTheExecutableEndsTheLoad) {
    ExeBuilder b = bubble_exe();
    // One bad pointer, here for kind 5, fails the whole load, and the message names the address.
    b.put_u32(kFrameListsAddress + 4 * 5, 0x80000000);
    const auto a = load(b.build());
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().message, "0x80000000 is outside the executable");
    EXPECT_EQ(load(test::Bytes(100, 0)).error().message, "not a PS-X EXE");
}

TEST(CloudAssets, ReadsTheSpriteAndTheFourteenFrames) {
    ExeBuilder b;
    put_sprite(b, cloud::kSpriteAddress, 0x40, 32, 8, 12, 0, 200, 0x100, 0x1f0, 16, 4);
    for (std::uint32_t f = 0; f < 14; ++f) {
        b.put_u8(cloud::kUOffsetsAddress + f, static_cast<std::uint8_t>(8 * f));
        // f is unsigned, so -10 * f wraps; the cast keeps the low 16 bits, which gives -130 for f
        // = 13.
        b.put_i16(cloud::kHeightsAddress + 2 * f, static_cast<std::int16_t>(-10 * f));
        b.put_i16(cloud::kScalesAddress + 2 * f, static_cast<std::int16_t>(4096 + 100 * f));
        b.put_u8(cloud::kShadesAddress + f, static_cast<std::uint8_t>(128 - 9 * f));
    }
    const auto c = cloud::load(b.build());
    ASSERT_TRUE(c) << c.error().message;
    EXPECT_EQ(c->sprite.semi_transparent, 1);
    EXPECT_EQ(c->sprite.clut, (0x1f0 << 6) | (0x100 >> 4));
    EXPECT_EQ(c->sprite.v, 200);
    EXPECT_EQ(c->u_offsets[13], 104);
    EXPECT_EQ(c->heights[13], -130);
    EXPECT_EQ(c->scales[13], 4096 + 1300);
    EXPECT_EQ(c->shades[13], 128 - 117);

    // 0x80100000 + 0x2a914 is 0x8012a914, the very address in the error: the end of the image is
    // already outside it.
    const auto cut = cloud::load(ExeBuilder(0x80100000, 0x2a914).build());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message, "0x8012a914 is outside the executable");
}

}  // namespace
}  // namespace kq::bubble
