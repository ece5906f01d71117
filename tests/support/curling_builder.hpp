#pragma once
// Curling data for tests: the overlay /KAR_REL.BIN as a memory image, the
// executable's curling tables, sample tables, texts (in the synthetic font's
// codes) and sheet records, and the writers that put them at their
// addresses.

#include <array>
#include <cstdint>

#include "formats/minigames/curling.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

// A KAR_REL.BIN image: 0xC000 bytes from 0x80053800, its string pool from
// 0x8005e000 on (past every table).
inline constexpr std::uint32_t kKarRelSize = 0xc000;
inline constexpr std::uint32_t kKarRelPool = 0x8005e000;
AddressImage kar_rel_image();

// The square-root curve shaped like the console's: entry i is
// 4096 * sqrt((i + 64) / 64), rounded.
std::array<std::int16_t, 192> curling_sqrt_curve();

// Sample tables: the house's rings centred on (0, -1700) with radii 60, 150,
// 260 and 380 worth 5, 3, 2 and 1 points; weights 40, 45, 50, 55 for kinds
// 0..3; kinds 0 1 2 3 0 1 2 0 1 2; model bases 0, 12, 24; obstacle x -100,
// 500, 0; preference lists (3, 2, 1, 0) and (0, 1, 2, 3); the sticking
// models 35 (tamer), 36 (opponent) and 37 (obstacles).
curling::CurlingTables curling_tables();

// Sample texts: headings "Play" and "Watch"; line i of set c "Sc line i"
// (c = 0 or 1); codes of set c: message m starts at line 5 m + c; the pairs
// "Pc0" and "Pc1".
curling::CurlingTexts curling_texts();

// Sample sheet records: each sprite w x h at (x, y) with texels at (u, v)
// of page 10 and palette 31112; the digit cells at u = 8 * d, v = 32.
curling::CurlingSheetTables curling_sheet_tables();

// Writers: the tables go to their executable and overlay addresses; the
// texts' lines, codes and line strings to the overlay (its pool), the
// headings' and pairs' pointers to the executable with their strings in its
// pool; the sheet records to the overlay.
void put_curling_tables(AddressImage& overlay, AddressImage& exe, const curling::CurlingTables& tables);
void put_curling_texts(AddressImage& overlay, AddressImage& exe, const curling::CurlingTexts& texts);
void put_curling_sheet(AddressImage& overlay, const curling::CurlingSheetTables& sheet);

// An overlay and an executable that hold all three samples.
struct CurlingImages {
    AddressImage overlay = kar_rel_image();
    ExeBuilder exe;
};
CurlingImages curling_images();

}  // namespace kq::test
