// The battle frame on actors in a headless world: the thrown item held,
// flown and landing once, the effects' palette uploads, falls reported
// once, a frame without an effect engine, the death countdown, the end of
// a won and a lost battle with the stats and the outcome, and the result
// window shown as the result box.

#include "game/scene_view/battle_frame.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/battle/battle_end.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "support/battle_builder.hpp"
#include "support/efe_builder.hpp"

namespace kq::scene_view {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A tamer, the partner and `enemies` NPCs on the ground, a fight between
// the partner and the NPCs with an effect engine, and the scene state.
struct Fight : test::BattleGround {
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity tamer, partner;
    std::vector<engine::Entity> enemies;
    puppet::AnimatePuppets animate;
    std::string out;

    explicit Fight(std::size_t count = 1, bool engine = true) {
        scene.map_field = field;
        tamer = spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        SceneBattle b;
        b.running = true;
        b.battle = test::test_battle(count);
        b.fighter_list = {1};
        for (std::size_t i = 0; i < count; ++i) {
            enemies.push_back(spawn(2 + i, {static_cast<std::int32_t>(900 * (i + 1)), 0, 1500}));
            b.fighter_list.push_back(static_cast<std::uint8_t>(2 + i));
            b.enemy_show_count.push_back(255);
            b.enemy_show_flag.push_back(0);
        }
        if (engine) b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        b.setup_records.assign(count + 1, SetupRecord{});
        scene.battle = std::move(b);
        game().partner.max_hp = 100;
        game().partner.max_mp = 100;
    }

    SceneBattle& battle() { return *scene.battle; }
    battle::Battle& fight() { return *scene.battle->battle; }
    game_state::GameState& game() { return scene.script_machine.state.game; }

    // One frame: the battle's, then the actors' animations.
    Status frame() {
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        Status s = battle_frame(scene, data, map, query);
        out += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(animate(world));
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n && scene.battle; ++i) EXPECT_TRUE(frame());
    }
};

TEST(BattleFrame, AThrownItemStaysInTheHandUntilTheThrowLetsItGo) {
    Fight f;
    f.fight().fighters[0].hp = 40;
    f.battle().battle_state = BattleState::Throw;
    f.battle().throw_item = 0;  // the small HP restorative
    ASSERT_TRUE(anim::start_animation(f.player(f.tamer), kThrowAnimation));
    int held = 0;
    while (f.player(f.tamer).frame < kThrowRelease) {
        ASSERT_TRUE(f.frame());
        ASSERT_LT(++held, 20);
        EXPECT_EQ(f.battle().throw_timer, 0u) << "in the hand";
        EXPECT_EQ(f.battle().throw_origin, (battle::Position{-600, 0, -600})) << "the root: the model has no bone 9";
        EXPECT_FALSE(f.fight().freeze_pose_count);
    }
    EXPECT_EQ(held, kThrowRelease - 1);
    int flying = 0;
    const auto gap = [&] {
        const battle::Position& o = f.battle().throw_origin;
        const battle::Position p = f.fight().fighters[0].position;
        return std::array<std::int64_t, 2>{p[0] - o[0], p[2] - o[2]};
    };
    const auto length = [](std::array<std::int64_t, 2> v) { return std::hypot(double(v[0]), double(v[1])); };
    const double released = length(gap());
    while (f.battle().battle_state == BattleState::Throw) {
        const battle::Position from = f.battle().throw_origin;
        ASSERT_TRUE(f.frame());
        ASSERT_LT(++flying, 40);
        // Each step goes toward where the partner stands (the partner moves too).
        const battle::Position& to = f.battle().throw_origin;
        const std::array<std::int64_t, 2> step{to[0] - from[0], to[2] - from[2]};
        const battle::Position p = f.fight().fighters[0].position;
        const std::array<std::int64_t, 2> toward{p[0] - from[0], p[2] - from[2]};
        if (flying > 1) {
            EXPECT_GT(step[0] * toward[0] + step[1] * toward[1], 0) << flying;
        }
        EXPECT_EQ(f.fight().freeze_pose_count, f.battle().battle_state == BattleState::Throw);
    }
    EXPECT_LT(length(gap()), released / 4) << "it comes down at the partner";
    EXPECT_EQ(flying, 24);
    EXPECT_EQ(f.battle().throw_timer, 24u);
    EXPECT_EQ(f.battle().battle_state, BattleState::Idle);
    const battle_hud::NumberRow& row = f.battle().numbers[0];
    EXPECT_TRUE(std::any_of(row.slots.begin(), row.slots.end(), [](const battle_hud::NumberSlot& s) {
        return s.in_use && s.sign == 11 && s.value > 0;
    })) << "the healed points show over the partner, kind 11";
    EXPECT_EQ(count_of(f.out, "item 0x00 lands: HP 100, MP "), 1u) << f.out;
    EXPECT_EQ(count_of(f.out, ", off 100, def 100, speed 100, rings 0\n"), 1u) << "healed to its maximum with rings";
    EXPECT_EQ(f.game().partner.hp, f.fight().fighters[0].hp) << "the partner's HP written back";
    f.frames(static_cast<int>(kHealingBurstFrames));
    EXPECT_EQ(count_of(f.out, " lands"), 1u) << "used once";
    EXPECT_EQ(f.battle().healing_bursts.size(), 0u) << "the burst has run its time";
}

TEST(BattleFrame, AThrowWithoutTheTamerPausesTheBattle) {
    Fight f;
    f.world.despawn(f.tamer);
    f.battle().battle_state = BattleState::Throw;
    ASSERT_TRUE(f.frame());
    EXPECT_TRUE(f.fight().freeze_pose_count);
    EXPECT_EQ(f.battle().throw_timer, 0u);
    EXPECT_EQ(f.battle().battle_state, BattleState::Throw);
}

TEST(BattleFrame, PaletteUploadsTakeSixteenColoursAndCountTheChange) {
    Fight f;
    EffectImages images;
    // Palette 1's CLUT lies at (256, 484): (484 << 6) | (256 / 16).
    images.palettes = {{0, 0}, {1, 484 << 6 | 16}, {1, 511 << 6 | 63}};
    f.battle().effect_images = std::move(images);
    std::vector<std::uint16_t> twenty;
    for (std::uint16_t i = 0; i < 20; ++i) twenty.push_back(static_cast<std::uint16_t>(0x100 + i));
    f.battle().clut_loads = {
        {twenty, 1, 0, 0},    {{0x7fff}, 0, 0, 0},  // palette 0 is not in use
        {{0x7fff}, 9, 0, 0},                        // no palette 9
        {{0x7fff}, 1, 0, 10},                       // ten rows lower
        {twenty, 2, 16, 0},                         // past the VRAM's edge
    };
    ASSERT_TRUE(f.frame());
    const vram::Vram& v = f.battle().effect_images->vram;
    const auto at = [&](std::size_t x, std::size_t y) { return v.pixels()[y * vram::kWidth + x]; };
    for (std::size_t x = 0; x < 16; ++x) EXPECT_EQ(at(256 + x, 484), 0x100 + x) << x;
    EXPECT_EQ(at(272, 484), 0) << "the last four colours are not uploaded";
    EXPECT_EQ(at(256, 494), 0x7fff);
    EXPECT_EQ(f.battle().effect_images->changes, 1u);
    EXPECT_TRUE(f.battle().clut_loads.empty());
    EXPECT_EQ(count_of(f.out, "Battle: frame 1: CLUT load: "), 1u) << f.out;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().effect_images->changes, 1u) << "no uploads, no change";
}

TEST(BattleFrame, AFallIsReportedOnceAndAFighterDownBeforeTheTickNever) {
    Fight f(2);
    f.fight().fighters[1].hp = 0;  // falls in this tick
    f.fight().fighters[2].hp = 0;
    f.fight().fighters[2].flags = battle::kFallen;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(count_of(f.out, "Battle: frame 1: fighter 1 faints\n"), 1u) << f.out;
    EXPECT_EQ(count_of(f.out, "fighter 2 faints"), 0u);
    EXPECT_NE(f.fight().fighters[1].flags & battle::kFallen, 0u);
    EXPECT_EQ(f.player(f.enemies[0]).animation, battle::kPoseFall);
    f.out.clear();
    f.frames(3);
    EXPECT_EQ(count_of(f.out, "faints"), 0u) << f.out;
}

TEST(BattleFrame, WithoutAnEffectEngineOnlyThePositionsAndTheThrownItemMove) {
    Fight f(1, false);
    f.battle().battle_state = BattleState::Throw;
    f.player(f.tamer).state = anim::kStateEnded;  // the throw has let go
    anim::set_root_position(f.player(f.enemies[0]), {300, 0, 700});
    const battle::Battle before = f.fight();
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(f.fight().frame, before.frame) << "no tick";
    EXPECT_EQ(f.fight().fighters[1].position, (battle::Position{300, 0, 700}));
    EXPECT_EQ(f.battle().throw_timer, 1u);
    battle::Battle moved = before;
    moved.fighters[1].position = {300, 0, 700};
    moved.freeze_pose_count = true;
    EXPECT_EQ(f.fight(), moved) << "nothing else of the fight changed";
}

TEST(BattleFrame, AWonBattleEndsThroughItsClosingStepsAndKeepsMaxHpAndMp) {
    Fight f;
    // The opponent lies fallen, the partner stands: the closing poses are over.
    f.fight().fighters[1].hp = 0;
    f.fight().fighters[1].flags = battle::kFallen;
    ASSERT_TRUE(anim::start_animation(f.player(f.enemies[0]), battle::kPoseFall));
    f.player(f.enemies[0]).state = anim::kStateEnded;
    f.battle().battle_stats_start = {900, 800, 300, 200, 100, 50};
    f.game().partner.max_hp = 950;   // a stat that changed in the fight stays after a win
    f.game().partner.offense = 240;  // lowered for the fight: restored
    f.battle().command_window.open = 1;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.out, "Battle: finished at loop frame 0: Wait(0)\n");
    ASSERT_TRUE(f.battle().outcome);
    EXPECT_EQ(*f.battle().outcome, (BattleEnd{std::uint64_t{1} << 32, 0})) << "the first step taken";
    EXPECT_FALSE(f.battle().effects) << "the engine is dropped";
    for (int i = 0; i < 300 && f.scene.battle; ++i) ASSERT_TRUE(f.frame());
    ASSERT_FALSE(f.scene.battle) << "the battle is closed";
    EXPECT_EQ(count_of(f.out, "Battle: over (Won) after 0 loop frames\n"), 1u) << f.out;
    EXPECT_EQ(f.scene.battle_outcome, 2);
    EXPECT_EQ(f.game().partner.max_hp, 950);
    EXPECT_EQ(f.game().partner.offense, 300);
    EXPECT_EQ(f.game().partner.brains, 50);
}

TEST(BattleFrame, ALostBattleShowsTheDeathCountdownAndRestoresEveryStat) {
    Fight f;
    f.fight().fighters[0].hp = 0;
    f.fight().fighters[0].flags = battle::kFallen;
    ASSERT_TRUE(anim::start_animation(f.player(f.partner), battle::kPoseFall));
    f.battle().battle_stats_start = {900, 800, 300, 200, 100, 50};
    f.game().partner.max_hp = 950;
    std::optional<std::uint32_t> shown;
    for (int frame = 0; frame < 400 && !f.battle().outcome; ++frame) {
        ASSERT_TRUE(f.frame());
        if (f.battle().death_countdown && !shown) {
            shown = f.fight().frame;
            EXPECT_EQ(f.fight().victory_pose_frames, kCountdownStart) << "when the down counter reaches 20";
        }
    }
    ASSERT_TRUE(shown) << f.out;
    EXPECT_EQ(count_of(f.out, fmt::format("Battle: frame {}: the death countdown\n", *shown)), 1u) << f.out;
    // The partner lay down for 171 frames of the counter: the countdown has
    // had its 150 frames when the fight ends.
    ASSERT_TRUE(f.battle().death_countdown);
    EXPECT_EQ(f.battle().death_countdown->frame, kCountdownFrames);
    EXPECT_EQ(count_of(f.out, ": Over(Lost)\n"), 1u) << f.out;
    EXPECT_EQ(f.battle().outcome->flag, 1);
    for (int i = 0; i < 10 && f.scene.battle; ++i) ASSERT_TRUE(f.frame());
    ASSERT_FALSE(f.scene.battle);
    EXPECT_EQ(count_of(f.out, "Battle: over (Lost) after "), 1u);
    EXPECT_EQ(f.scene.battle_outcome, 0);
    EXPECT_EQ(f.game().partner.max_hp, 900) << "a lost battle gives the stats of its start back";
    EXPECT_EQ(f.game().partner.offense, 300);
}

TEST(BattleFrame, TheDeathCountdownGoesAfter150FramesAndWaitsWhileTheBattleIsPaused) {
    Fight f;
    f.battle().death_countdown = new_death_countdown(500, 0);
    EXPECT_EQ(f.battle().death_countdown->x, 140);
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().death_countdown->frame, 1);
    f.battle().battle_state = BattleState::Throw;  // the item in the air pauses it
    f.player(f.tamer).state = anim::kStateEnded;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().death_countdown->frame, 1);
    f.battle().battle_state = BattleState::Idle;
    f.fight().freeze_pose_count = false;
    f.battle().death_countdown->frame = kCountdownFrames - 1;
    ASSERT_TRUE(f.frame());
    EXPECT_TRUE(f.battle().death_countdown) << "its 150th frame";
    ASSERT_TRUE(f.frame());
    EXPECT_FALSE(f.battle().death_countdown);
}

TEST(BattleFrame, TheResultWindowIsShownAsTheResultBoxEachFrame) {
    Fight f;
    const font::Font font;
    f.battle().result_window =
        new_idle_result_window({}, font, {1, 0, 0, 0, 0, 0}, {10, 20, 30, 40, 50, 60}, kBoxOpen, {0, 0, 8, 8});
    ASSERT_TRUE(f.frame());
    ASSERT_TRUE(f.battle().result_box);
    EXPECT_EQ(f.battle().result_box->stats, (StatVector{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(f.battle().result_box->gains, (StatVector{1, 0, 0, 0, 0, 0}));
    f.battle().result_window->stats[0] = 11;
    f.battle().result_window->gains[0] = 0;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().result_box->stats[0], 11);
    EXPECT_EQ(f.battle().result_box->gains[0], 0);
}

TEST(BattleFrame, EndStepsInTheirDebugForm) {
    EXPECT_EQ(end_step_text(std::uint64_t{41} << 32), "Wait(41)");
    EXPECT_EQ(end_step_text(1 | 1 << 8), "Cheer { posed: 1, cheered: 0 }");
    EXPECT_EQ(end_step_text(2), "Result");
    EXPECT_EQ(end_step_text(3), "Leave");
    EXPECT_EQ(end_step_text(battle_end::closing_value(4)), "Over(Lost)");
    EXPECT_EQ(end_step_text(battle_end::closing_value(260)), "Over(Fled)");
    EXPECT_EQ(end_step_text(4 | std::uint64_t{2} << 24), "Over(Won)");
}

}  // namespace
}  // namespace kq::scene_view
