// The move effects' records and their places in the battle's VRAM.

#include "formats/battle/effect_placement.hpp"

#include <gtest/gtest.h>

#include "formats/psx/vram.hpp"
#include "support/battle_builder.hpp"

namespace kq::scene_view {
namespace {

TEST(EffectNumber, TheKindsRowNamesTheRecordOfEachCode) {
    const auto table = test::battle_move_table();
    const struct {
        std::uint16_t kind;
        std::uint8_t move;
        std::uint8_t want;
    } cases[] = {
        {test::kTestType, test::kCodeJab, test::kMoveJab},
        {test::kTestType, test::kCodeFinisher, test::kMoveFinisher},
        {60, 60, 112},                // kind 60's own move
        {test::kTestType, 60, 255},   // 60 of another kind is outside 46..61
        {test::kTestType, 45, 255},   // below the codes
        {test::kTestType, 62, 255},   // above them
        {test::kTestType, 255, 255},  // no move
        {7, test::kCodeJab, 255},     // a kind whose row has none
        {180, test::kCodeJab, 255},   // past the table
        {300, test::kCodeJab, 255},   // past a byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effect_number(table.get(), c.kind, c.move), c.want) << c.kind << " " << int(c.move);
    }
    EXPECT_EQ(effect_number(nullptr, test::kTestType, test::kCodeJab), 255);
}

TEST(EffectTexturePlace, EightEffectsAPageFourPalettesARow) {
    EXPECT_EQ(effect_texture_place(0), (EffectTexturePlace{25, 576, 256, 128, 488, 0x7a08, 0, 0}));
    EXPECT_EQ(effect_texture_place(5), (EffectTexturePlace{25, 576, 416, 144, 494, 0x7a00 + 384 + 9, 0, 160}));
    EXPECT_EQ(effect_texture_place(8), (EffectTexturePlace{26, 640, 256, 160, 488, 0x7a0a, 0, 0}));
    EXPECT_EQ(effect_texture_place(15), (EffectTexturePlace{26, 640, 480, 176, 506, 0x7a00 + 3 * 384 + 11, 0, 224}));
    // The 56th image is the last inside the VRAM; the 57th starts page 32,
    // below it.
    const EffectTexturePlace last = effect_texture_place(55);
    EXPECT_EQ(last.page, 31u);
    EXPECT_EQ(last.image_x, 960u);
    EXPECT_EQ(last.image_y + 32, vram::kHeight);
    const EffectTexturePlace past = effect_texture_place(56);
    EXPECT_EQ(past.page, 32u);
    EXPECT_EQ(past.image_x, 0u);
    EXPECT_EQ(past.image_y, vram::kHeight);
    // The palette column wraps after 64 columns.
    EXPECT_EQ(effect_texture_place(4 * 56).clut_x, 0u);
    EXPECT_EQ(effect_texture_place(4 * 56).clut_word, 0x7a00);
}

}  // namespace
}  // namespace kq::scene_view
