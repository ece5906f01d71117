#include <gtest/gtest.h>

#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "support/exe_builder.hpp"

namespace kq {
namespace {

using test::Bytes;
using test::ExeBuilder;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<std::string> numbered(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

TEST(ZendrakViewTables, ReadsBlocksRecordsAndTexts) {
    ExeBuilder b;
    b.put_u8(0x8012c374, 1).put_u8(0x8012c374 + 55, 2);
    b.put_u8(0x8012bf90 + 167, 3);
    b.put_u8(0x8012bd74 + 10 * 17 + 9, 4);
    b.put_u8(0x8013b370 + 1, 5);
    b.put_i32(0x8012b99c + 4 * 5, -6);
    b.put_u32(0x8012ad9c, 0x80123456);
    b.put_string_table(0x8012c3bc, numbered("page", 8));
    b.put_string_table(0x8012c880, numbered("six", 6));
    b.put(0x8012c898, std::string("alone"));
    b.put_string_table(0x8012c3dc, numbered("ten", 10));
    const auto t = zendrak_view::load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->layout[0], 1);
    EXPECT_EQ(t->layout[55], 2);
    EXPECT_EQ(t->block_168[167], 3);
    EXPECT_EQ(t->records_18_b[17][9], 4);
    EXPECT_EQ(t->two_bytes[1], 5);
    EXPECT_EQ(t->words_i32[5], -6);
    EXPECT_EQ(t->words_b[0], 0x80123456u);
    ASSERT_EQ(t->page_texts.size(), 8u);
    EXPECT_EQ(str(t->page_texts[7]), "page7");
    EXPECT_EQ(str(t->texts_6[5]), "six5");
    EXPECT_EQ(str(t->text), "alone");
    ASSERT_EQ(t->texts_10.size(), 10u);
    EXPECT_EQ(str(t->texts_10[9]), "ten9");
}

TEST(PlayerViewTables, KeepsTheStoredPartsOfEachRecord) {
    ExeBuilder b;
    b.put_i16(0x8012c100 + 8 * 61, -4).put_i16(0x8012c100 + 8 * 61 + 2, 90);
    b.put_u8(0x8012c100 + 8 * 61 + 4, 7).put_u8(0x8012c100 + 8 * 61 + 6, 9).put_u8(0x8012c100 + 8 * 61 + 7, 0xee);
    b.put_u16(0x8012c6e0 + 3 * 11, 0xbeef).put_u8(0x8012c6e0 + 3 * 11 + 2, 0x42);
    // The chart's 62 detail records of 11 bytes, back to back.
    b.put_u8(0x801354b0 + 11 * 57 + 3, 0x11).put_u8(0x801354b0 + 11 * 61 + 10, 0x99);
    // Byte 9 (the stage) of the first 64 creature-kind records of 32 bytes.
    for (std::uint32_t k = 0; k < 65; ++k) b.put_u8(0x80138b5c + 32 * k + 9, static_cast<std::uint8_t>(k + 1));
    b.put_u8(0x8012c2e8 + 10 * 13 + 8, 0x22).put_u8(0x8012c2e8 + 10 * 13 + 9, 0x99);
    b.put_i16(0x8012bac8 + 8, -300);
    b.put_i16(0x8012c690 + 16 * 4 + 14, 1234);  // last box of page 3
    b.put_u8(0x8012c77c + 8 * 4 + 7, 0x33);     // last record of page 3
    b.put_string_table(0x8012c484, numbered("a", 15));
    b.put_string_table(0x8012c4c0, numbered("d", 45));
    b.put_string_table(0x8012c468, numbered("b", 7));
    b.put_string_table(0x8012c454, numbered("c", 5));
    b.put_string_table(0x8012c574, numbered("e", 11));
    b.put(0x8012c898, std::string("shared"));
    const auto t = player_view::load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;

    EXPECT_EQ(t->slots[61], (player_view::PageSlot{-4, 90, {7, 0, 9}}));
    EXPECT_EQ(t->word_bytes[11], (player_view::WordByte{0xbeef, 0x42}));
    EXPECT_EQ(t->chart_details[57][3], 0x11);
    EXPECT_EQ(t->chart_details[61][10], 0x99);
    EXPECT_EQ(t->chart_stages[0], 1);
    EXPECT_EQ(t->chart_stages[63], 64);
    EXPECT_EQ(t->records_14[13][8], 0x22);
    EXPECT_EQ(t->shorts_b[4], -300);
    const std::size_t sizes[4] = {4, 5, 6, 5};
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(t->page_boxes[p].size(), sizes[p]) << p;
        EXPECT_EQ(t->page_records[p].size(), sizes[p]) << p;
    }
    EXPECT_EQ(t->page_boxes[3][4][7], 1234);
    EXPECT_EQ(t->page_records[3][4][7], 0x33);
    EXPECT_EQ(str(t->texts_15[14]), "a14");
    ASSERT_EQ(t->descriptions.size(), 45u);
    EXPECT_EQ(str(t->descriptions[44]), "d44");
    EXPECT_EQ(str(t->texts_7[6]), "b6");
    EXPECT_EQ(str(t->texts_5[4]), "c4");
    EXPECT_EQ(str(t->texts_11[10]), "e10");
    EXPECT_EQ(str(t->text), "shared");
}

TEST(StatusViewTables, StopAtTheFirstTableOutsideTheExecutable) {
    // Text up to 0x8013b370 (strings in a pool below it): the creature view
    // reads its 0x8012... blocks, then fails on the two bytes at 0x8013b370.
    // The tamer view's blocks from 0x8012c038 to 0x8012c7a4 read; its chart
    // details at 0x801354b0 lie inside the text, and the kind records at
    // 0x80138b5c do too, so it fails on the four bytes at 0x8013b374.
    // A text pointer that leads out of the executable fails its table.
    struct Case {
        std::uint32_t text_end;
        const char* creature;
        const char* tamer;
    } cases[] = {
        {0x8013b370, "0x8013b370 is outside the executable", "0x8013b374 is outside the executable"},
        {0x80138b5c, "0x8013b370 is outside the executable", "0x80138b5c is outside the executable"},
        {0x8013b372, "string 0x80000000 is outside the executable", "0x8013b374 is outside the executable"},
    };
    for (const Case& c : cases) {
        ExeBuilder b(0x80100000, c.text_end - 0x80100000, 0x80130000);
        if (c.text_end == 0x8013b372) b.put_u32(0x8012c3bc, 0x80000000);
        const Bytes file = b.build();
        const auto creature = zendrak_view::load_tables(file);
        const auto tamer = player_view::load_tables(file);
        ASSERT_FALSE(creature);
        ASSERT_FALSE(tamer);
        EXPECT_EQ(creature.error().message, c.creature) << std::hex << c.text_end;
        EXPECT_EQ(tamer.error().message, c.tamer) << std::hex << c.text_end;
    }
}

}  // namespace
}  // namespace kq
