/*
 * Makes known curling data and lays it out in memory images of the overlay and the executable, at
 * the addresses where the game keeps it. One group of functions returns plain values, and another
 * writes such values into the images. A test can therefore read the images back and compare the
 * result with the same values, or change a value before writing it. The last function does all of
 * this with the standard values.
 */
#include "support/curling_builder.hpp"

#include <cmath>
#include <string>

#include "formats/text/text.hpp"

namespace kq::test {

using namespace curling;

AddressImage kar_rel_image() { return AddressImage(kOverlayBase, kKarRelSize, kKarRelPool); }

std::array<std::int16_t, 192> curling_sqrt_curve() {
    std::array<std::int16_t, 192> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Entry i is the square root of (i + 64) / 64, with 4096 standing for 1. Entry 0 is 4096,
        // entry 80 is 1.5 x 4096 = 6144 and entry 191 is 8176, so the curve covers ratios from 1
        // to just under 4 and fits in 16 bits.
        c[i] = static_cast<std::int16_t>(std::lround(4096.0 * std::sqrt((double(i) + 64.0) / 64.0)));
    }
    return c;
}

CurlingTables curling_tables() {
    CurlingTables t;
    t.sqrt_table = curling_sqrt_curve();
    t.weights = {40, 45, 50, 55};
    t.zones = {{{0, 1700, 60}, {0, 1700, 150}, {0, 1700, 260}, {0, 1700, 380}}};
    t.preferences = {{{3, 2, 1, 0}, {0, 1, 2, 3}}};
    t.model_bases = {0, 12, 24};
    t.kinds = {0, 1, 2, 3, 0, 1, 2, 0, 1, 2};
    t.obstacle_x = {-100, 500, 0};
    t.flags4 = {5, 3, 2, 1};
    t.limit = 0x2423;
    t.limit_byte = 37;
    return t;
}

CurlingTexts curling_texts() {
    CurlingTexts t;
    t.heading_a = text::ascii_to_sjis("Play");
    t.heading_b = text::ascii_to_sjis("Watch");
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::uint32_t i = 0; i < kLineCount; ++i) {
            t.lines[c].push_back(text::ascii_to_sjis("S" + std::to_string(c) + " line " + std::to_string(i)));
        }
        // List 0 holds 0, 5, up to 45 and list 1 holds 1, 6, up to 46, so no code occurs in both.
        for (std::size_t m = 0; m < 10; ++m) t.codes[c][m] = static_cast<std::uint8_t>(5 * m + c);
        for (std::size_t k = 0; k < 2; ++k) {
            t.pair[c][k] = text::ascii_to_sjis("P" + std::to_string(c) + std::to_string(k));
        }
    }
    return t;
}

CurlingSheetTables curling_sheet_tables() {
    // The records differ in place, size and texture position but share the last two values, so a
    // test of those two can't tell one record from another.
    const auto rec = [](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::int16_t u,
                        std::int16_t v) { return SheetRecord{x, y, w, h, u, v, 31112, 10}; };
    CurlingSheetTables s;
    s.group_a = {rec(-150, 80, 20, 10, 0, 48), rec(-120, 80, 20, 10, 24, 48), rec(100, 80, 20, 10, 48, 48),
                 rec(130, 80, 20, 10, 72, 48)};
    s.group_b = {rec(0, 0, 8, 12, 0, 32), rec(0, 0, 12, 12, 96, 48)};
    s.group_c = {rec(0, 100, 3, 8, 120, 48), rec(0, 100, 34, 10, 128, 48)};
    s.group_d = {rec(-20, -20, 40, 20, 0, 64), rec(130, 80, 20, 10, 48, 64)};
    for (std::int16_t d = 0; d < 11; ++d) s.pairs[static_cast<std::size_t>(d)] = {static_cast<std::int16_t>(8 * d), 32};
    return s;
}

void put_curling_tables(AddressImage& overlay, AddressImage& exe, const CurlingTables& t) {
    for (std::uint32_t i = 0; i < t.sqrt_table.size(); ++i) exe.put_i16(kSqrtTableAddress + 2 * i, t.sqrt_table[i]);
    for (std::uint32_t i = 0; i < 4; ++i) exe.put_i16(kWeightsAddress + 2 * i, t.weights[i]);
    for (std::uint32_t i = 0; i < 4; ++i) exe.put_u8(kRingPointsAddress + i, t.flags4[i]);
    // The byte follows straight after the 16-bit value, so the two fill three bytes in a row.
    exe.put_u16(kFixedModelsAddress, t.limit).put_u8(kFixedModelsAddress + 2, t.limit_byte);
    for (std::uint32_t z = 0; z < 4; ++z) {
        // A zone is three 16-bit values, hence the step of 6 bytes: value 1 of zone 2 lies at 12 +
        // 2 = 14. The preferences below are 32-bit, so a row of four takes 16 bytes.
        for (std::uint32_t k = 0; k < 3; ++k) overlay.put_i16(kZonesAddress + 6 * z + 2 * k, t.zones[z][k]);
    }
    for (std::uint32_t l = 0; l < 2; ++l) {
        for (std::uint32_t k = 0; k < 4; ++k)
            overlay.put_i32(kPreferencesAddress + 16 * l + 4 * k, t.preferences[l][k]);
    }
    for (std::uint32_t i = 0; i < 3; ++i) overlay.put_i32(kModelBasesAddress + 4 * i, t.model_bases[i]);
    for (std::uint32_t i = 0; i < 10; ++i) overlay.put_u8(kKindsAddress + i, t.kinds[i]);
    for (std::uint32_t i = 0; i < 3; ++i) overlay.put_i32(kObstacleXAddress + 4 * i, t.obstacle_x[i]);
}

void put_curling_texts(AddressImage& overlay, AddressImage& exe, const CurlingTexts& t) {
    // The text itself goes into the image's pool, and the fixed address receives only the pointer
    // to it. The pointer must refer to the same image's pool, so these go to the executable and
    // the lines below to the overlay.
    exe.put_u32(kHeadingAPointer, exe.put_pooled(t.heading_a));
    exe.put_u32(kHeadingBPointer, exe.put_pooled(t.heading_b));
    for (std::size_t c = 0; c < 2; ++c) {
        // Stops at the shorter of the two counts: surplus lines are left out rather than written
        // past the pointer table, and with too few lines the remaining pointers stay untouched.
        for (std::uint32_t i = 0; i < t.lines[c].size() && i < kLineCount; ++i) {
            overlay.put_u32(kLinePointers[c] + 4 * i, overlay.put_pooled(t.lines[c][i]));
        }
        overlay.put(kLineCodes[c], t.codes[c]);
        for (std::size_t k = 0; k < 2; ++k) exe.put_u32(kPairPointers[c][k], exe.put_pooled(t.pair[c][k]));
    }
}

void put_curling_sheet(AddressImage& overlay, const CurlingSheetTables& s) {
    const auto put = [&](std::uint32_t address, const SheetRecord& r) {
        // This order is the record's layout in memory, eight 16-bit values in bytes 0 to 15.
        const std::array<std::int16_t, 8> v = {r.x, r.y, r.width, r.height, r.u, r.v, r.clut, r.page};
        for (std::uint32_t i = 0; i < 8; ++i) overlay.put_i16(address + 2 * i, v[i]);
        overlay.put_u32(address + 16, 0xdeadbeef);  // bytes 16..19 are not read
    };
    for (std::size_t i = 0; i < 4; ++i) put(kBoardRecords[i], s.group_a[i]);
    for (std::size_t i = 0; i < 2; ++i) {
        put(kDigitRecords[i], s.group_b[i]);
        put(kGaugeRecords[i], s.group_c[i]);
        put(kBlinkRecords[i], s.group_d[i]);
    }
    // A cell is two 16-bit values, 4 bytes in all, so cell 10 starts at byte 40.
    for (std::uint32_t i = 0; i < 11; ++i) {
        overlay.put_i16(kDigitCellsAddress + 4 * i, s.pairs[i][0]);
        overlay.put_i16(kDigitCellsAddress + 4 * i + 2, s.pairs[i][1]);
    }
}

CurlingImages curling_images() {
    CurlingImages images;
    put_curling_tables(images.overlay, images.exe, curling_tables());
    put_curling_texts(images.overlay, images.exe, curling_texts());
    put_curling_sheet(images.overlay, curling_sheet_tables());
    return images;
}

}  // namespace kq::test
