/*
 * Fills the tables of the main menu, the naming screen and the item box with small, recognisable
 * test values. Texts pass through text::ascii_to_sjis to get the character codes the screens work
 * with. The main menu tables can be used as they are or written into an executable image by
 * put_main_menu_tables; the naming and item box tables exist only as structures here.
 */
#include "support/menu_builder.hpp"

#include <string>

#include "formats/text/text.hpp"

namespace kq::test {

main_menu::MainMenuTables main_menu_tables() {
    using main_menu::CursorList;
    main_menu::MainMenuTables t;
    // Lists not set here keep CursorList's defaults. List 19 is one of them although screen 70
    // maps to it, which gives a screen whose list has no rows.
    const auto list = [&](std::size_t k, CursorList l) { t.cursor_lists[k] = l; };
    list(0, {.row_height = 12, .x = 94, .y = 55, .width = 132, .height = 12, .count = 4});
    list(7, {.row_height = 36, .x = 56, .y = 44, .width = 208, .height = 30, .count = 5, .max_scroll = 10});
    list(8, {.row_height = 12, .x = 58, .y = 82, .width = 40, .height = 12, .count = 2, .default_cursor = 1});
    list(11, {.row_height = 16, .x = 96, .y = 106, .width = 132, .height = 12, .count = 2});
    list(14, {.row_height = 12, .x = 70, .y = 195, .width = 32, .height = 12, .count = 2});
    list(15, {.row_height = 12, .x = 52, .y = 55, .width = 224, .height = 12, .count = 10, .max_scroll = 30});
    list(16, {.row_height = 12, .x = 70, .y = 89, .width = 36, .height = 12, .count = 2});
    list(18, {.row_height = 12, .x = 70, .y = 87, .width = 32, .height = 12, .count = 2});
    // The fill must come before the loop below: -1 marks a screen with no list, and the loop then
    // overwrites the nine that have one.
    t.screen_lists.fill(-1);
    const std::pair<int, int> screens[] = {{0, 0},   {23, 7},  {24, 8},  {40, 11}, {60, 14},
                                           {61, 15}, {62, 16}, {69, 18}, {70, 19}};
    for (const auto& [screen, k] : screens)
        t.screen_lists[static_cast<std::size_t>(screen)] = static_cast<std::int8_t>(k);
    t.tints = {{{128, 128, 128}, {64, 64, 64}, {128, 96, 64}, {255, 200, 128}}};
    const auto texts = [](std::initializer_list<const char*> list) {
        std::vector<main_menu::Bytes> out;
        for (const char* s : list) out.push_back(text::ascii_to_sjis(s));
        return out;
    };
    t.menu_texts = texts({"New Game", "Continue", "Delete", "Battle Mode"});
    t.screen_titles = texts({"T0", "T1", "T2", "T3", "T4", "T5", "Clear Data", "T7"});
    t.confirm_text = text::ascii_to_sjis("Yes No");
    t.field_prompt_texts = texts({"Save the game?", "Leave  Save"});
    t.ending_prompt_texts = texts({"Save the clear data?", "Yes No"});
    // Entries 0 to 21 read C0 to C21, entry 22 is the battle line and entry 23 is empty, so the
    // text tells which entry it came from.
    for (int i = 0; i < 22; ++i) t.clear_texts.push_back(text::ascii_to_sjis("C" + std::to_string(i)));
    t.clear_texts.push_back(text::ascii_to_sjis("for battle."));
    t.clear_texts.emplace_back();
    // Label 0 has a space before its digit, labels 1 to 9 a zero code: label 7 is {0, kDigitZero +
    // 7}.
    t.number_labels[0] = {text::kSpace, text::kDigitZero};
    for (std::uint16_t d = 1; d < 10; ++d) t.number_labels[d] = {0, static_cast<std::uint16_t>(text::kDigitZero + d)};
    return t;
}

void put_main_menu_tables(AddressImage& exe, const main_menu::MainMenuTables& t) {
    using namespace main_menu;
    for (std::uint32_t i = 0; i < kCursorListCount; ++i) {
        const CursorList& l = t.cursor_lists[i];
        // A record takes 16 bytes: five one-byte fields, a zero byte, then five 16-bit values at
        // offsets 6 to 14. List 7 begins 112 bytes into the table.
        const std::uint32_t at = kCursorListsAddress + 16 * i;
        exe.put(at, Bytes{l.cursor, l.count, l.default_cursor, l.scroll, l.max_scroll, 0})
            .put_i16(at + 6, l.row_height)
            .put_i16(at + 8, l.x)
            .put_i16(at + 10, l.y)
            .put_i16(at + 12, l.width)
            .put_i16(at + 14, l.height);
    }
    // The entries are signed, so -1 (no list) is stored as 0xff.
    for (std::uint32_t i = 0; i < t.screen_lists.size(); ++i)
        exe.put_u8(kScreenListsAddress + i, static_cast<std::uint8_t>(t.screen_lists[i]));
    // Tints lie 4 bytes apart but have three colour bytes; the fourth keeps what the image held.
    for (std::uint32_t i = 0; i < t.tints.size(); ++i)
        exe.put(kTintsAddress + 4 * i, Bytes{t.tints[i].begin(), t.tints[i].end()});
    exe.put_string_table(kMenuTextsTable, t.menu_texts);
    exe.put_string_table(kScreenTitlesTable, t.screen_titles);
    exe.put(kConfirmText, t.confirm_text);
    for (std::uint32_t i = 0; i < t.number_labels.size(); ++i) {
        const NumberLabel& n = t.number_labels[i];
        // Labels lie 6 bytes apart. Each code goes high byte first, the order of Shift JIS text,
        // and the last two bytes are left as they were.
        exe.put(kNumberLabelsAddress + 6 * i,
                Bytes{static_cast<std::uint8_t>(n.tens >> 8), static_cast<std::uint8_t>(n.tens),
                      static_cast<std::uint8_t>(n.units >> 8), static_cast<std::uint8_t>(n.units)});
    }
}

naming::NamingTables naming_tables() {
    naming::NamingTables t;
    const std::vector<std::string> grids[2] = {
        {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY", "Z.?  ", "01234", "56789", "     "},
        {"abcde", "fghij", "klmno", "pqrst", "uvwxy", "z    ", "     ", "     ", "     "},
    };
    for (std::size_t g = 0; g < 2; ++g) {
        for (const std::string& row : grids[g]) t.grids[g].push_back(text::ascii_to_sjis(row));
    }
    t.prompts = {text::ascii_to_sjis("Your name?"), text::ascii_to_sjis("Its name?"), text::ascii_to_sjis("Back"),
                 text::ascii_to_sjis("End")};
    // Index 3 is Back and index 4 is End, in button_moves too. The third value comes to 8 a
    // letter: 4 * 8 = 32 and 3 * 8 = 24.
    t.button_places[3] = {190, 22, 32};
    t.button_places[4] = {240, 22, 24};
    t.button_moves[3] = 35;
    t.button_moves[4] = 40;
    for (std::size_t r = 0; r < naming::kGridRows; ++r) t.row_exits[r] = r < 5 ? naming::kBack : naming::kEnd;
    t.cursor_frames[4][0] = 40;
    t.cursor_frames[4][2] = 20;
    return t;
}

item_box::ItemBoxTables item_box_tables() {
    item_box::ItemBoxTables t;
    t.items = {{.category = 1, .use_class = item_box::kUseField, .discard = 1, .palette_row = 1},
               {.category = 2, .use_class = item_box::kUseBattle, .discard = 0, .palette_row = 2},
               {.category = 1, .use_class = item_box::kUseBoth, .discard = 1, .palette_row = 3},
               {.category = 3, .use_class = 3, .discard = 1, .palette_row = 0},
               {.category = 9, .use_class = item_box::kUseField, .discard = 0, .palette_row = 0}};
    // Ten types get texts but only five have a record, so types 5 to 9 have a name and no record.
    // The two description lines of type k are entries 2k and 2k + 1: type 3 has 6 and 7.
    for (int k = 0; k < 10; ++k) {
        t.names.push_back(text::ascii_to_sjis("Item" + std::to_string(k)));
        t.descriptions.push_back(text::ascii_to_sjis("Desc " + std::to_string(k) + " a"));
        t.descriptions.push_back(text::ascii_to_sjis("Desc " + std::to_string(k) + " b"));
    }
    t.action_words = {text::ascii_to_sjis("Use"), text::ascii_to_sjis("Move"), text::ascii_to_sjis("Sort"),
                      text::ascii_to_sjis("Toss")};
    t.sort_words = {text::ascii_to_sjis("ByKind"), text::ascii_to_sjis("ByUse"), text::ascii_to_sjis("ByName")};
    t.confirm_yes = text::ascii_to_sjis("Yes");
    t.confirm_no = text::ascii_to_sjis("No");
    t.confirm_question = text::ascii_to_sjis("Throw away?");
    t.sort_keys = {{{1, 2, 3, 0, 0, 0}, {3, 9, 2, 4, 5, 6}, {0, 1, 0, 0, 0, 0}}};
    return t;
}

}  // namespace kq::test
