#pragma once
// Tables of the title menus for screen tests: cursor lists, screen-to-list
// bytes, tints and texts of the main menu in the shapes the boot executable
// gives them, with plain texts in the game's character codes.

#include "formats/menus/item_box.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/menus/naming.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

// Lists 0 (main menu, 4 rows of 12 at (94, 55)), 7 (slot list, 5 rows of 36
// at (56, 44), scroll up to 10), 8 (confirm, 2 rows, default row 1), 11, 14,
// 15 (10 rows, scroll up to 30), 16, 18 and 19 (no rows); screens 0, 23, 24,
// 40, 60, 61, 62, 69 and 70 map to them, every other screen to none. Tint 1
// is the dimmed one, tint 3 bright enough to clamp.
main_menu::MainMenuTables main_menu_tables();

// Writes the tables where main_menu::load_tables reads them: the cursor
// lists, the screen-to-list bytes, the tints, the menu texts and screen
// titles (their strings in the pool), the confirm text and the number
// labels. The other texts at fixed places are left out, which lie too close
// together for these tables' texts; they read back empty.
void put_main_menu_tables(AddressImage& exe, const main_menu::MainMenuTables& tables);

// Naming tables: grid 0 "ABCDE" "FGHIJ" "KLMNO" "PQRST" "UVWXY" "Z.?  "
// "01234" "56789" and a row of spaces; grid 1 the small letters, "z" and
// rows of spaces; Back at (190, 22) and End at (240, 22) from the window's
// origin; Right from Back goes to cell 35, from End to 40; the rows' exits
// are Back (rows 0..4) and End (rows 5..8); the buttons' cursor frame is
// 40 x 20.
naming::NamingTables naming_tables();

// Item box tables with records for types 0..4 (type: category, use class,
// discard flag, palette row): 0 (1, field, 1, 1), 1 (2, battle, 0, 2),
// 2 (1, both, 1, 3), 3 (3, nowhere, 1, 0), 4 (9, field, 0, 0); no record
// from type 5 on. Names "Item0".."Item9", descriptions "Desc t a" and
// "Desc t b", the words "Use" "Move" "Sort" "Toss", "ByKind" "ByUse" "ByName",
// "Yes" "No" "Throw away?". Sort keys: row 0 {1, 2, 3, 0, 0, 0}, row 1
// {3, 9, 2, 4, 5, 6}, row 2 {0, 1, 0, 0, 0, 0}.
item_box::ItemBoxTables item_box_tables();

}  // namespace kq::test
