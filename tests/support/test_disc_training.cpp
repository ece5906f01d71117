/*
 * Adds the gym to the synthetic disc piece by piece, each piece going into a builder the caller
 * passes in: a map table row, the map's two files, script sections and text bytes. gym_map starts
 * from the parts shared with map 15 and adds the slot images, placements and its own collision
 * grid. The pieces meet through shared constants: row and file stem use one id and name, and the
 * tile number painted into the grid is also its section's number.
 */
#include "support/test_disc_training.hpp"

#include <string>
#include <vector>

#include "formats/script/map_table.hpp"
#include "formats/state/training.hpp"
#include "formats/state/training_view.hpp"
#include "formats/text/text.hpp"
#include "support/map_builder.hpp"
#include "support/test_disc.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint16_t kPageX = 768;  // texture page 28
constexpr std::uint16_t kPageY = 256;
constexpr std::uint16_t kClutX = 768;
constexpr std::uint16_t kClutY = 489;
constexpr std::uint32_t kSymbols = 7;

// Both slot images carry this one palette to the same VRAM place, so the load order of the two
// does not matter. Index 0 stays colour 0, which the PlayStation treats as transparent, and kind
// k's colour sits at 2 + k.
std::vector<std::uint16_t> slot_clut() {
    std::vector<std::uint16_t> clut(16, 0);
    clut[1] = kTestDiscSlotBorder;
    clut[2] = kTestDiscSlotInside;
    for (std::uint32_t k = 0; k < kSymbols; ++k) clut[3 + k] = kTestDiscSymbolColours[k];
    return clut;
}

// The frame, 164 x 90 at u 0, v 0 of the page.
Bytes frame_image() {
    constexpr std::uint32_t w = training_slots::kFrameWidth;
    constexpr std::uint32_t h = training_slots::kFrameHeight;
    std::vector<std::uint8_t> indices(std::size_t{w} * h, 2);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Adding 2 to x and y avoids subtracting from unsigned sizes; with w 164 the right
            // border is columns 162 and 163.
            if (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) indices[std::size_t{y} * w + x] = 1;
        }
    }
    return build_tim(tim4(kPageX, kPageY, w, h, indices, kClutX, kClutY, slot_clut()));
}

// The symbol sheet at u 192: kind k a square of index 2 + k at v (k - 1) x 32.
Bytes symbol_sheet() {
    constexpr std::uint32_t size = training_slots::kSymbolSize;
    std::vector<std::uint8_t> indices(std::size_t{size} * size * kSymbols, 0);
    for (std::uint32_t k = 1; k <= kSymbols; ++k) {
        // The sheet is exactly one symbol wide, so a kind's square is one unbroken run: kind 3
        // starts at 2 x 32 x 32 = 2048 and is filled with index 5.
        std::fill_n(indices.begin() + std::size_t{k - 1} * size * size, size * size, static_cast<std::uint8_t>(2 + k));
    }
    // A 4-bit page texel u lies in VRAM column page x + u / 4.
    const auto x = static_cast<std::uint16_t>(kPageX + training_slots::kSymbolSheetU / 4);
    return build_tim(tim4(x, kPageY, size, size * kSymbols, indices, kClutX, kClutY, slot_clut()));
}

Bytes gym_map() {
    MapParts parts = test_disc_map_parts();
    parts.images.push_back(frame_image());
    parts.images.push_back(symbol_sheet());
    std::vector<PlacementParts> placements;
    for (std::size_t i = 0; i < kTestDiscGymObjects; ++i) {
        const auto at = test_disc_gym_placement(i);
        placements.push_back(PlacementParts{.frames = {0, -1, -1, -1, -1, -1, -1, -1}, .x = at[0], .y = at[1]});
    }
    parts.objects = object_section(test_disc_object_images(), placements);
    Bytes grid(10000, 128);
    for (std::size_t row = 25; row <= 78; ++row) {
        for (std::size_t col = 35; col <= 70; ++col) grid[row * 100 + col] = 0;
    }
    // Painted after the floor is opened, because these cells lie inside it and would be
    // overwritten with 0; row 47, column 50 is byte 4750.
    for (std::size_t row = 47; row <= 48; ++row) grid[row * 100 + 50] = kTestDiscGymTile;
    parts.collision = grid;
    return build_map(parts);
}

}  // namespace

// Positions wrap after 64 objects: object 63 lands at (134, 8), object 64 at (8, 12) and object
// 171 at (94, 16), so no two of the placements coincide.
std::array<std::int16_t, 2> test_disc_gym_placement(std::size_t object) {
    return {static_cast<std::int16_t>(8 + 2 * (object % 64)), static_cast<std::int16_t>(8 + 4 * (object / 64))};
}

void put_test_disc_gym(ExeBuilder& exe, std::uint8_t map_flags) {
    MapTableRow row =
        map_row(kTestDiscGymMapId, std::string(kTestDiscGymMapName), 3, 0);  // map 15's image and the slot images
    row.sound_bank = map_flags;
    put_map_table(exe, {row});
}

void add_test_disc_gym(DiscBuilder& disc) {
    const std::string stem = map_table::map_stem_path(kTestDiscGymMapId, std::string(kTestDiscGymMapName));
    disc.add_file(stem + ".MAP", gym_map());
    disc.add_file(stem + ".TFS", test_disc_tfs());
}

void add_gym_sections(ScriptBuilder& script) {
    // The empty section bears the map's id, the other the tile's number; the pstat is set before
    // the routine is called.
    script.section(kTestDiscGymMapId).end_section();
    script.section(kTestDiscGymTile)
        .raw({30, 0, 254, 0})  // SET_PSTAT 254 = 0: the Hp gym
        .raw({100, 7})         // CALL_ROUTINE 7: the training order
        .end_section();
}

void put_training_texts(AddressImage& trn_rel) {
    for (std::size_t i = 0; i < kTestDiscTrainingTexts.size(); ++i) {
        trn_rel.put(training::kTextAddresses[i], text::ascii_to_sjis(kTestDiscTrainingTexts[i]));
    }
}

}  // namespace kq::test
