/*
 * Builds small executables in memory, plants bytes at the addresses the loaders read, and checks
 * the decoded menu tables and texts. Each test writes through an ExeBuilder, builds the image and
 * passes it to load_tables or load_exe_texts, which give either a value or an error with a
 * message. The planted values mostly differ from one another, so a field read from the wrong
 * offset shows up as a wrong value.
 */
#include "formats/menus/main_menu.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/exe_builder.hpp"

namespace kq::main_menu {
namespace {

using test::ExeBuilder;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(MainMenuTables, DecodesListsTintsTextsAndLabels) {
    ExeBuilder b;
    // A cursor list takes 16 bytes, so this is the record with index 21.
    const std::uint32_t list = kCursorListsAddress + 16 * 21;
    // In order these bytes are cursor, count, default cursor, scroll and maximum scroll, 2, 6, 1,
    // 3 and 9. The sixth byte appears in no decoded field. Five 16-bit values follow from offset
    // 6, and the negative x checks that they are read as signed.
    b.put(list, std::string("\x02\x06\x01\x03\x09\xff", 6));
    b.put_i16(list + 6, 12)
        .put_i16(list + 8, -58)
        .put_i16(list + 10, 24)
        .put_i16(list + 12, 192)
        .put_i16(list + 14, 14);
    // The byte is signed: 0xff must come out as -1, not 255.
    b.put_u8(kScreenListsAddress + 71, 0xff).put_u8(kScreenListsAddress + 60, 7);
    // Each tint takes four bytes and the fourth is dropped, so the second tint starts at 0x40.
    b.put(kTintsAddress, std::string("\x80\x80\x80\x00\x40\x41\x42\x43", 8));
    b.put_string_table(kMenuTextsTable, {"Continue", "New", "Options", "Battle"});
    b.put_string_table(kScreenTitlesTable, {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"});
    b.put(kConfirmText, std::string("Sure?"));
    b.put(kFieldPromptTexts[1], std::string("field 12"));
    b.put(kEndingPromptTexts[0], std::string("ending 0"));
    b.put(kClearTexts[0], std::string("first"));
    b.put(kClearTexts[21], std::string("twenty-one"));
    // Entries 22 and 23 get text here that must not come through: the loader puts a fixed line in
    // 22 and leaves 23 empty.
    b.put(kClearTexts[22], std::string("replaced"));
    b.put(kClearTexts[23], std::string("emptied"));
    // A label takes 6 bytes, and this is the one with index 5.
    b.put(kNumberLabelsAddress + 6 * 5, std::string("\x82\x4f\x82\x54", 4));  // high byte first
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;

    EXPECT_EQ(t->cursor_lists[21], (CursorList{.row_height = 12,
                                               .x = -58,
                                               .y = 24,
                                               .width = 192,
                                               .height = 14,
                                               .cursor = 2,
                                               .count = 6,
                                               .default_cursor = 1,
                                               .scroll = 3,
                                               .max_scroll = 9}));
    EXPECT_EQ(t->screen_lists[71], -1);
    EXPECT_EQ(t->screen_lists[60], 7);
    EXPECT_EQ(t->tints[0], (Tint{0x80, 0x80, 0x80}));
    EXPECT_EQ(t->tints[1], (Tint{0x40, 0x41, 0x42}));
    ASSERT_EQ(t->menu_texts.size(), 4u);
    EXPECT_EQ(str(t->menu_texts[3]), "Battle");
    ASSERT_EQ(t->screen_titles.size(), 8u);
    EXPECT_EQ(str(t->screen_titles[6]), "t6");
    EXPECT_EQ(str(t->confirm_text), "Sure?");
    EXPECT_EQ(t->field_prompt_texts.size(), 2u);
    EXPECT_EQ(str(t->field_prompt_texts[1]), "field 12");
    EXPECT_EQ(str(t->ending_prompt_texts[0]), "ending 0");
    ASSERT_EQ(t->clear_texts.size(), 24u);
    EXPECT_EQ(str(t->clear_texts[0]), "first");
    EXPECT_EQ(str(t->clear_texts[21]), "twenty-one");
    EXPECT_EQ(t->clear_texts[22], text::ascii_to_sjis("for battle."));
    EXPECT_TRUE(t->clear_texts[23].empty());
    EXPECT_EQ(t->number_labels[5], (NumberLabel{0x824f, 0x8254}));
}

TEST(MainMenuTables, ATextOutsideTheExecutableFails) {
    ExeBuilder b;
    // Title 3's pointer is aimed below the image. The error must name the address of the string,
    // not that of the table entry.
    b.put_u32(kScreenTitlesTable + 4 * 3, 0x80000010);
    const auto t = load_tables(b.build());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "string 0x80000010 is outside the executable");
    // An image of 0x37840 bytes from 0x80100000 ends just before 0x80137840, so the first address
    // past the end is the one reported.
    EXPECT_EQ(load_tables(ExeBuilder(0x80100000, 0x37840).build()).error().message,
              "0x80137840 is outside the executable");
}

// The first two texts are read at fixed addresses and the other six through a table of pointers,
// so table entry i becomes text i + 2.
TEST(MainMenuExeTexts, TwoTextsThenTheSixOfTheTable) {
    ExeBuilder b;
    b.put(kExeTextAddresses[0], std::string("one"));
    b.put(kExeTextAddresses[1], std::string("two"));
    b.put_string_table(kExeTextTable, {"a", "b", "c", "d", "e", "f"});
    const auto texts = load_exe_texts(b.build());
    ASSERT_TRUE(texts) << texts.error().message;
    ASSERT_EQ(texts->size(), 8u);
    EXPECT_EQ(str((*texts)[0]), "one");
    EXPECT_EQ(str((*texts)[1]), "two");
    EXPECT_EQ(str((*texts)[2]), "a");
    EXPECT_EQ(str((*texts)[7]), "f");
}

}  // namespace
}  // namespace kq::main_menu
