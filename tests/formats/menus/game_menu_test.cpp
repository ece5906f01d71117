#include "formats/menus/game_menu.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::game_menu {
namespace {

using test::ExeBuilder;

TEST(GameMenuTables, DecodesTheRecords) {
    ExeBuilder b;
    // Icon 7: x -3, y 40, locked, palette row 2, 24 x 16 at (128, 64).
    const std::uint32_t icon = kIconsAddress + 12 * 7;
    b.put_i16(icon, -3).put_i16(icon + 2, 40).put_u8(icon + 4, 0xff).put_u8(icon + 5, 0xff);
    b.put_u8(icon + 6, 0x03).put_u8(icon + 7, 2).put_u8(icon + 8, 24).put_u8(icon + 9, 16);
    b.put_u8(icon + 10, 128).put_u8(icon + 11, 64);
    b.put_u8(kIconsAddress + 12 * 1 + 6, 0x02);  // bit 0 clear: not locked
    const std::uint32_t label = kLabelsAddress + 8 * 3;
    b.put_i16(label, 12).put_i16(label + 2, -1).put_u8(label + 4, 48).put_u8(label + 5, 12);
    b.put_u8(label + 6, 200).put_u8(label + 7, 100);
    const std::uint32_t line = kLinesAddress + 10 * 2;
    b.put_i16(line, -60).put_i16(line + 2, -20).put_i16(line + 4, 60).put_i16(line + 6, 20).put_u8(line + 8, 5);
    // The pointer is stored as eight arrays of eight: piece 6 takes byte 6 of each.
    for (std::uint32_t a = 0; a < 8; ++a)
        b.put_u8(kPointerAddress + 8 * a + 6, static_cast<std::uint8_t>(a == 4 ? 0xfe : 10 + a));
    b.put(kTitleAddress, std::string("Year Day\0junk", 13));
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;

    EXPECT_EQ(
        t->icons[7],
        (MenuIcon{.x = -3, .y = 40, .palette_row = 2, .width = 24, .height = 16, .u = 128, .v = 64, .locked = true}));
    EXPECT_FALSE(t->icons[1].locked);
    EXPECT_EQ(t->labels[3], (MenuLabel{.x = 12, .y = -1, .width = 48, .height = 12, .u = 200, .v = 100}));
    EXPECT_EQ(t->lines[2], (MenuLine{.x0 = -60, .y0 = -20, .x1 = 60, .y1 = 20, .bright = true}));
    EXPECT_FALSE(t->lines[0].bright);
    EXPECT_EQ(t->pointer[6],
              (PointerPiece{
                  .left = 10, .right = 11, .top = 12, .bottom = 13, .dx = -2, .dy = 15, .width = 16, .height = 17}));
    EXPECT_EQ(std::string(t->title.begin(), t->title.end()), "Year Day");
}

TEST(GameMenuTables, TitleWithoutZeroKeepsSeventeenBytes) {
    ExeBuilder b;
    b.put(kTitleAddress, std::string("ABCDEFGHIJKLMNOPQRSTU"));
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(std::string(t->title.begin(), t->title.end()), "ABCDEFGHIJKLMNOPQ");
}

TEST(GameMenuTables, ReadsInOrderAndStopsAtTheFirstFailure) {
    // The text ends at 0x8012bb84: icons and labels read, the lines do not.
    const auto t = load_tables(ExeBuilder(0x80100000, 0x2bb84).build());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "0x8012bb84 is outside the executable");
}

}  // namespace
}  // namespace kq::game_menu
