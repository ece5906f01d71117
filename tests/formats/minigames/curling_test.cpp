// The curling data: the tables, texts and sheet records read from
// KAR_REL.BIN and the executable, the table square root, and the random
// layout of a new match.

#include "formats/minigames/curling.hpp"

#include <gtest/gtest.h>

#include "formats/minigames/curling_draw.hpp"
#include "formats/text/text.hpp"
#include "support/curling_builder.hpp"
#include "support/error_text.hpp"
#include "support/psx_rng.hpp"

namespace kq::curling {
namespace {

using test::AddressImage;
using test::error_of;
using test::ExeBuilder;

// Copies the first bytes of the image to stand for a shorter file. The size must not be larger
// than the image, as nothing checks it here.
Bytes cut(const AddressImage& image, std::size_t size) {
    return Bytes(image.image().begin(), image.image().begin() + static_cast<std::ptrdiff_t>(size));
}

// ---------------------------------------------------------------------------
// Tables

TEST(CurlingTables, EachFieldComesFromItsAddress) {
    // Values written at the addresses themselves, not through the builder.
    AddressImage kar = test::kar_rel_image();
    // The offsets below show the element sizes: 2 bytes for the roots and weights, 1 for flags4
    // and the kinds, 4 for the model bases and obstacle places. Negative values make sure the
    // signed fields are read as signed.
    ExeBuilder exe;
    exe.put_i16(0x8011d460 + 2 * 191, 8176).put_i16(0x8013ba30 + 6, -7).put_u8(0x8013ba74 + 3, 9);
    exe.put_u16(0x8013ba7c, 0x2423).put_u8(0x8013ba7e, 37);
    // A ring is three 16-bit values, 6 bytes in all, so 6 * 3 + 4 is zones[3][2] and 2 is
    // zones[0][1].
    kar.put_i16(0x8005da58 + 6 * 3 + 4, 380).put_i16(0x8005da58 + 2, -1700);
    // A row of preferences is four 32-bit values: 16 bytes skip row 0, and 12 more reach the
    // fourth value of row 1.
    kar.put_i32(0x8005da38 + 16 + 12, 3).put_i32(0x8005d088 + 8, 24).put_u8(0x8005d094 + 9, 2);
    kar.put_i32(0x8005d0a0 + 4, -123456);
    const auto t = load_tables(kar.image(), exe.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->sqrt_table[191], 8176);
    EXPECT_EQ(t->weights[3], -7);
    EXPECT_EQ(t->flags4[3], 9);
    EXPECT_EQ(t->limit, 0x2423);
    EXPECT_EQ(t->limit_byte, 37);
    EXPECT_EQ(t->zones[3][2], 380);
    EXPECT_EQ(t->zones[0][1], -1700);
    EXPECT_EQ(t->preferences[1][3], 3);
    EXPECT_EQ(t->model_bases[2], 24);
    EXPECT_EQ(t->kinds[9], 2);
    EXPECT_EQ(t->obstacle_x[1], -123456);
}

// Compares whole tables, so a field that the loader misses or takes from the wrong place shows up
// as long as the sample gives it a distinct value.
TEST(CurlingTables, TheWrittenSampleReadsBack) {
    const auto images = test::curling_images();
    const auto t = load_tables(images.overlay.image(), images.exe.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(*t, test::curling_tables());
    const auto s = load_sheet_tables(images.overlay.image());
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(*s, test::curling_sheet_tables());
}

// Each loader asks only for the bytes it uses, so load_tables accepts a file that is too short for
// the sheet. The error names the start of the value that does not fit, not the first missing byte.
TEST(CurlingTables, OverlaySizesAndExecutableFaults) {
    const auto images = test::curling_images();
    const Bytes exe = images.exe.build();
    // The rings end at file byte 0xA270 = 41,584; the sheet's last kept
    // value at 0xA39C = 41,884.
    EXPECT_EQ(error_of(load_tables(cut(images.overlay, 41583), exe)), "0x8005da58 is past KAR_REL.BIN");
    EXPECT_EQ(error_of(load_tables(cut(images.overlay, 41584), exe)), "ok");
    EXPECT_EQ(error_of(load_sheet_tables(cut(images.overlay, 41883))), "0x8005db9a is past KAR_REL.BIN");
    EXPECT_EQ(error_of(load_sheet_tables(cut(images.overlay, 41884))), "ok");
    // This file ends exactly where the value at 0x8005dac0 begins, so everything before it was
    // read without trouble.
    EXPECT_EQ(error_of(load_sheet_tables(cut(images.overlay, 0xa2c0))), "0x8005dac0 is past KAR_REL.BIN");

    EXPECT_EQ(error_of(load_tables(images.overlay.image(), Bytes(4096, 0))), "not a PS-X EXE");
    // A text that ends before the weights, and one that ends inside them.
    EXPECT_EQ(error_of(load_tables(images.overlay.image(), ExeBuilder(0x80100000, 0x3ba00).build())),
              "0x8013ba30 is outside the executable");
    // Four bytes longer than the weights' start, so half of their 8 bytes are there. The message
    // then gives the length as well, which tells a cut table from one wholly outside.
    EXPECT_EQ(error_of(load_tables(images.overlay.image(), ExeBuilder(0x80100000, 0x3ba34).build())),
              "0x8013ba30+8 runs past the executable");
}

// ---------------------------------------------------------------------------
// Texts

TEST(CurlingTexts, TheWrittenSampleReadsBack) {
    const auto images = test::curling_images();
    const auto t = curling_draw::load_texts(images.overlay.image(), images.exe.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(*t, test::curling_texts());
    // One text spelled out, so the test does not rest only on the builder agreeing with itself.
    EXPECT_EQ(t->lines[1][60], text::ascii_to_sjis("S1 line 60"));
}

// Texts are read two bytes at a time and only the first byte of a pair is tested for the end. In
// 82 60 00 61 the zero starts the second pair and stops the text after 82 60, while in 82 00 it is
// a second byte and is kept. Without an end the reading stops at 256 bytes, or 128 pairs.
TEST(CurlingTexts, EndsAtAZeroThatStartsACode) {
    const struct {
        const char* what;
        Bytes stored;  // written with a zero after it
        Bytes read;
    } cases[] = {
        {"a plain text", {0x82, 0x60, 0x82, 0x61}, {0x82, 0x60, 0x82, 0x61}},
        {"a code whose second byte is 0", {0x82, 0x00, 0x82, 0x61}, {0x82, 0x00, 0x82, 0x61}},
        {"a zero that starts a code", {0x82, 0x60, 0x00, 0x61, 0x82, 0x62}, {0x82, 0x60}},
        {"256 bytes without an end", Bytes(300, 0x81), Bytes(256, 0x81)},
        {"256 bytes, then the end", Bytes(256, 0x82), Bytes(256, 0x82)},
    };
    for (const auto& c : cases) {
        auto images = test::curling_images();
        // put_pooled stores the bytes and gives back their address, which then replaces pointer 7
        // of the first table; pointers are 4 bytes each.
        images.overlay.put_u32(kLinePointers[0] + 4 * 7, images.overlay.put_pooled(c.stored));
        // A zero pointer means an empty text. It must not be followed, since address 0 lies in
        // neither image and would make the whole load fail.
        images.overlay.put_u32(kLinePointers[1] + 4 * 3, 0);  // a zero pointer
        const auto t = curling_draw::load_texts(images.overlay.image(), images.exe.build());
        ASSERT_TRUE(t) << c.what << ": " << t.error().message;
        EXPECT_EQ(t->lines[0][7], c.read) << c.what;
        EXPECT_TRUE(t->lines[1][3].empty()) << c.what;
    }
}

TEST(CurlingTexts, AnAddressPastTheOverlayIsReadFromTheExecutable) {
    // A text near the overlay's end: cut inside it, its bytes past the file
    // are asked of the executable, whose text does not hold them.
    auto images = test::curling_images();
    // The text fills the last 8 bytes of the overlay: three codes and the zero pair that ends
    // them.
    const std::uint32_t at = kOverlayBase + test::kKarRelSize - 8;
    images.overlay.put(at, Bytes{0x82, 0x60, 0x82, 0x61, 0x82, 0x62, 0, 0});
    images.overlay.put_u32(kLinePointers[1] + 4 * 60, at);
    const Bytes exe = images.exe.build();
    EXPECT_EQ(error_of(curling_draw::load_texts(images.overlay.image(), exe)), "ok");
    // With 4 bytes cut off, the first two codes still come from the overlay. The third, at
    // 0x8005f7fc, is looked up in the executable, so the source is chosen anew as the reading goes
    // on and not once for each text.
    EXPECT_EQ(error_of(curling_draw::load_texts(cut(images.overlay, test::kKarRelSize - 4), exe)),
              "0x8005f7fc is outside the executable");
    // The first line's text lies past a file cut inside the pointer table.
    EXPECT_EQ(error_of(curling_draw::load_texts(cut(images.overlay, 0x9fb4 + 100), exe)),
              "0x8005e000 is outside the executable");
    // Texts in the executable.
    auto in_exe = test::curling_images();
    in_exe.exe.put_u32(kPairPointers[1][1], 0x80200000);
    EXPECT_EQ(error_of(curling_draw::load_texts(in_exe.overlay.image(), in_exe.exe.build())),
              "0x80200000 is outside the executable");
    // The executable's header is checked even though the overlay is complete.
    EXPECT_EQ(error_of(curling_draw::load_texts(in_exe.overlay.image(), Bytes{})), "not a PS-X EXE");
}

// ---------------------------------------------------------------------------
// The table square root

TEST(CurlingRoot, ExactSquaresOfTheCurve) {
    // The roots are whole numbers rounded down, as 255 gives 15. The scaled form keeps 12 more
    // bits, so a root of 1 becomes 4096.
    const auto curve = test::curling_sqrt_curve();
    const struct {
        std::uint32_t n;
        std::int32_t root;
    } cases[] = {{0, 0}, {1, 1}, {4, 2}, {255, 15}, {256, 16}, {65536, 256}, {0x40000000, 32768}};
    for (const auto& c : cases) EXPECT_EQ(table_root(curve, c.n), c.root) << c.n;
    EXPECT_EQ(table_root_scaled(curve, 1), 4096);
    EXPECT_EQ(table_root_scaled(curve, 256), 16 * 4096);
    // Sums past 32 bits are held at the largest value instead of wrapping.
    EXPECT_GT(table_distance(curve, 70000, 0), 65000);
    // The sign is lost in squaring: 9 + 16 is 25, with root 5.
    EXPECT_EQ(table_distance(curve, -3, 4), 5);
}

// ---------------------------------------------------------------------------
// Layout

// The generator's words after `n` more steps.
std::uint32_t stepped(std::uint32_t x, int n) {
    // Unsigned 32-bit arithmetic wraps by itself, which is the modulus the generator needs. A
    // signed type would overflow here.
    for (int i = 0; i < n; ++i) x = x * 1103515245u + 12345u;
    return x;
}
// A draw is 15 bits from the upper half of the word, so it runs from 0 to 32767.
std::uint16_t value(std::uint32_t x) { return static_cast<std::uint16_t>((x >> 16) & 0x7fff); }

// The number of draws depends on the count: 14 up to the obstacles and 5 for their kinds make 19,
// and each obstacle placed adds two for x and z. Any later use of the same generator depends on
// this, so the unused draws must stay.
TEST(CurlingLayout, DrawsInOrderWithNoOneOrTwoObstacles) {
    CurlingTables t = test::curling_tables();
    t.kinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // so a kind shows its draw % 10
    const struct {
        std::uint16_t first;  // the first draw: the number placed is first % 3
        std::uint32_t placed;
        int draws;
    } cases[] = {{300, 0, 19}, {301, 1, 21}, {302, 2, 23}};
    for (const auto& c : cases) {
        // A state chosen so that the next draw gives c.first, which fixes the number of obstacles
        // through its remainder by 3.
        const std::uint32_t start = test::rng_state_for_value(c.first);
        std::uint32_t rng = start;
        const CurlingLayout layout = random_layout(t, 0, rng);
        // Comparing the generator's word after the call catches a missing or extra draw even where
        // its value is not used.
        EXPECT_EQ(rng, stepped(start, c.draws)) << c.placed;
        EXPECT_EQ(obstacle_count(layout), c.placed);
        // Draw 1 is the count, 2 unused, 3..7 the tamer's kinds, 8 unused,
        // 9..13 the opponent's, 14 unused, then the obstacles.
        for (std::uint32_t slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(layout.sides[0].stones[slot].kind, value(stepped(start, 3 + slot)) % 10) << slot;
            EXPECT_EQ(layout.sides[1].stones[slot].kind, value(stepped(start, 9 + slot)) % 10) << slot;
        }
        const auto& ob = layout.sides[2].stones;
        EXPECT_EQ(ob[0].kind, value(stepped(start, 15)) % 10);
        int next = 16;
        if (c.placed >= 1) {
            EXPECT_EQ(ob[0].state, 1);
            // The remainder is 0 to 318, so x runs from -100 down to -418. The draw is promoted to
            // int before the subtraction, so the result can be negative.
            EXPECT_EQ(ob[0].pos[0], -100 - value(stepped(start, 16)) % 319);
            EXPECT_EQ(ob[0].pos[2], -1000 - value(stepped(start, 17)) % 1000);
            // The two position draws push everything after them back by two, so the kind of
            // obstacle 1 is draw 18 here and draw 16 without an obstacle.
            next = 18;
        } else {
            EXPECT_EQ(ob[0].state, -101);
            EXPECT_EQ(ob[0].pos, (Vec3{0, 0, 0}));
        }
        EXPECT_EQ(ob[1].kind, value(stepped(start, next)) % 10) << "obstacle 1 gets its kind draw in every case";
        if (c.placed == 2) {
            EXPECT_EQ(ob[1].state, 1);
            // From 500 down to 182, so the two obstacles are at least 282 apart in x whatever is
            // drawn.
            EXPECT_EQ(ob[1].pos[0], 500 - value(stepped(start, next + 1)) % 319);
            EXPECT_EQ(ob[1].pos[2], -1000 - value(stepped(start, next + 2)) % 1000);
        } else {
            EXPECT_EQ(ob[1].state, -101);
            EXPECT_EQ(ob[1].pos, (Vec3{0, 0, 0}));
        }
        for (std::uint32_t slot = 2; slot < 5; ++slot) EXPECT_EQ(ob[slot].state, -101);
        // The last draw of the call is the kind of the last obstacle slot, which gets one although
        // it is never placed.
        EXPECT_EQ(ob[4].kind, value(stepped(start, c.draws)) % 10);
    }
}

TEST(CurlingLayout, RacksObstaclesAndTheOpponent) {
    // 2 % 3 is 2, so both obstacles are placed and the checks at the end of the test can count on
    // them.
    std::uint32_t rng = test::rng_state_for_value(2);  // two obstacles
    const CurlingTables t = test::curling_tables();
    const CurlingLayout layout = random_layout(t, 0, rng);
    EXPECT_EQ(layout.opponent, 2) << "pstat 0x7A = 0 gives entity 2";
    std::uint32_t other = 1;
    // The opponent is the argument plus 2, 0 giving 2 and 5 giving 7, and does not come from the
    // generator.
    EXPECT_EQ(random_layout(t, 5, other).opponent, 7);
    for (std::uint32_t side = 0; side < 2; ++side) {
        for (std::uint32_t slot = 0; slot < 5; ++slot) {
            const CurlingStone& s = layout.sides[side].stones[slot];
            EXPECT_EQ(s.state, -1);
            // The slots lie 170 apart: -80, 90, 260, 430 and 600. As slot is unsigned, the sum for
            // slot 0 wraps, and the cast brings it back to -80.
            EXPECT_EQ(s.pos, (Vec3{side == 0 ? -700 : 700, static_cast<std::int32_t>(-80 + 170 * slot), 0}));
            EXPECT_EQ(s.rack_size, 150);
            // Models of neighbouring kinds are three apart, counted from a base for each side.
            EXPECT_EQ(s.model, t.model_bases[side] + 3 * s.kind);
            // The weight uses only the low two bits of the kind, so a kind above 3 would share a
            // weight with a lower one: 5 & 3 is 1.
            EXPECT_EQ(s.weight, t.weights[s.kind & 3]);
            EXPECT_EQ(s.speed, 0);
            EXPECT_EQ(s.heading, 0);
        }
    }
    for (const CurlingStone& s : layout.sides[2].stones) {
        EXPECT_EQ(s.rack_size, 0) << "obstacles carry 0 after the speed";
        // The base of side 2 in the sample is 24, so kind 2 gives model 30.
        EXPECT_EQ(s.model, 24 + 3 * s.kind);
    }
    EXPECT_EQ(layout.sides[2].stones[0].state, 1);
    EXPECT_EQ(layout.sides[2].stones[1].state, 1);
}

// The line lists kinds in slot order and counts obstacles by their state. The wording stays plural
// even for one.
TEST(CurlingLayout, TheSetUpLine) {
    CurlingLayout layout;
    layout.opponent = 4;
    const std::uint8_t kinds[] = {3, 0, 2, 1, 1};
    for (std::size_t i = 0; i < 5; ++i) layout.sides[0].stones[i].kind = kinds[i];
    // All five slots are set aside first, so the count starts from 0 whatever state a new layout
    // has.
    for (CurlingStone& s : layout.sides[2].stones) s.state = -101;
    EXPECT_EQ(setup_line(layout), "Curling: against entity 4 with 0 obstacles, the player's stones [3, 0, 2, 1, 1]");
    // Only the second slot is filled, which shows that the count looks past an empty first one.
    layout.sides[2].stones[1].state = 1;
    EXPECT_EQ(setup_line(layout), "Curling: against entity 4 with 1 obstacles, the player's stones [3, 0, 2, 1, 1]");
}

}  // namespace
}  // namespace kq::curling
