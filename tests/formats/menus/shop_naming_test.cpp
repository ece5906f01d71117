/*
 * Checks the loaders that read the shop's value table and the name entry screen's tables out of
 * raw images. Each test builds an image with known numbers at known addresses, loads it and
 * compares what comes back. The name entry loader needs two images, the shop overlay and the
 * executable, so the helpers build a valid one of each and the failure cases spoil one thing at a
 * time. Errors are compared by their full text, address included.
 */
#include <gtest/gtest.h>

#include "formats/menus/naming.hpp"
#include "formats/menus/shop.hpp"
#include "support/exe_builder.hpp"

namespace kq {
namespace {

using test::AddressImage;
using test::Bytes;
using test::ExeBuilder;

constexpr std::uint32_t kShopSize = 32364;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ShopTables, SixtyThreeValuesAtTheirOffset) {
    AddressImage shop(shop::kOverlayBase, kShopSize);
    for (std::uint32_t i = 0; i < 63; ++i)
        shop.put_u16(shop::kTablesAddress + 2 * i, static_cast<std::uint16_t>(1000 + i));
    const auto t = shop::load_tables(shop.image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->values[0], 1000);
    EXPECT_EQ(t->values[62], 1062);

    // The 63 two-byte values take 126 bytes and end at offset 31350. An image cut exactly there
    // still loads, and one byte less fails.
    const Bytes exact(shop.image().begin(), shop.image().begin() + 31350);
    EXPECT_EQ(shop::load_tables(exact)->values[62], 1062);
    const Bytes cut(shop.image().begin(), shop.image().begin() + 31349);
    EXPECT_EQ(shop::load_tables(cut).error().message, "0x800881f8+126 is past the shop overlay");
}

// A shop overlay with both grids, the prompts and the button tables.
AddressImage naming_overlay() {
    AddressImage o(naming::kOverlayBase, kShopSize, 0x80087000);
    for (std::uint32_t g = 0; g < 2; ++g) {
        std::vector<std::string> rows;
        // Each text names its grid and row, so swapped grids or shifted rows show up in the
        // comparison.
        for (std::uint32_t r = 0; r < 9; ++r) rows.push_back("g" + std::to_string(g) + "r" + std::to_string(r));
        // Nine pointers of four bytes take 36 bytes, so a spacing of 0x40 keeps the two tables
        // apart.
        const std::uint32_t table = 0x80086000 + 0x40 * g;
        o.put_string_table(table, rows);
        o.put_u32(naming::kGridPointerTable + 4 * (4 + g), table);
    }
    // This address lies outside the overlay, so a loader that followed it would fail instead of
    // returning wrong rows.
    o.put_u32(naming::kGridPointerTable, 0xdeadbeef);  // entries 0..3 are not the grids
    const char* prompts[] = {"Tamer name?", "Partner name?", "Back", "End"};
    for (std::size_t i = 0; i < 4; ++i) o.put(naming::kPromptAddresses[i], std::string(prompts[i]));
    for (std::uint32_t i = 0; i < 18; ++i)
        o.put_u16(naming::kButtonPlacesAddress + 2 * i, static_cast<std::uint16_t>(100 + i));
    for (std::uint32_t i = 0; i < 6; ++i)
        o.put_u16(naming::kButtonMovesAddress + 2 * i, static_cast<std::uint16_t>(40 + i));
    for (std::uint32_t i = 0; i < 3; ++i)
        o.put_u16(naming::kRowExitsLowAddress + 2 * i, static_cast<std::uint16_t>(50 + i));
    // The nine row exits lie in two runs, three and then six, with this value apart from both. The
    // loader joins them to 50 to 58, and 0xffff would stand out if it slipped in.
    o.put_u16(0x8008865a, 0xffff);  // not read
    for (std::uint32_t i = 0; i < 6; ++i)
        o.put_u16(naming::kRowExitsHighAddress + 2 * i, static_cast<std::uint16_t>(53 + i));
    return o;
}

Bytes naming_exe() {
    ExeBuilder b;
    // Five frames of 16 bytes, numbered through: frame 4, byte 15 is 4 * 16 + 15 = 79.
    for (std::uint32_t i = 0; i < 80; ++i) b.put_u8(naming::kCursorFramesAddress + i, static_cast<std::uint8_t>(i));
    return b.build();
}

TEST(NamingTables, ReadsGridsPromptsButtonsAndCursorFrames) {
    const auto t = naming::load_tables(naming_overlay().image(), naming_exe());
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->grids[0].size(), 9u);
    ASSERT_EQ(t->grids[1].size(), 9u);
    EXPECT_EQ(str(t->grids[0][0]), "g0r0");
    EXPECT_EQ(str(t->grids[1][8]), "g1r8");
    EXPECT_EQ(str(t->prompts[0]), "Tamer name?");
    EXPECT_EQ(str(t->prompts[3]), "End");
    // The 18 values form six places of three, so place 5 starts at 100 + 15.
    EXPECT_EQ(t->button_places[0], (naming::ButtonPlace{100, 101, 102}));
    EXPECT_EQ(t->button_places[5], (naming::ButtonPlace{115, 116, 117}));
    EXPECT_EQ(t->button_moves[5], 45);
    EXPECT_EQ(t->row_exits, (std::array<std::uint16_t, 9>{50, 51, 52, 53, 54, 55, 56, 57, 58}));
    EXPECT_EQ(t->cursor_frames[4][15], 79);
}

TEST(NamingTables, Failures) {
    struct Case {
        const char* what;
        void (*edit)(AddressImage&);
        // Bytes kept of the image after the edit. At 32293 only one byte of the two-byte value at
        // 0x80088624 is left.
        std::size_t size;
        const char* message;
    } cases[] = {
        {"overlay ends before the first value", [](AddressImage&) {}, 32293, "0x80088624+2 is past the shop overlay"},
        {"grid pointer before the overlay",
         [](AddressImage& o) { o.put_u32(naming::kGridPointerTable + 20, 0x80000000); }, kShopSize,
         "0x80000000 is before the shop overlay"},
        {"row table past the end", [](AddressImage& o) { o.put_u32(naming::kGridPointerTable + 16, 0x80088868); },
         kShopSize, "0x80088868+4 is past the shop overlay"},
        {"row without a zero byte",
         [](AddressImage& o) {
             // Redirects the last row of grid 0 to the overlay's final four bytes, so the search
             // for the end of the text runs out of image.
             o.put_u32(0x80086000 + 4 * 8, 0x80088668);
             o.put(0x80088668, std::string(4, 'z'));  // up to the overlay's last byte
         },
         kShopSize, "unterminated overlay string"},
    };
    for (const Case& c : cases) {
        // A fresh overlay for each case, so that one edit can't carry over into the next.
        AddressImage o = naming_overlay();
        c.edit(o);
        const Bytes bytes(o.image().begin(), o.image().begin() + static_cast<std::ptrdiff_t>(c.size));
        const auto t = naming::load_tables(bytes, naming_exe());
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
    // The overlay is valid here, so the error has to come from the executable. It ends at
    // 0x80100000 + 0x3bc60 = 0x8013bc60, which leaves four of the 80 frame bytes.
    const auto bad_exe = naming::load_tables(naming_overlay().image(), ExeBuilder(0x80100000, 0x3bc60).build());
    ASSERT_FALSE(bad_exe);
    EXPECT_EQ(bad_exe.error().message, "0x8013bc5c+80 runs past the executable");
}

}  // namespace
}  // namespace kq
