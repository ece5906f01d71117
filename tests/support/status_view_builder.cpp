/*
 * Fills an emulated VRAM with computed texels and colours, and fills the tables of two screens
 * with regular positions and plain texts. The expected-colour function uses the same two formulas
 * as the VRAM fill, so a test can work out a pixel without reading VRAM back; a change to either
 * formula changes both sides together. The table builders write records as raw bytes through small
 * helpers, each taking a pointer to the record's first byte, and pass texts through one character
 * conversion. Each builder returns a fresh value, and no state is shared between calls.
 */
#include "support/status_view_builder.hpp"

#include "base/bytes.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sj(const char* s) { return text::ascii_to_sjis(s); }

std::vector<Bytes> texts(std::initializer_list<const char*> list, std::size_t count, const char* filler) {
    std::vector<Bytes> out;
    // Given texts come first; the gaps up to the count get the filler and their index, so a list
    // of four with filler p and count 8 ends in p4 to p7. A list longer than the count is not cut.
    for (const char* s : list) out.push_back(sj(s));
    while (out.size() < count) out.push_back(sj((std::string(filler) + std::to_string(out.size())).c_str()));
    return out;
}

// Negative values are stored as two's complement: -146 becomes 0xFF6E.
void put16(std::uint8_t* p, std::int32_t v) { bytes::store_le16(p, static_cast<std::uint16_t>(v)); }

// A sprite record: x, y, width, height, and the texel word less 0x8000.
void sprite_at(std::uint8_t* p, std::int32_t x, std::int32_t y, std::uint8_t w, std::uint8_t h, std::uint32_t u,
               std::uint32_t v) {
    put16(p, x);
    put16(p + 2, y);
    p[4] = w;
    p[5] = h;
    // u is the low byte and v the high byte; the subtraction is kept modulo 0x10000. u 120 and v
    // 144 give 0x9078 and are stored as 0x1078.
    put16(p + 6, static_cast<std::int32_t>(((u & 0xffu) | (v & 0xffu) << 8) - 0x8000u));
}

// Writes seven bytes; an eighth byte in the record keeps its value.
void label_at(std::uint8_t* p, std::int32_t x, std::int32_t y, std::uint8_t w, std::uint8_t column, std::uint8_t row) {
    put16(p, x);
    put16(p + 2, y);
    p[4] = w;
    p[5] = column;
    p[6] = row;
}

void line_at(std::uint8_t* p, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint8_t flag) {
    put16(p, x1);
    put16(p + 2, y1);
    put16(p + 4, x2);
    put16(p + 6, y2);
    p[8] = flag;
}

void rect_at(std::uint8_t* p, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    put16(p, x);
    put16(p + 2, y);
    put16(p + 4, w);
    put16(p + 6, h);
}

std::uint32_t packed(std::int32_t x, std::int32_t y) {
    // The mask stops the sign bits of a negative x from running into y: (-146, -66) packs to
    // 0xFFBEFF6E.
    return (static_cast<std::uint32_t>(x) & 0xffffu) | static_cast<std::uint32_t>(y) << 16;
}

}  // namespace

// Cells of 4 by 4 texels share an index, which rises by one per cell to the right and by three per
// cell down and wraps from 15 to 1. Texel (8, 4) has 1 + (2 + 3) = 6.
std::uint32_t status_texel(std::uint32_t u, std::uint32_t v) { return 1 + ((u / 4) + 3 * (v / 4)) % 15; }

std::uint16_t status_colour(std::uint16_t clut, std::uint32_t index) {
    if (index == 0) return 0;
    // Each channel mixes the index with other bits of the CLUT word, so neighbouring palettes
    // differ. Word 0x7800, entry 1 gives red 3, green 7, blue 29, and with the top bit 0xF4E3.
    const std::uint32_t r = (3 * index + clut) & 31u;
    const std::uint32_t g = (7 * index + (clut >> 3)) & 31u;
    const std::uint32_t b = (31 - 2 * index + (clut >> 6)) & 31u;
    return static_cast<std::uint16_t>(0x8000u | r | g << 5 | b << 10);
}

std::uint32_t status_sprite_colour(std::uint16_t clut, std::uint32_t u, std::uint32_t v) {
    // Coordinates wrap at 256, as on a texture page: u 258 reads the same texel as u 2.
    return dialogue::texel_colour(status_colour(clut, status_texel(u & 0xffu, v & 0xffu)));
}

vram::Vram status_view_vram() {
    vram::Vram v = vram::new_vram();
    for (const std::uint16_t page : {dialogue::kStatusPage, std::uint16_t{24}}) {
        for (std::uint32_t row = 0; row < 256; ++row) {
            std::vector<std::uint8_t> indices(256);
            for (std::uint32_t u = 0; u < 256; ++u) indices[u] = static_cast<std::uint8_t>(status_texel(u, row));
            put_texels4(v, page, 0, row, indices);
        }
    }
    for (std::uint32_t y = 480; y < 512; ++y) {
        for (std::uint32_t x = 0; x < 512; x += 16) {
            // A CLUT word is the row times 64 plus the column in units of 16 pixels: row 480, x 16
            // gives 0x7801.
            const auto clut = static_cast<std::uint16_t>(y << 6 | x / 16);
            std::vector<std::uint16_t> colours(16);
            for (std::uint32_t i = 0; i < 16; ++i) colours[i] = status_colour(clut, i);
            put_clut(v, clut, colours);
        }
    }
    return v;
}

zendrak_view::ZendrakViewTables creature_view_tables() {
    zendrak_view::ZendrakViewTables t;
    t.two_bytes = {1, 1};
    for (std::size_t i = 0; i < 13; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // The first six boxes fill a left column, the other seven a right one; subtracting 6
        // starts the right column at the same y of 40.
        if (i < 6) {
            rect_at(t.values_13[i].data(), 16, 40 + 18 * k, 132, 16);
        } else {
            rect_at(t.values_13[i].data(), 160, 40 + 18 * (k - 6), 144, 16);
        }
    }
    for (std::size_t i = 0; i < 7; ++i) {
        label_at(t.values_7[i].data(), 2, -80 + 15 * static_cast<std::int32_t>(i), 40, 0, 36);
    }
    for (std::size_t i = 0; i < 21; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        sprite_at(t.block_168.data() + 8 * i, -146 + 14 * k, 96, 10, 8, 8u * i, 200);
        t.byte_fields[i] = static_cast<std::uint8_t>(i % 4);
    }
    t.words_i32 = {0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
    for (std::size_t i = 0; i < 13; ++i) {
        sprite_at(t.record_104.data() + 8 * i, -146 + 22 * static_cast<std::int32_t>(i), -98, 20, 6, 20u * i, 160);
    }
    // The four corners take the quarters of one 8 by 8 texel square at (120, 144).
    sprite_at(t.values_4[0].data(), -46, -12, 4, 4, 120, 144);
    sprite_at(t.values_4[1].data(), 88, -12, 4, 4, 124, 144);
    sprite_at(t.values_4[2].data(), -46, 98, 4, 4, 120, 148);
    sprite_at(t.values_4[3].data(), 88, 98, 4, 4, 124, 148);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto y = -40 + 10 * static_cast<std::int32_t>(i);
        line_at(t.records_6[i].data(), 0, y, 146, y, static_cast<std::uint8_t>(i % 2));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto y = -66 + 15 * static_cast<std::int32_t>(i);
        t.words_a[2 * i] = packed(-146, y);
        t.words_a[2 * i + 1] = packed(146, y);
        t.words_b[2 * i] = packed(-146, -20 + 8 * static_cast<std::int32_t>(i));
        t.words_b[2 * i + 1] = packed(146, -20 + 8 * static_cast<std::int32_t>(i));
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // Nine vertical lines stand at x -44 to 100, and the last three entries are horizontal
        // lines at y -10, 44 and 98.
        if (i < 9) {
            line_at(t.records_12[i].data(), -44 + 18 * k, -10, -44 + 18 * k, 98, 0);
        } else {
            line_at(t.records_12[i].data(), -46, -10 + 54 * (k - 9), 100, -10 + 54 * (k - 9), 1);
        }
    }
    // The detail box's frame: the first set for the left side, the second
    // for the right.
    for (std::size_t set = 0; set < 2; ++set) {
        auto& lines = set == 0 ? t.records_18_a : t.records_18_b;
        const std::int32_t left = set == 0 ? -146 : -29;
        const std::int32_t right = set == 0 ? 27 : 146;
        for (std::size_t i = 0; i < 18; ++i) {
            const auto y = 2 + 5 * static_cast<std::int32_t>(i);
            line_at(lines[i].data(), left, y, left + (i % 2 == 0 ? 6 : 3), y, 1);
        }
        // These replace the first and last of the marks written above, so they must come after the
        // loop; marks 1 to 16 stay, at y 7 to 82.
        line_at(lines[0].data(), left, 0, right, 0, 1);
        line_at(lines[17].data(), left, 95, right, 95, 1);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        // Only the even-numbered records are written here.
        label_at(t.records_12x8[2 * i].data(), -126, -50 + 12 * static_cast<std::int32_t>(i), 60, 0,
                 static_cast<std::uint8_t>(24 + 12 * (i % 3)));
    }
    for (std::size_t i = 0; i < 7; ++i) {
        sprite_at(t.layout.data() + 8 * i, 40 + 16 * static_cast<std::int32_t>(i), 20, 12, 12, 12u * i, 176);
    }
    t.page_texts = texts({"Status", "Moves", "Cond", "Care"}, 8, "p");
    t.texts_6 = texts({"Moves  Summar Grid", "PoisConfStunHold", "Rng  L M S", "XSet a battle move", "OShow the legend",
                       "PhysSpecHealMisc"},
                      6, "s");
    t.text = sj("0123456789");
    t.texts_10 = texts({"", "Stats     :              Mega", "Baby  Child Teen  Adult Perf"}, 10, "Legend line ");
    return t;
}

player_view::PlayerViewTables tamer_view_tables() {
    player_view::PlayerViewTables t;
    for (std::size_t i = 0; i < 11; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        line_at(t.layout_a.data() + 10 * i, -140, -66 + 16 * k, -20, -66 + 16 * k, static_cast<std::uint8_t>(i % 2));
        rect_at(t.layout_b.data() + 8 * i, 196, 40 + 17 * k, 100, 14);
    }
    for (std::size_t i = 0; i < 10; ++i) {
        label_at(t.layout_c.data() + 8 * i, -140, -78 + 16 * static_cast<std::int32_t>(i), 64, 0,
                 static_cast<std::uint8_t>(12 + 12 * (i % 3)));
    }
    // The chart's cells column by column, each slot two pixels right of its
    // cell; the last slot has no cell.
    std::size_t n = 0;
    // Rows 0, 2, 4 and 6 in the first two columns, then 9, 8, 7, 7, 7, 8 and 7 rows make 8 + 53 =
    // 61 cells, so n ends at 61 and slot 61 is left for the entry set after the loop.
    for (std::uint16_t c = 0; c < 9; ++c) {
        const std::uint16_t last = c == 2 ? 8 : (c == 3 || c == 7) ? 7 : 6;
        for (std::uint16_t r = 0; r <= last && n < 61; r = static_cast<std::uint16_t>(r + (c < 2 ? 2 : 1))) {
            const dialogue::Point p = player_view::chart_cell(c, r);
            const auto u = static_cast<std::uint8_t>((n % 8) * 32);
            const auto v = static_cast<std::uint8_t>(16 * (n / 8));
            t.slots[n] = {static_cast<std::int16_t>(p.x + 2),
                          static_cast<std::int16_t>(p.y),
                          {u, v, static_cast<std::uint8_t>(n % 6)}};
            ++n;
        }
    }
    t.slots[61] = {300, 220, {0, 128, 0}};
    for (std::size_t i = 0; i < 12; ++i) {
        // The low byte rises from 0x20 to 0xD0 and the high byte falls from 0xFF to 0x4F over the
        // twelve entries, so neither spills into the other.
        t.word_bytes[i] = {static_cast<std::uint16_t>((0x20 + 0x10 * i) | (0xff - 0x10 * i) << 8),
                           static_cast<std::uint8_t>(0x40 + 0x10 * i)};
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        rect_at(t.records_6[i].data(), 20 + 48 * k, 190, 44, 14);
    }
    for (std::size_t s = 0; s < player_view::kChartEntries; ++s) {
        auto& d = t.chart_details[s];
        // Slots left out below must hold the no-link value, so the fill comes first. Entries count
        // from 1: entry 2 links back to 1 only and on to 3, 4 and 5, while entry 60 links on to 61
        // and 62.
        d.fill(player_view::kNoLink);
        const auto entry = static_cast<std::uint8_t>(s + 1);
        if (entry > 1) d[0] = static_cast<std::uint8_t>(entry - 1);
        if (entry > 2) d[1] = static_cast<std::uint8_t>(entry - 2);
        if (entry < 62) d[5] = static_cast<std::uint8_t>(entry + 1);
        if (entry < 61) d[6] = static_cast<std::uint8_t>(entry + 2);
        if (entry < 60) d[7] = static_cast<std::uint8_t>(entry + 3);
    }
    for (std::size_t k = 0; k < player_view::kChartStages; ++k) t.chart_stages[k] = static_cast<std::uint8_t>(k % 6);
    for (std::size_t i = 0; i < 14; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        std::uint8_t* p = t.records_14[i].data();
        if (i < 7) {
            line_at(p, -146, -86 + 14 * k, 146, -86 + 14 * k, 0);
        } else {
            line_at(p, -146 + 40 * (k - 7), 20, -146 + 40 * (k - 7), 80, 1);
        }
    }
    for (std::size_t i = 0; i < 66; ++i) t.block_66[i] = static_cast<std::uint8_t>(i % 4);
    t.four_bytes = {1, 1, 1, 0};
    t.texts_15 = texts({"Profil Chart", "MedlCard", "Tamer", "Level", "Raised"}, 15, "t");
    t.descriptions.clear();
    for (std::size_t i = 0; i < 45; ++i) {
        t.descriptions.push_back(sj(("Medal " + std::to_string(i / 3) + " line " + std::to_string(i % 3)).c_str()));
    }
    t.shorts_a = {0x7C00, 0x7C40, 0x7C80, 0x7CC0, 0x7D00};
    t.shorts_b = {0x7E00, 0x7E40, 0x7E80, 0x7EC0, 0x7F00};
    t.texts_7 = texts({"", "X Detail      O Back", "EvolveBaby  Child Teen", "", "", "", "Adult Perf  Mega"}, 7, "c");
    // The link lines: polylines from the selected icon (centre-relative) to
    // the slots, whose icons stand in a column on each side.
    const std::size_t counts[4] = {4, 5, 6, 5};
    for (std::size_t set = 0; set < 4; ++set) {
        const bool to = set >= 2;
        t.page_boxes[set].resize(counts[set]);
        t.page_records[set].resize(counts[set]);
        for (std::size_t k = 0; k < counts[set]; ++k) {
            const auto kk = static_cast<std::int32_t>(k);
            const std::int32_t x = to ? 250 : 52;
            // An odd count starts half a step lower: five icons stand at y 58 to 170, four at 44
            // to 128.
            const std::int32_t y = 44 + 28 * kk + (counts[set] % 2 == 0 ? 0 : 14);
            const std::int32_t sx = x - 160 + (to ? 0 : 16);
            const std::int32_t sy = y - 112;
            // Four points, from the centre outwards: the first line of set 0 runs (-8, -12), (-40,
            // -12), (-40, -68), (-92, -68).
            t.page_boxes[set][k] = {static_cast<std::int16_t>(to ? 8 : -8),
                                    -12,
                                    static_cast<std::int16_t>(to ? 40 : -40),
                                    -12,
                                    static_cast<std::int16_t>(to ? 40 : -40),
                                    static_cast<std::int16_t>(sy),
                                    static_cast<std::int16_t>(sx),
                                    static_cast<std::int16_t>(sy)};
            // Unlike the line, the icon position is stored before the centre (160, 112) is
            // subtracted.
            put16(t.page_records[set][k].data(), x);
            put16(t.page_records[set][k].data() + 2, y);
        }
    }
    t.texts_5 = texts({"Medals", "X Info  O Back", "Cards", "X Look  O Back"}, 5, "m");
    t.texts_11 = texts({"Rookie", "Novice", "Trainer", "Expert", "Master", "Grand Master", "Hero"}, 11, "Level ");
    t.text = sj("0123456789");
    return t;
}

}  // namespace kq::test
