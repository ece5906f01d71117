// The move effects of a battle's start: each usable move's record starts in
// the battle's engine, its texture lands in the battle's own VRAM at its
// turn's place, a missing record or a bad texture is a line,
// and a fighter without moves gets no slots.

#include "game/scene_view/battle_start.hpp"

#include <gtest/gtest.h>

#include "support/battle_builder.hpp"
#include "support/efe_builder.hpp"
#include "support/tim_builder.hpp"

namespace kq::scene_view {
namespace {

constexpr std::uint16_t kColour = 0x1234;
constexpr std::uint32_t kTail = 256;  // where the blocks start, after the code

// A record whose init script stops at once, with a texture block (a 4 x 2
// direct-colour TIM, or bytes no TIM reader takes) and a model block of
// bytes no TMD reader takes, each only when asked for.
efe::EfeRecord record(std::optional<bool> good_texture, bool model) {
    test::EfeBlock block = test::EfeBlock::with_code(test::EfeCode().end(), kTail);
    Bytes tail;
    if (model) {
        block.header.tmd = {kTail, kTail + 16};
        tail.assign(16, 0xee);
    }
    const auto tim_start = static_cast<std::uint32_t>(kTail + tail.size());
    if (good_texture) {
        const Bytes tim = *good_texture
                              ? test::build_tim(test::tim16(0, 0, 4, 2, std::vector<std::uint16_t>(8, kColour)))
                              : Bytes(40, 0x11);
        tail.insert(tail.end(), tim.begin(), tim.end());
    }
    block.data.insert(block.data.end(), tail.begin(), tail.end());
    block.header.tim = {tim_start, static_cast<std::uint32_t>(block.data.size())};
    block.header.data_end = static_cast<std::uint32_t>(block.data.size());
    return block.record();
}

TEST(BattleStart, EachUsableMoveStartsItsEffectWithItsTextureInTheBattlesVram) {
    const auto table = test::battle_move_table();
    const vram::Vram field = vram::new_vram();
    // Move 0 (Jab) textured, 1 (Slam) missing, 2 (Call) with a bad texture.
    const std::vector<std::optional<efe::EfeRecord>> records = {record(true, false), std::nullopt, record(false, false),
                                                                record(std::nullopt, true)};
    const std::vector<FighterSummary> summaries = {
        {1, {test::kCodeJab, test::kCodeSlam, 255, 255}, test::kTestType, 100},
        {2, {test::kCodeCall, test::kCodeJab, 255, 255}, test::kTestType, 100},
        {3, {255, 255, 255, 255}, test::kTestType, 100},
    };
    SceneBattle b;
    b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    test::CellHost host;
    testing::internal::CaptureStdout();
    const std::size_t loaded = load_move_effects(b, summaries, {table.get(), &records, &field}, host);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(loaded, 3u);
    EXPECT_EQ(b.fighter_effect_slots,
              (std::vector<std::array<std::int32_t, 4>>{{0, -1, -1, -1}, {1, 2, -1, -1}, {-1, -1, -1, -1}}));
    const std::size_t missing = out.find("Battle: no effect file for move 1\n");
    const std::size_t texture = out.find("Battle: effect 2 texture: ");
    EXPECT_NE(missing, std::string::npos) << out;
    EXPECT_LT(missing, texture) << out;
    EXPECT_TRUE(out.ends_with("\nBattle: 3 move effects loaded\n")) << out;
    EXPECT_EQ(out.find(" texture: ", out.find('\n', texture)), std::string::npos)
        << "the good textures load quietly: " << out;

    // The textured records in turn: Jab (n 0), Call (n 1, its TIM refused),
    // Jab again (n 2, 64 rows down).
    ASSERT_TRUE(b.effect_images);
    const EffectImages& images = *b.effect_images;
    EXPECT_EQ(images.placements[0], (EffectPlacement{1, 25, 0x7a08, 0, 0}));
    EXPECT_EQ(images.placements[1], (EffectPlacement{1, 25, 0x7a00 + 384 + 8, 0, 32}));
    EXPECT_EQ(images.placements[2], (EffectPlacement{1, 25, 0x7a00 + 2 * 384 + 8, 0, 64}));
    EXPECT_EQ(images.placements[3], EffectPlacement{});  // no fourth start
    EXPECT_EQ(images.palettes.at(0), (EffectPalette{1, 0x7a08}));
    EXPECT_EQ(images.palettes.at(3), EffectPalette{});
    EXPECT_EQ(images.vram.pixel(576, 256), kColour);
    EXPECT_EQ(images.vram.pixel(579, 257), kColour);
    EXPECT_EQ(images.vram.pixel(576, 256 + 32), 0) << "the refused TIM left its place empty";
    EXPECT_EQ(images.vram.pixel(576, 256 + 64), kColour);
    EXPECT_EQ(field.pixel(576, 256), 0) << "the field's VRAM is untouched";
    EXPECT_FALSE(images.models[0]) << "no model block";
}

TEST(BattleStart, AFullEngineLeavesTheLaterMovesWithoutEffects) {
    const auto table = test::battle_move_table();
    const std::vector<std::optional<efe::EfeRecord>> records = {record(std::nullopt, false)};
    std::vector<FighterSummary> summaries(
        5, {1, {test::kCodeJab, test::kCodeJab, test::kCodeJab, test::kCodeJab}, test::kTestType, 100});
    SceneBattle b;
    b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    test::CellHost host;
    testing::internal::CaptureStdout();
    const std::size_t loaded = load_move_effects(b, summaries, {table.get(), &records, nullptr}, host);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded, efe_engine::kSlotCount);
    EXPECT_EQ(b.fighter_effect_slots[3], (std::array<std::int32_t, 4>{12, 13, 14, 15}));
    EXPECT_EQ(b.fighter_effect_slots[4], (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_NE(out.find("Battle: effect 0 did not load (-1)\n"), std::string::npos) << out;
}

// The finisher aura goes into the battle's VRAM, image and CLUT at their
// places; a TIM the VRAM refuses is one line, bytes no TIM reader takes are
// none, and the field's VRAM never changes.
TEST(BattleStart, TheFinisherAuraLandsInTheBattlesVram) {
    const std::vector<std::uint16_t> clut = {0,      0x0111, 0x0222, 0x0333, 0x0444, 0x0555, 0x0666, 0x0777,
                                             0x0888, 0x0999, 0x0aaa, 0x0bbb, 0x0ccc, 0x0ddd, 0x0eee, 0x7fff};
    // Indices 1, 2, 3, 4 in the first row: 0x2 1 and 0x4 3 packed low first.
    const Bytes good = test::build_tim(test::tim4(0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, clut));
    // 128 rows from row 448 run past the VRAM's 512.
    const Bytes tall = test::build_tim(test::tim16(0, 0, 4, 128, std::vector<std::uint16_t>(4 * 128, kColour)));
    const Bytes garbage(40, 0x11);
    struct Case {
        const char* name;
        efe::View aura;
        bool uploaded;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"a good TIM", good, true, 0},
        {"a TIM past the VRAM", tall, false, 1},
        {"bytes no reader takes", garbage, false, 0},
        {"no aura", {}, false, 0},
    };
    const auto table = test::battle_move_table();
    const std::vector<std::optional<efe::EfeRecord>> records;
    const vram::Vram field = vram::new_vram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBattle b;
        b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        test::CellHost host;
        testing::internal::CaptureStdout();
        load_move_effects(b, {}, {table.get(), &records, &field, c.aura}, host);
        const std::string out = testing::internal::GetCapturedStdout();
        std::size_t lines = 0;
        for (std::size_t at = out.find("Battle: finisher aura TIM: "); at != std::string::npos;
             at = out.find("Battle: finisher aura TIM: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << out;
        ASSERT_TRUE(b.effect_images);
        const vram::Vram& v = b.effect_images->vram;
        EXPECT_EQ(v.pixel(768, 448), c.uploaded ? 0x4321 : 0);
        EXPECT_EQ(v.pixel(192 + 15, 500), c.uploaded ? 0x7fff : 0);
        EXPECT_EQ(v.pixel(192 + 1, 500), c.uploaded ? 0x0111 : 0);
        EXPECT_EQ(field.pixel(768, 448), 0);
        EXPECT_EQ(field.pixel(192 + 15, 500), 0);
    }
}

}  // namespace
}  // namespace kq::scene_view
