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
#include "formats/battle/field_setup.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_results.hpp"
#include "support/battle_builder.hpp"
#include "support/efe_builder.hpp"

namespace kq::scene_view {
namespace {

// Counts the places where `part` begins. The search goes on one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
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

    // Slots and fighter indices run in step, and the tests rely on it: slot 0 is the tamer, who
    // doesn't fight, slot 1 is the partner and fighters[0], and slot 2 + i is enemies[i] and
    // fighters[i + 1].
    explicit Fight(std::size_t count = 1, bool engine = true) {
        scene.map_field = field;
        tamer = spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        SceneBattle b;
        b.running = true;
        b.battle = test::test_battle(count);
        b.fighter_list = {1};
        for (std::size_t i = 0; i < count; ++i) {
            // The opponents stand in a row at x = 900, 1800, 2700 and so on, so no two share a
            // position.
            enemies.push_back(spawn(2 + i, {static_cast<std::int32_t>(900 * (i + 1)), 0, 1500}));
            b.fighter_list.push_back(static_cast<std::uint8_t>(2 + i));
            b.enemy_show_count.push_back(255);
            b.enemy_show_flag.push_back(0);
        }
        // Without the engine the battle frame makes no tick of the fight, which one test below
        // depends on.
        if (engine) b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        b.setup_records.assign(count + 1, SetupRecord{});
        scene.battle = std::move(b);
        game().partner.max_hp = 100;
        game().partner.max_mp = 100;
    }

    // Valid only while the scene holds a battle. The closing frame empties the optional, so loops
    // that may reach the end check `scene.battle` before they call this or fight().
    SceneBattle& battle() { return *scene.battle; }
    battle::Battle& fight() { return *scene.battle->battle; }
    game_state::GameState& game() { return scene.script_machine.state.game; }

    // One frame: the battle's, then the actors' animations.
    Status frame() {
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        // The battle frame runs before the animations, so it sees the poses and root positions
        // that the previous frame left.
        Status s = battle_frame(scene, data, map, query);
        out += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(animate(world));
        return s;
    }
    void frames(int n) {
        // Stops early when the battle closes, since a further frame would have no battle to look
        // at.
        for (int i = 0; i < n && scene.battle; ++i) EXPECT_TRUE(frame());
    }
};

TEST(BattleFrame, AThrownItemStaysInTheHandUntilTheThrowLetsItGo) {
    Fight f;
    // Below the maximum of 100, so that the item has something to heal.
    f.fight().fighters[0].hp = 40;
    f.battle().battle_state = BattleState::Throw;
    f.battle().throw_item = 0;  // the small HP restorative
    ASSERT_TRUE(anim::start_animation(f.player(f.tamer), kThrowAnimation));
    int held = 0;
    // Each pass plays one frame of the throw. The counter guards against an animation that doesn't
    // advance, which would otherwise loop for good.
    while (f.player(f.tamer).frame < kThrowRelease) {
        ASSERT_TRUE(f.frame());
        ASSERT_LT(++held, 20);
        EXPECT_EQ(f.battle().throw_timer, 0u) << "in the hand";
        EXPECT_EQ(f.battle().throw_origin, (battle::Position{-600, 0, -600})) << "the root: the model has no bone 9";
        EXPECT_FALSE(f.fight().freeze_pose_count);
    }
    // The animation begins at frame 1, so reaching the release frame takes one pass fewer than its
    // number.
    EXPECT_EQ(held, kThrowRelease - 1);
    int flying = 0;
    // The distance from the item to the partner on the ground plane. Height is left out because
    // the item's path through the air would blur it.
    const auto gap = [&] {
        const battle::Position& o = f.battle().throw_origin;
        const battle::Position p = f.fight().fighters[0].position;
        return std::array<std::int64_t, 2>{p[0] - o[0], p[2] - o[2]};
    };
    const auto length = [](std::array<std::int64_t, 2> v) { return std::hypot(double(v[0]), double(v[1])); };
    // Measured before the first frame of flight, as the length that the landing is compared with.
    const double released = length(gap());
    // The state leaves Throw in the frame the item lands, which ends the loop.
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
            // A positive dot product means the step points less than 90 degrees away from the
            // partner. The target is taken anew for each step because the partner walks. The first
            // frame of flight is not checked.
            EXPECT_GT(step[0] * toward[0] + step[1] * toward[1], 0) << flying;
        }
        // The fight is held while the item flies and let go in the very frame it lands.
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
    // The fight keeps its own copy of the HP, and healing has to reach the game state as well.
    EXPECT_EQ(f.game().partner.hp, f.fight().fighters[0].hp) << "the partner's HP written back";
    // Running the burst to its end also gives the item many frames in which a second landing would
    // show up.
    f.frames(static_cast<int>(kHealingBurstFrames));
    EXPECT_EQ(count_of(f.out, " lands"), 1u) << "used once";
    EXPECT_EQ(f.battle().healing_bursts.size(), 0u) << "the burst has run its time";
}

TEST(BattleFrame, AThrowWithoutTheTamerPausesTheBattle) {
    Fight f;
    // With no actor in slot 0 there is no hand to hold the item and no animation to wait for. The
    // state stays Throw and the timer at 0, while the fight is held.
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
    // The colours run from 0x100 to 0x113, each different, so a shifted or overlong upload would
    // show in the pixels.
    for (std::uint16_t i = 0; i < 20; ++i) twenty.push_back(static_cast<std::uint16_t>(0x100 + i));
    // Each entry holds the colours, the palette number, and an x and y offset from that palette's
    // place. The last one starts at x = 63 * 16 + 16 = 1024.
    f.battle().clut_loads = {
        {twenty, 1, 0, 0},    {{0x7fff}, 0, 0, 0},  // palette 0 is not in use
        {{0x7fff}, 9, 0, 0},                        // no palette 9
        {{0x7fff}, 1, 0, 10},                       // ten rows lower
        {twenty, 2, 16, 0},                         // past the VRAM's edge
    };
    ASSERT_TRUE(f.frame());
    const vram::Vram& v = f.battle().effect_images->vram;
    // Pixels lie row after row, so a point is found at y times the width plus x.
    const auto at = [&](std::size_t x, std::size_t y) { return v.pixels()[y * vram::kWidth + x]; };
    for (std::size_t x = 0; x < 16; ++x) EXPECT_EQ(at(256 + x, 484), 0x100 + x) << x;
    EXPECT_EQ(at(272, 484), 0) << "the last four colours are not uploaded";
    // The load with a y offset of 10 lands on row 484 + 10 = 494.
    EXPECT_EQ(at(256, 494), 0x7fff);
    // Two loads reach the image in this frame, yet the counter goes up by one: it counts frames
    // with a change, not uploads.
    EXPECT_EQ(f.battle().effect_images->changes, 1u);
    EXPECT_TRUE(f.battle().clut_loads.empty());
    EXPECT_EQ(count_of(f.out, "Battle: frame 1: CLUT load: "), 1u) << f.out;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().effect_images->changes, 1u) << "no uploads, no change";
}

TEST(BattleFrame, AFallIsReportedOnceAndAFighterDownBeforeTheTickNever) {
    Fight f(2);
    // No HP but not yet marked as fallen, so this tick has to notice the fall. Fighter 2 carries
    // the mark already and must stay silent.
    f.fight().fighters[1].hp = 0;  // falls in this tick
    f.fight().fighters[2].hp = 0;
    f.fight().fighters[2].flags = battle::kFallen;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(count_of(f.out, "Battle: frame 1: fighter 1 faints\n"), 1u) << f.out;
    EXPECT_EQ(count_of(f.out, "fighter 2 faints"), 0u);
    EXPECT_NE(f.fight().fighters[1].flags & battle::kFallen, 0u);
    // Fighter 1 is enemies[0], because the partner takes index 0 among the fighters.
    EXPECT_EQ(f.player(f.enemies[0]).animation, battle::kPoseFall);
    // Emptied so that the count below covers the three later frames only.
    f.out.clear();
    f.frames(3);
    EXPECT_EQ(count_of(f.out, "faints"), 0u) << f.out;
}

TEST(BattleFrame, WithoutAnEffectEngineOnlyThePositionsAndTheThrownItemMove) {
    Fight f(1, false);
    f.battle().battle_state = BattleState::Throw;
    f.player(f.tamer).state = anim::kStateEnded;  // the throw has let go
    // Moves the actor alone. The fighter's own position is still the old one until the frame
    // copies it over.
    anim::set_root_position(f.player(f.enemies[0]), {300, 0, 700});
    // A copy of the whole fight. Below it gets just the two expected changes and is compared in
    // full, so any other field that moved would fail the test.
    const battle::Battle before = f.fight();
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(f.fight().frame, before.frame) << "no tick";
    EXPECT_EQ(f.fight().fighters[1].position, (battle::Position{300, 0, 700}));
    EXPECT_EQ(f.battle().throw_timer, 1u);
    battle::Battle moved = before;
    moved.fighters[1].position = {300, 0, 700};
    // The item in flight holds the fight even though no tick runs.
    moved.freeze_pose_count = true;
    EXPECT_EQ(f.fight(), moved) << "nothing else of the fight changed";
}

// The opponent lies fallen, the partner stands: the closing poses are over.
void opponents_fallen(Fight& f) {
    // Starts at 1 to leave the partner standing. Fighter i belongs to enemies[i - 1].
    for (std::size_t i = 1; i < f.fight().fighters.size(); ++i) {
        f.fight().fighters[i].hp = 0;
        f.fight().fighters[i].flags = battle::kFallen;
        ASSERT_TRUE(anim::start_animation(f.player(f.enemies[i - 1]), battle::kPoseFall));
        // The fall counts as played out, so the closing steps need not wait for the animation.
        f.player(f.enemies[i - 1]).state = anim::kStateEnded;
    }
}

// The map's NPC record for each opponent, with these battle values.
void opponent_records(Fight& f, const battle::NpcBattleStats& stats) {
    // One record per opponent in slot order, replacing whatever the map held before.
    f.map.npc_records.assign(f.enemies.size(), npc::NpcRecord{});
    for (npc::NpcRecord& r : f.map.npc_records) battle::set_npc_battle_stats(r, stats);
}

// The shared data set's result tables, for one test.
struct ResultTablesFor {
    main::GameData& data;
    battle_result::ResultTables kept;
    // The old tables are copied in the initialiser list, before the body overwrites them.
    ResultTablesFor(main::GameData& d, const battle_result::ResultTables& t) : data(d), kept(d.battle_result_tables) {
        data.battle_result_tables = t;
    }
    // Runs on an early return from a failed ASSERT too. Without it the changed tables would leak
    // into later tests, since the data set is shared.
    ~ResultTablesFor() { data.battle_result_tables = kept; }
};

TEST(BattleFrame, AWonBattleRollsItsGainsOnceCountsThemInItsWindowAndKeepsThem) {
    Fight f;
    // A failed ASSERT inside a helper returns from the helper only. This wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(opponents_fallen(f));
    // An opponent as strong as the partner in every stat, with a factor of
    // 200: each stat gains 20 (the rounded-up 200 x U / 10 P), no roll.
    battle_result::ResultTables tables;
    tables.opponent_factors = {200, 200, 200, 200};
    // The object needs a name to live to the end of the test; a temporary would put the old tables
    // back at once.
    const ResultTablesFor use(f.data, tables);
    battle::NpcBattleStats npc;
    npc.max_hp = 9990;
    npc.max_mp = 100;
    npc.offense = 995;
    npc.defense = npc.speed = npc.brains = 100;
    npc.reward = 10;
    ASSERT_NO_FATAL_FAILURE(opponent_records(f, npc));
    // The order is max HP, max MP, offense, defense, speed, brains, as in the gains and the stats
    // checked below.
    f.battle().battle_stats_start = {9990, 100, 995, 100, 100, 100};
    f.battle().partner_start_hp = 100;
    f.fight().fighters[0].hp = 70;
    f.game().partner.hp = 70;
    // The gain must build on the 995 of the battle's start. Built on this value the result would
    // be 796 + 20 = 816 and not the capped 999.
    f.game().partner.offense = 796;  // lowered for the fight
    f.game().money = 500;
    f.battle().command_window.open = 1;

    std::optional<ResultWindow> opened;
    bool box_shown = false;
    std::vector<std::uint32_t> sounds;
    for (int i = 0; i < 2000 && f.scene.battle; ++i) {
        ASSERT_TRUE(f.frame());
        // The frame may have closed the battle, and then battle() below has nothing to refer to.
        if (!f.scene.battle) break;
        SceneBattle& b = f.battle();
        if (b.result_window && !opened) {
            // Copied because the window goes away with the battle, while its first contents are
            // checked after the loop.
            opened = *b.result_window;
            EXPECT_EQ(count_of(f.out, "Battle: results: "), 1u) << "rolled as the window opens";
            EXPECT_EQ(battle_end::step_of(b.outcome->step), 2) << "the closing steps wait at the results";
            ActorQuery query = f.actors();
            const FighterMarker partner = fighter_marker(query, f.map, 1);
            const FighterMarker tamer = fighter_marker(query, f.map, 0);
            ASSERT_EQ(partner.visible, 1);
            ASSERT_EQ(tamer.visible, 1);
            // The two boxes grow out of 10 x 10 squares at the partner's and the tamer's places on
            // the screen.
            EXPECT_EQ(opened->boxes[0].start, (BoxRect{partner.x, partner.y, 10, 10}));
            EXPECT_EQ(opened->boxes[1].start, (BoxRect{tamer.x, tamer.y, 10, 10}));
            EXPECT_NE(opened->boxes[0].start, opened->boxes[1].start);
        }
        if (b.result_window) {
            EXPECT_EQ(battle_end::step_of(b.outcome->step) == 2, b.result_window->stage < 6)
                << "the steps go on once the window has counted everything";
        }
        if (b.result_box && b.result_box->windows[0].state == dialogue::kWindowShown) {
            EXPECT_EQ(b.result_box->windows[0].rect, (dialogue::PixelRect{72, 42, 176, 96}));
            box_shown = true;
        }
        // The ids are collected and cleared in every frame, as nothing in this test hands them to
        // the audio side. Left in the list they would be counted again in the next frame, and the
        // count of one below would fail.
        sounds.insert(sounds.end(), b.sound_ids.begin(), b.sound_ids.end());
        b.sound_ids.clear();
    }
    ASSERT_FALSE(f.scene.battle) << "the battle is closed" << f.out;
    ASSERT_TRUE(opened) << f.out;
    EXPECT_EQ(opened->gains, (StatVector{20, 20, 20, 20, 20, 20}));
    EXPECT_EQ(opened->stats, (StatVector{9990, 100, 995, 100, 100, 100})) << "counted up from the start";
    EXPECT_EQ(opened->money_gain, 10);
    EXPECT_TRUE(box_shown);
    EXPECT_EQ(count_of(f.out, "Battle: results: gains [20, 20, 20, 20, 20, 20], 10 bits, drops ["), 1u) << f.out;
    EXPECT_EQ(count_of(f.out, "Battle: over (Won) after 0 loop frames\n"), 1u) << f.out;
    // The gains have to be rolled before the battle reports its end.
    EXPECT_LT(f.out.find("Battle: results: "), f.out.find("Battle: over (Won)"));
    EXPECT_EQ(f.scene.battle_outcome, 2);
    EXPECT_EQ(f.game().money, 510) << "the bits are counted into the purse";
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), kCuePoint), sounds.end());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kCueMoneyDone), 1);
    // The gains stay, capped: 9990 + 20 and 995 + 20 stop at 9999 and 999.
    const game_state::Partner& p = f.game().partner;
    EXPECT_EQ((StatVector{p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains}),
              (StatVector{9999, 120, 999, 120, 120, 120}));
    // The raised maximum does not heal: the HP stays at the 70 it had in the fight.
    EXPECT_EQ(p.hp, 70);
}

TEST(BattleFrame, ALostOrFledBattlePutsTheStatsOfItsStartBackAndKeepsHpAndMp) {
    // Both outcomes share one set of expectations. Only the way into the ending differs, and the
    // trace names the outcome in a failure message.
    for (const battle::BattleOutcome outcome : {battle::BattleOutcome::Lost, battle::BattleOutcome::Fled}) {
        SCOPED_TRACE(battle::outcome_name(outcome));
        Fight f;
        if (outcome == battle::BattleOutcome::Lost) {
            f.fight().fighters[0].hp = 0;
            f.fight().fighters[0].flags = battle::kFallen;
            ASSERT_TRUE(anim::start_animation(f.player(f.partner), battle::kPoseFall));
        } else {
            f.fight().command = 1;  // the flight
            f.fight().end_phase_frames = 41;
            f.fight().fighters[0].hp = 30;
        }
        f.fight().fighters[0].mp = 40;
        f.game().partner.hp = f.fight().fighters[0].hp;
        f.game().partner.mp = 40;
        f.battle().battle_stats_start = {900, 800, 300, 200, 100, 50};
        // The game state belongs to the scene and not to the battle, so this reference still holds
        // after the battle has closed.
        game_state::Partner& p = f.game().partner;
        p.max_hp = 950;
        p.max_mp = 850;
        // None of the six values equals its value from the start, so a stat that is not put back
        // shows up.
        p.offense = p.defense = p.speed = p.brains = 1;
        for (int i = 0; i < 1000 && f.scene.battle; ++i) ASSERT_TRUE(f.frame());
        ASSERT_FALSE(f.scene.battle) << f.out;
        EXPECT_EQ(count_of(f.out, fmt::format("Battle: over ({}) after ", battle::outcome_name(outcome))), 1u) << f.out;
        EXPECT_EQ(count_of(f.out, "Battle: results: "), 0u);
        EXPECT_EQ(f.scene.battle_outcome, static_cast<std::uint8_t>(outcome));
        EXPECT_EQ((StatVector{p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains}),
                  (StatVector{900, 800, 300, 200, 100, 50}));
        // HP and MP are what the fight left, 0 after a loss and 30 after the flight, and are not
        // taken from the start.
        EXPECT_EQ(p.hp, outcome == battle::BattleOutcome::Lost ? 0 : 30);
        EXPECT_EQ(p.mp, 40);
    }
}

TEST(BattleFrame, AScriptedFightRollsNothingClosesAfterItsWaitAndTellsWhereItsOpponentsStood) {
    Fight f(3);
    ASSERT_NO_FATAL_FAILURE(opponents_fallen(f));
    // Only opponents whose first value is 1 have their place told at the end. The middle one, with
    // code 22, is missing from the result below.
    f.battle().opponent_codes = std::vector<OpponentCode>{{1, 21}, {0, 22}, {1, 23}};
    f.battle().battle_stats_start = {900, 800, 300, 200, 100, 50};
    f.game().partner.max_hp = 950;
    f.game().partner.offense = 240;  // lowered for the fight
    // An entry from earlier, which the close must replace and not add to.
    f.scene.code_places = {{99, {}}};
    // Stops as soon as the outcome's flag is 1, with the battle still in the scene, so the wait
    // after it can be counted frame by frame.
    for (int i = 0; i < 2000 && f.scene.battle && !(f.battle().outcome && f.battle().outcome->flag == 1); ++i) {
        ASSERT_TRUE(f.frame());
    }
    ASSERT_TRUE(f.scene.battle);
    ASSERT_EQ(f.battle().outcome->flag, 1) << f.out;
    EXPECT_FALSE(f.battle().result_window);
    // The command window still closing holds the close back.
    f.battle().command_window.menu_steps[3] = 2;
    // Ten frames are more than the whole wait, so the battle would have closed by now if the
    // command window did not hold it.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(f.frame());
    ASSERT_TRUE(f.scene.battle);
    f.battle().command_window.menu_steps[3] = 0;
    // Some of the wait may have been counted already, so the loop runs only the frames that remain
    // up to kOverFrames. The battle has to outlast each of them and closes in the frame after.
    const std::uint8_t waited = f.battle().over_frames;
    for (int n = waited + 1; n <= kOverFrames; ++n) {
        ASSERT_TRUE(f.frame());
        ASSERT_TRUE(f.scene.battle) << "frame " << n << " with the window shut";
    }
    // Where the last frame finds the opponents' actors.
    const battle::Position first = root_position(f.player(f.enemies[0]));
    const battle::Position third = root_position(f.player(f.enemies[2]));
    ASSERT_TRUE(f.frame());
    ASSERT_FALSE(f.scene.battle) << "closed after more than 3 frames";
    EXPECT_EQ(count_of(f.out, "Battle: results: "), 0u) << f.out;
    EXPECT_EQ(f.scene.battle_outcome, 2);
    EXPECT_EQ(f.game().partner.max_hp, 950) << "no gains: a won battle's max HP stays";
    EXPECT_EQ(f.game().partner.offense, 300) << "the stats lowered for the fight come back";
    EXPECT_EQ(f.scene.code_places, (std::vector<CodePlace>{{21, first}, {23, third}}));
    // Two distinct places, so swapping the opponents in the list above could not pass unnoticed.
    EXPECT_NE(first, third);
}

TEST(BattleFrame, ALostBattleShowsTheDeathCountdownAndRestoresEveryStat) {
    Fight f;
    f.fight().fighters[0].hp = 0;
    f.fight().fighters[0].flags = battle::kFallen;
    ASSERT_TRUE(anim::start_animation(f.player(f.partner), battle::kPoseFall));
    f.battle().battle_stats_start = {900, 800, 300, 200, 100, 50};
    f.game().partner.max_hp = 950;
    std::optional<std::uint32_t> shown;
    // Ends with the outcome, while the battle is still there to look at. The limit of 400 frames
    // keeps a fight that never ends from hanging the test.
    for (int frame = 0; frame < 400 && !f.battle().outcome; ++frame) {
        ASSERT_TRUE(f.frame());
        if (f.battle().death_countdown && !shown) {
            // Keeps the fight's frame number at the first sight of the countdown, which the log
            // line has to name.
            shown = f.fight().frame;
            EXPECT_EQ(f.fight().victory_pose_frames, kCountdownStart) << "when the down counter reaches 20";
        }
    }
    ASSERT_TRUE(shown) << f.out;
    EXPECT_EQ(count_of(f.out, fmt::format("Battle: frame {}: the death countdown\n", *shown)), 1u) << f.out;
    // The partner lay down for 171 frames of the counter: the countdown has
    // had its 150 frames when the fight ends.
    ASSERT_TRUE(f.battle().death_countdown);
    // The countdown is still present at its last frame when the fight ends; it isn't cut short.
    EXPECT_EQ(f.battle().death_countdown->frame, kCountdownFrames);
    EXPECT_EQ(count_of(f.out, ": Over(Lost)\n"), 1u) << f.out;
    EXPECT_EQ(f.battle().outcome->flag, 1);
    for (int i = 0; i < 10 && f.scene.battle; ++i) ASSERT_TRUE(f.frame());
    ASSERT_FALSE(f.scene.battle);
    EXPECT_EQ(count_of(f.out, "Battle: over (Lost) after "), 1u);
    EXPECT_EQ(f.scene.battle_outcome, 0);
    // A won battle without gains keeps the 950 instead.
    EXPECT_EQ(f.game().partner.max_hp, 900) << "a lost battle gives the stats of its start back";
    EXPECT_EQ(f.game().partner.offense, 300);
}

TEST(BattleFrame, TheDeathCountdownGoesAfter150FramesAndWaitsWhileTheBattleIsPaused) {
    Fight f;
    f.battle().death_countdown = new_death_countdown(500, 0);
    // An x of 500 lies off the screen and comes out as 140.
    EXPECT_EQ(f.battle().death_countdown->x, 140);
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().death_countdown->frame, 1);
    f.battle().battle_state = BattleState::Throw;  // the item in the air pauses it
    // With the throw animation ended the item is in the air, and its flight sets the hold on the
    // fight that stops the countdown.
    f.player(f.tamer).state = anim::kStateEnded;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().death_countdown->frame, 1);
    f.battle().battle_state = BattleState::Idle;
    // The landing would normally lift the hold. The throw is broken off by hand here, so the hold
    // has to be lifted by hand too.
    f.fight().freeze_pose_count = false;
    // Skips to frame 149. The next frame makes it 150 and still shows it, and the one after takes
    // it away.
    f.battle().death_countdown->frame = kCountdownFrames - 1;
    ASSERT_TRUE(f.frame());
    EXPECT_TRUE(f.battle().death_countdown) << "its 150th frame";
    ASSERT_TRUE(f.frame());
    EXPECT_FALSE(f.battle().death_countdown);
}

TEST(BattleFrame, TheResultWindowIsShownAsTheResultBoxEachFrame) {
    Fight f;
    const font::Font font;
    // The gains come first and the stats second, so the window opens with one point of the first
    // stat still to count.
    f.battle().result_window =
        new_idle_result_window({}, font, {1, 0, 0, 0, 0, 0}, {10, 20, 30, 40, 50, 60}, kBoxOpen, {0, 0, 8, 8});
    ASSERT_TRUE(f.frame());
    ASSERT_TRUE(f.battle().result_box);
    EXPECT_EQ(f.battle().result_box->stats, (StatVector{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(f.battle().result_box->gains, (StatVector{1, 0, 0, 0, 0, 0}));
    // Plays the counting of one point by hand: the stat goes from 10 to 11 and its gain from 1 to
    // 0. The box must follow in the next frame, which shows that it is filled anew and not just
    // once.
    f.battle().result_window->stats[0] = 11;
    f.battle().result_window->gains[0] = 0;
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(f.battle().result_box->stats[0], 11);
    EXPECT_EQ(f.battle().result_box->gains[0], 0);
}

TEST(BattleFrame, MarkersAndKindNamesOfTheFighters) {
    Fight f;
    ActorQuery query = f.actors();
    const FighterMarker partner = fighter_marker(query, f.map, 1);
    EXPECT_EQ(partner.visible, 1);
    EXPECT_EQ(partner.width, 10);
    EXPECT_EQ(partner.height, 10);
    // The marker is 10 wide and its x and y are the upper left corner. These bounds therefore put
    // its middle, 5 further in, inside the 320 x 240 picture.
    EXPECT_TRUE(partner.x > -5 && partner.x < 315 && partner.y > -5 && partner.y < 235)
        << partner.x << ", " << partner.y;
    EXPECT_NE(fighter_marker(query, f.map, 0), partner) << "each actor its own";
    EXPECT_EQ(fighter_marker(query, f.map, 7), FighterMarker{}) << "no actor 7";

    const std::vector<Bytes> names{{'A'}, {'B', 'C'}};
    battle::Fighter fighter;
    fighter.creature_type = 1;
    // The creature type is the index into the names: type 1 is the second name. Type 2 lies past
    // the end and gives an empty name.
    EXPECT_EQ(kind_name_bytes(names, fighter), (Bytes{'B', 'C'}));
    fighter.creature_type = 2;
    EXPECT_EQ(kind_name_bytes(names, fighter), Bytes{});
}

TEST(BattleFrame, EndStepsInTheirDebugForm) {
    // The low byte is the step, here 0, and the wait's frame count lies in the upper 32 bits.
    EXPECT_EQ(end_step_text(std::uint64_t{41} << 32), "Wait(41)");
    // Step 1 keeps its own values in the bytes above: the second byte is `posed`, here 1, and
    // `cheered` stays 0.
    EXPECT_EQ(end_step_text(1 | 1 << 8), "Cheer { posed: 1, cheered: 0 }");
    EXPECT_EQ(end_step_text(2), "Result");
    EXPECT_EQ(end_step_text(3), "Leave");
    EXPECT_EQ(end_step_text(battle_end::closing_value(4)), "Over(Lost)");
    // 260 is 4 + 1 * 256: step 4 with outcome 1, the flight. The 4 above has outcome 0, a loss.
    EXPECT_EQ(end_step_text(battle_end::closing_value(260)), "Over(Fled)");
    // In the step value itself the outcome sits from bit 24 up, and 2 is a win.
    EXPECT_EQ(end_step_text(4 | std::uint64_t{2} << 24), "Over(Won)");
}

}  // namespace
}  // namespace kq::scene_view
