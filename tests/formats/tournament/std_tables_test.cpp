/*
 * Checks the tables that the tournament and bracket loaders read from STD_REL.BIN, and the ring
 * values worked out from them. std_image plants marked values at the tables' addresses in one
 * image that serves both loaders, often in a table's first or last place, so that a wrong size or
 * stride shows. The failure tests shorten that image with cut, or change its pointers, and compare
 * the exact message.
 */
#include <gtest/gtest.h>

#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"
#include "support/exe_builder.hpp"

namespace kq {
namespace {

using test::AddressImage;
using test::Bytes;

constexpr std::uint32_t kStdSize = 202920;  // ends with the ring heights

// size must not exceed the image, since the end iterator is not checked.
Bytes cut(const AddressImage& image, std::size_t size) {
    return Bytes(image.image().begin(), image.image().begin() + static_cast<std::ptrdiff_t>(size));
}

AddressImage std_image() {
    using namespace tournament;
    AddressImage o(kOverlayBase, kStdSize, 0x80080000);
    for (std::uint32_t i = 0; i < 24; ++i) o.put_u16(kHeadWordsAddress + 2 * i, static_cast<std::uint16_t>(500 + i));
    o.put(kTripletsAAddress, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12));
    // The length is given because a std::string made from the bare literal would end at the zero;
    // the bytes after it are there to show that they are dropped.
    o.put(kLabelShortAddress, std::string("CUPS\0xyz", 8));
    o.put(kLabelLongAddress, std::string("THIRTEENBYTESMORE"));  // no zero within 13
    o.put_i16(kHeaderShortsAddress + 10, -9);
    o.put_u8(kTripletsBAddress + 29, 0x77);
    o.put_u16(kRingBaseAddress, 11).put_u16(kRingExtraAddress + 26, 13);
    for (std::uint32_t k = 0; k < 18; ++k) o.put_u16(kRingHeightsAddress + 2 * k, static_cast<std::uint16_t>(10 * k));
    o.put_u16(kChampionCameraYAddress + 14, 0xfffe);
    o.put_u8(kBlock88Address + 87, 0x88);
    // 54 shorts are 6 rows of 8 and a tail of 6, so camera_rows[5][7] is -47 and the tail ends
    // with -53. The points follow at byte 108 as 5 groups of 3.
    for (std::uint32_t i = 0; i < 54; ++i) o.put_i16(kCamerasAddress + 2 * i, static_cast<std::int16_t>(-i));
    for (std::uint32_t i = 0; i < 15; ++i)
        o.put_i16(kCamerasAddress + 108 + 2 * i, static_cast<std::int16_t>(1000 + i));

    using namespace bracket;
    for (std::uint32_t i = 0; i < 8; ++i) o.put_u16(kLaneWordsAddress + 2 * i, static_cast<std::uint16_t>(20 + i));
    o.put_u16(kLanesAddress + 24 * 7 + 22, 0x3344);
    std::vector<std::string> files;
    for (int c = 0; c < 23; ++c) files.push_back("\\STD\\CUP" + std::to_string(c) + ".BIN");
    o.put_string_table(kCupFilesAddress, files);
    o.put_u8(kBlock24Address, 0x24).put_u8(kBlock112AAddress + 111, 0xa1).put_u8(kBlock112BAddress, 0xb1);
    o.put_u8(kBlock16Address + 15, 0x16);
    return o;
}

TEST(TournamentTables, ReadsEveryTable) {
    const auto t = tournament::load_tables(std_image().image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->head_words[0], 500);
    EXPECT_EQ(t->head_words[23], 523);
    EXPECT_EQ(t->triplets_a[3], (tournament::Triplet{10, 11, 12}));
    EXPECT_EQ(std::string(t->label_short.begin(), t->label_short.end()), "CUPS");
    EXPECT_EQ(std::string(t->label_long.begin(), t->label_long.end()), "THIRTEENBYTES");
    EXPECT_EQ(t->header_shorts[5], -9);
    EXPECT_EQ(t->triplets_b[9][2], 0x77);
    EXPECT_EQ(t->ring.ring_base[0], 11);
    EXPECT_EQ(t->ring.ring_extra[13], 13);
    EXPECT_EQ(t->champion_camera_y[7], 0xfffe);
    EXPECT_EQ(t->block_88[87], 0x88);
    EXPECT_EQ(t->cameras.camera_rows[0][1], -1);
    EXPECT_EQ(t->cameras.camera_rows[5][7], -47);
    EXPECT_EQ(t->cameras.camera_tail[5], -53);
    EXPECT_EQ(t->cameras.camera_points[4], (std::array<std::int16_t, 3>{1012, 1013, 1014}));
}

// The checked angles follow k * 4096 / 20 cut to a whole number: k = 3 gives 614, and k = 20 gives
// 4096, a full turn that is stored as 0.
TEST(TournamentRing, AnglesTiltsAndHeightsOverTwentyOneSteps) {
    const auto t = tournament::load_tables(std_image().image());
    ASSERT_TRUE(t) << t.error().message;
    const auto& r = t->ring;
    const std::uint16_t angles[] = {0, 204, 409, 614, 819, 1024};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(r.ring_angle[k], angles[k]) << k;
    EXPECT_EQ(r.ring_angle[20], 0);
    EXPECT_EQ(r.ring_tilt[0], 1024 ^ 0x800);
    EXPECT_EQ(r.ring_tilt[20], 2048 ^ 0x800);
    // Heights 16, 15, ..., 0, then 1, 2, 3, 4 (stored height k is 10 k).
    EXPECT_EQ(r.ring_height[0], 160);
    EXPECT_EQ(r.ring_height[16], 0);
    EXPECT_EQ(r.ring_height[17], 10);
    EXPECT_EQ(r.ring_height[20], 40);
    // ring_low is the height less 230, kept in 16 unsigned bits, so 160 gives 65466; ring_high is
    // 280 less the height.
    EXPECT_EQ(r.ring_low[0], 160 - 230 + 65536);
    EXPECT_EQ(r.ring_high[0], 280 - 160);
    EXPECT_EQ(r.ring_low[16], 65536 - 230);
}

TEST(TournamentTables, ShortFilesFailAtTheFirstTablePastTheEnd) {
    struct Case {
        // 200092 is just enough for the 48 bytes at 0x8008384c, and the load then fails at a later
        // table; one byte less fails at the 48 themselves.
        std::size_t size;
        const char* message;
    } cases[] = {
        {200091, "0x8008384c+48 is past STD_REL.BIN"},
        {200092, "0x80083e04+12 is past STD_REL.BIN"},
        {201736, "0x80083edc+13 is past STD_REL.BIN"},
        {kStdSize - 1, "0x80084364 is past STD_REL.BIN"},
    };
    const AddressImage image = std_image();
    for (const Case& c : cases) {
        const auto t = tournament::load_tables(cut(image, c.size));
        ASSERT_FALSE(t) << c.size;
        EXPECT_EQ(t.error().message, c.message) << c.size;
    }
}

TEST(BracketTables, ReadsLanesCupFilesAndBlocks) {
    const auto t = bracket::load_tables(std_image().image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->lane_words[7], 27);
    EXPECT_EQ(t->lanes[7][11], 0x3344);
    ASSERT_EQ(t->cup_files.size(), 23u);
    EXPECT_EQ(t->cup_files[0], "/STD/CUP0.BIN");
    EXPECT_EQ(t->cup_files[22], "/STD/CUP22.BIN");
    EXPECT_EQ(t->block_24[0], 0x24);
    EXPECT_EQ(t->block_112_a[111], 0xa1);
    EXPECT_EQ(t->block_112_b[0], 0xb1);
    EXPECT_EQ(t->block_16[15], 0x16);
}

TEST(BracketCupFiles, TextsAreCutAtZeroOrThirtyTwoAndInvalidBytesReplaced) {
    struct Case {
        std::string stored;
        std::string path;
    } cases[] = {
        {std::string("A\\B\0C", 5), "A/B"}, {std::string(40, 'x'), std::string(32, 'x')},
        {"caf\xc3\xa9", "caf\xc3\xa9"},     {"bad\xff\\x", "bad\xef\xbf\xbd/x"},
        {"cut\xc3", "cut\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        // The 32-byte limit is applied here, before the call, so cup_file_path is given 32 of the
        // 40 x. A stray 0xff, or a lead byte with nothing after it, becomes the three bytes of
        // U+FFFD.
        const Bytes bytes(c.stored.begin(), c.stored.begin() + std::min<std::size_t>(c.stored.size(), 32));
        EXPECT_EQ(bracket::cup_file_path(bytes), c.path) << c.stored;
    }
}

TEST(BracketTables, Failures) {
    AddressImage image = std_image();
    image.put_u32(bracket::kCupFilesAddress + 4 * 22, 0x80084300);  // 32 bytes from here pass the end
    // The full file ends at 0x80084388. This cut takes off 112 bytes and ends it at 0x80084318, 8
    // short of what the text needs.
    const auto bad_text = bracket::load_tables(cut(image, 202808));
    ASSERT_FALSE(bad_text);
    EXPECT_EQ(bad_text.error().message, "0x80084300+32 is past STD_REL.BIN");
    image.put_u32(bracket::kCupFilesAddress, 0x80000000);  // before the overlay
    EXPECT_EQ(bracket::load_tables(image.image()).error().message, "0x80000000+32 is past STD_REL.BIN");
    // Both changed pointers are still in the image, yet the 16 bytes at 0x80083d04 are named, so
    // that check comes before the cup files. The cut leaves 15 of the 16.
    EXPECT_EQ(bracket::load_tables(cut(image, 201267)).error().message, "0x80083d04+16 is past STD_REL.BIN");
}

}  // namespace
}  // namespace kq
