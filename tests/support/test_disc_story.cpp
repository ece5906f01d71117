/*
 * Builds the story parts of the test disc: the house map with its egg sheet, the iris texture, the
 * sound effect file and two script sections. The executable gets the map's row and the disc its
 * files. The script sections work together through the old-age trigger, which the death section
 * sets and the house section tests and clears.
 */
#include "support/test_disc_story.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/psx/tim.hpp"
#include "formats/script/map_table.hpp"
#include "support/map_builder.hpp"
#include "support/synth_fixtures.hpp"
#include "support/test_disc.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint16_t kSheetU = 96;            // the sheet's first texel column on page 5
constexpr std::uint16_t kSheetX = 320 + 96 / 4;  // its VRAM column: 4 texels a word
constexpr std::uint16_t kSheetWidth = 128;
constexpr std::uint16_t kSheetHeight = 52;
constexpr std::uint16_t kClutX = 128;
constexpr std::uint16_t kClutY = 492;

// Low byte first, the order the script's 16-bit operands take.
Bytes u16_bytes(std::uint16_t v) { return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8)}; }

// The top 16 rows are a solid band of index 1, so the palette chosen decides the egg colour.
// Below, from row 32, lies a hollow 40 x 20 cursor frame, 2 texels thick, in index 2; its inside
// stays index 0.
Bytes egg_sheet() {
    std::vector<std::uint8_t> indices(std::size_t{kSheetWidth} * kSheetHeight, 0);
    const auto put = [&](std::uint32_t u, std::uint32_t v, std::uint8_t index) {
        // The buffer starts at page column 96, so u must not be below it: texel (98, 33) goes to
        // 33 * 128 + 2 = 4226.
        indices[std::size_t{v} * kSheetWidth + (u - kSheetU)] = index;
    };
    for (std::uint32_t v = 0; v < 16; ++v) {
        for (std::uint32_t u = kSheetU; u < kSheetU + 128u; ++u) put(u, v, 1);
    }
    for (std::uint32_t v = 32; v < 52; ++v) {
        for (std::uint32_t u = kSheetU; u < kSheetU + 40u; ++u) {
            const bool edge = v < 34 || v >= 50 || u < kSheetU + 2u || u >= kSheetU + 38u;
            if (edge) put(u, v, 2);
        }
    }
    // Five 16-entry palettes, one a row. Egg colour i is entry 1 of row i, and the cursor's is
    // entry 2 of row 4 (66 in all), so there is room for at most five egg colours.
    std::vector<std::uint16_t> clut(16 * 5, 0);
    for (std::size_t i = 0; i < kTestDiscEggColours.size(); ++i) clut[16 * i + 1] = kTestDiscEggColours[i];
    clut[16 * 4 + 2] = kTestDiscCursorColour;
    return build_tim(tim4(kSheetX, 0, kSheetWidth, kSheetHeight, indices, kClutX, kClutY, clut));
}

Bytes house_map() {
    MapParts parts = test_disc_map_parts();
    parts.images.push_back(egg_sheet());
    parts.entities = entity_section(test_disc_map_exits());
    return build_map(parts);
}

}  // namespace

// The index falls from 31 along the top row and left column to 0 at the bottom right corner, in
// L-shaped steps: row 10, column 40 gives 31 * 53 / 63 = 26.
Bytes test_disc_iris_tim() {
    std::vector<std::uint8_t> indices(64 * 64, 0);
    for (std::uint32_t row = 0; row < 64; ++row) {
        for (std::uint32_t col = 0; col < 64; ++col)
            indices[row * 64 + col] = static_cast<std::uint8_t>(31 * (63 - std::min(row, col)) / 63);
    }
    std::vector<std::uint16_t> clut(256, 0);
    // Colour word i is red i without green or blue, so the index is itself the brightness.
    for (std::uint16_t i = 0; i < 32; ++i) clut[i] = i;
    return build_tim(tim8(832, 384, 64, 64, indices, 0, 487, clut));
}

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this function; the
// caller carries on.
void put_test_disc_iris(vram::Vram& vram) { ASSERT_TRUE(tim::upload_all(vram, test_disc_iris_tim())); }

Bytes test_disc_es_all() {
    // A bank's place in ESALL: its row's start and length in 1024-byte units,
    // rounded down to whole 2048-byte sectors.
    constexpr std::size_t kBank19 = 3072 / 2 * 2048, kBank19Length = 188 / 2 * 2048;
    Bytes es = test_disc_map_bank();
    // Zeros fill the gap up to bank 19 at byte 1536 * 2048 = 3145728. The map's bank must not be
    // longer than that, or resize would cut off its end.
    es.resize(kBank19, 0);
    const Bytes bank19 = effect_bank(19).vhb(std::nullopt, 16, kBank19Length);
    const Bytes bank20 = effect_bank(20).vhb();
    es.insert(es.end(), bank19.begin(), bank19.end());
    // Bank 20 gets no offset of its own: it begins where bank 19's bytes end.
    es.insert(es.end(), bank20.begin(), bank20.end());
    return es;
}

void put_test_disc_story(ExeBuilder& exe) {
    put_map_table(exe, {map_row(kTestDiscHouseMapId, std::string(kTestDiscHouseMapName), 2, 0)});
}

// The file stem comes from the same id and name as the row written by put_test_disc_story; change
// them together.
void add_test_disc_story(DiscBuilder& disc) {
    const std::string stem = map_table::map_stem_path(kTestDiscHouseMapId, std::string(kTestDiscHouseMapName));
    disc.add_file(stem + ".MAP", house_map());
    disc.add_file(stem + ".TFS", test_disc_tfs());
}

void add_story_sections(ScriptBuilder& script) {
    const auto trigger = [](std::uint8_t op, std::uint16_t n) { return concat({Bytes{op, 0}, u16_bytes(n)}); };
    constexpr std::uint8_t kIf = 25, kSetTrigger = 28, kUnsetTrigger = 29, kRoutine = 73, kCallRoutine = 100;
    constexpr std::uint8_t kLifetime = 13, kLives = 22;  // the partner's values an IF reads
    // IF: the lifetime is 0 and the lives are not, then jump to the old age.
    script.section(kTestDiscDeathSection)
        .raw({kIf, 0, 0x20, 0, kLifetime, 0, 0, 0, 0xa0, 0, kLives, 1, 0, 0, 0x10, 0})
        .address_of("death-old-age")
        .raw({kIf, 0})
        .raw(trigger(kSetTrigger, kTestDiscLostLifeTrigger))
        .raw({kRoutine, 7})
        .end_section()
        .label("death-old-age")
        .raw(trigger(kSetTrigger, kTestDiscOldAgeTrigger))
        .raw({kRoutine, 3})
        .end_section();
    // The IF tries the old-age trigger before the empty lives, and with neither the section simply
    // ends. The old-age branch clears the trigger first, so that the next run does not repeat it.
    script.section(kTestDiscHouseMapId)
        .raw({kIf, 0, 0x00, 0})
        .u16(kTestDiscOldAgeTrigger)
        .raw({0x10, 0})
        .address_of("house-old-age")
        .raw({0x20, 0, kLives, 0, 0, 0, 0x10, 0})
        .address_of("house-last-life")
        .raw({kIf, 0})
        .end_section()
        .label("house-old-age")
        .raw(trigger(kUnsetTrigger, kTestDiscOldAgeTrigger))
        .delay(kTestDiscHouseDelay)
        .raw({kCallRoutine, 29})  // the egg box, waited for
        .raw({kRoutine, 4})
        .end_section()
        .label("house-last-life")
        .delay(kTestDiscHouseDelay)
        .raw({kRoutine, 4})
        .end_section();
}

}  // namespace kq::test
