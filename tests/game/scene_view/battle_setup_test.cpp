// The setup of a field battle on actors in a headless world: when it acts
// and when the request waits, the fighters an NPC talk brings with its
// exact trace line, the actors' poses, headings and bubbles, the battle
// fields it arms, a scripted fight, and the system taking the off-screen
// NPCs off the map.

#include "game/scene_view/battle_setup.hpp"

#include <gtest/gtest.h>

#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"

namespace kq::scene_view {
namespace {

using Keys = std::vector<std::uint8_t>;

// The tamer, the partner and NPCs on keys 2, 3 (on the screen) and 4 (far
// off it), the script waiting for a battle after a talk with NPC 2.
struct Ground : test::BattleGround {
    // This is a reference to the shared data set, so whatever a test changes through d outlives
    // the test unless it is put back.
    main::GameData& d = data;
    battle::BattleTables saved;  // the shared data set's tables, put back at the end
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity tamer, partner, near, second, far;
    std::string out;

    // The base class is built first, so the tables can be saved before the body changes them. The
    // body then meets the conditions for a setup, and tests take them away or add to them.
    Ground() : saved(data.battle_tables) {
        scene.map_field = field;
        map.map_id = 15;
        tamer = spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        near = spawn(2, {900, 0, 1500});
        second = spawn(3, {1800, 0, 1500});
        far = spawn(4, {90000, 0, 90000});
        // Record j belongs to key j + 2. Brains come to 150, 250 and 350 and speeds to 0, 10 and
        // 20, which lets the trace line tell the fighters apart.
        for (std::size_t j = 0; j < 3; ++j) {
            npc::NpcRecord r;
            r.words[0] = test::kFighterType;
            battle::NpcBattleStats s;
            s.brains = static_cast<std::int16_t>(100 * j + 150);
            s.speed = static_cast<std::int16_t>(10 * j);
            battle::set_npc_battle_stats(r, s);
            map.npc_records.push_back(r);
            map.npc_slots[j].talk = 1;
            map.npc_slots[j].type = test::kFighterType;
        }
        // The fighter kind in group 1; every join chance 100.
        d.battle_tables.type_bytes.fill(battle::kNoGroup);
        d.battle_tables.type_bytes[test::kFighterType] = 1;
        // With a chance of 100, NPC 3 joins the fight whatever the random state is.
        d.battle_tables.table_12.fill(100);
        game_state::Partner& p = game().partner;
        p.kind = test::kFighterType;
        p.brains = 520;
        p.speed = 40;
        p.moves = {255, 255, 255, 255};
        p.max_hp = 300;
        p.offense = 100;
        scene.talk_slot = 2;
        scene.script_machine.wait = vm::WaitState::InBattle;
    }

    // Puts the shared tables back, so that later tests do not meet the group and chances set here.
    ~Ground() { data.battle_tables = saved; }

    game_state::GameState& game() { return scene.script_machine.state.game; }

    // Gives back battle_setup's own result: nothing when the request waits, otherwise the actors
    // to take off the map. The trace is added to out, which keeps growing over repeated calls.
    std::optional<std::vector<engine::Entity>> run() {
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        auto r = battle_setup(scene, map, d, query);
        out += testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST(BattleSetup, WaitsForTheScriptsBattleAndAFreeScene) {
    struct Case {
        const char* what;
        void (*change)(Ground&);
    };
    const Case cases[] = {
        {"the script runs", [](Ground& s) { s.scene.script_machine.wait = vm::WaitState::Running; }},
        {"the game is paused", [](Ground& s) { s.scene.frozen = true; }},
        {"an outcome waits", [](Ground& s) { s.scene.battle_outcome = 2; }},
        {"a battle is on", [](Ground& s) { s.scene.battle.emplace(); }},
        {"no partner on the map", [](Ground& s) { s.world.despawn(s.partner); }},
    };
    for (const Case& c : cases) {
        // A new ground for every row, so that exactly one condition is broken at a time.
        Ground s;
        c.change(s);
        // Read after the change, because one row puts a battle in the scene itself and that battle
        // must still be there afterwards.
        const bool had_battle = s.scene.battle.has_value();
        // A waiting setup must leave the random state alone; otherwise the number of frames spent
        // waiting would alter later rolls.
        const std::uint32_t rng = s.game().rng;
        EXPECT_FALSE(s.run()) << c.what;
        EXPECT_EQ(s.scene.battle.has_value(), had_battle) << c.what;
        EXPECT_EQ(s.game().rng, rng) << c.what;
        EXPECT_EQ(s.out, "") << c.what;
    }
}

TEST(BattleSetup, ATalkBringsTheNpcsOnTheScreenIntoTheFight) {
    Ground s;
    // Taken before the setup runs, to show afterwards that the NPC sent off the map was not
    // turned.
    const std::int16_t far_heading = overworld::heading_of(s.player(s.far));
    const auto hidden = s.run();
    ASSERT_TRUE(hidden);
    EXPECT_EQ(*hidden, std::vector<engine::Entity>{s.far});
    // The finisher figures are 3000 less the fighter's speed: 3000 - 40 = 2960 for the partner,
    // 3000 - 0 for key 2 and 3000 - 10 = 2990 for key 3.
    EXPECT_EQ(s.out,
              "Battle: setup on map 15: fighters [1, 2, 3], running [], off the map [4], commands [0b, 01, 07, 06, "
              "05, 03], 1: buffs 4 finisher 2960, 2: buffs 2 finisher 3000, 3: buffs 3 finisher 2990\n");
    ASSERT_TRUE(s.scene.battle);
    const SceneBattle& b = *s.scene.battle;
    EXPECT_EQ(b.battle_state, BattleState::Idle);
    EXPECT_EQ(b.fighter_list, (Keys{1, 2, 3}));
    EXPECT_EQ(b.offmap_list, (Keys{4}));
    EXPECT_EQ(b.setup_records.size(), 3u);
    // Record 0 is the partner's, so index 1 is key 2; its 3000 is the finisher value from the
    // trace line.
    EXPECT_EQ(b.setup_records[1], (SetupRecord{100, 2, 20, 3000, 2, 255}));
    EXPECT_EQ(b.enemy_show_count, (Keys{255, 255}));
    EXPECT_EQ(b.enemy_show_flag, (Keys{0, 0}));
    EXPECT_EQ(b.command_count, 6u);
    EXPECT_EQ(b.command_cursor, 5u);
    EXPECT_EQ(b.command_layout, 0u) << "six commands";
    EXPECT_EQ(b.command_window.open, 1);
    EXPECT_EQ(b.start_countdown, 45);
    EXPECT_EQ(b.opponent_class, 1) << "the fighter kind is outside 67..111";
    EXPECT_EQ(b.start_bubbles, (std::vector<StartBubble>{{2, 0, 0}, {3, 0, 0}}));
    // The setup only arms the battle: neither the fight nor its effect engine exists yet while the
    // start countdown stands at 45.
    EXPECT_FALSE(b.battle);
    EXPECT_FALSE(b.effects);
    // The filled places are max HP 300, offense 100, speed 40 and brains 520, as the constructor
    // set them.
    EXPECT_EQ(b.battle_stats_start, (StatVector{300, 0, 100, 0, 40, 520}));

    // Poses: the tamer 1, the partner 36, the NPCs 33, each looping; the
    // opponents face the partner; the NPC taken off the map is left alone.
    EXPECT_EQ(s.player(s.tamer).animation, 1);
    EXPECT_EQ(s.player(s.partner).animation, 36);
    EXPECT_EQ(s.player(s.near).animation, 33);
    EXPECT_EQ(s.puppet(s.second).looped_animation, std::optional<std::uint8_t>(33));
    EXPECT_EQ(b.host.follow_up[1], 36);
    EXPECT_EQ(s.player(s.far).animation, 0);
    EXPECT_EQ(overworld::heading_of(s.player(s.far)), far_heading);
    // heading_to takes the z distance first: from the NPC at x 900, z 1500 to the partner at the
    // origin that is -1500, then -900.
    EXPECT_EQ(overworld::heading_of(s.player(s.near)), static_cast<std::int16_t>(overworld::heading_to(-1500, -900)));
    EXPECT_EQ(overworld::heading_of(s.player(s.second)),
              static_cast<std::int16_t>(overworld::heading_to(-1500, -1800)));

    EXPECT_FALSE(s.run()) << "once set up, the request is served";
}

TEST(BattleSetup, AScriptedFightNamesItsOpponentsAndLeavesThePartnerAsItStands) {
    Ground s;
    save::State& state = s.scene.script_machine.state;
    state.pstats[250] = 1;
    state.pstats[251] = 3;
    // 255 marks an empty place, not the end of the list: key 7 after it still becomes a fighter.
    state.pstats[252] = 255;
    state.pstats[253] = 7;
    vm::set_trigger(state, 1, true);
    s.game().partner.condition = 0x40;
    const std::int16_t heading = overworld::heading_of(s.player(s.second));
    const std::uint32_t rng = s.game().rng;
    ASSERT_TRUE(s.run());
    const SceneBattle& b = *s.scene.battle;
    EXPECT_EQ(b.fighter_list, (Keys{1, 3, 7}));
    // NPC 2 is a bystander although the talk was with it, since the script's list replaces the
    // talk. NPC 4 is in both lists because it also stands off the screen.
    EXPECT_EQ(b.bystander_list, (Keys{2, 4}));
    EXPECT_EQ(b.offmap_list, (Keys{4}));
    // Key 7 would need record 5 of a table of three, so it stays in fighter_list but gets no setup
    // record.
    EXPECT_EQ(b.setup_records.size(), 2u) << "key 7 names no NPC of the table";
    EXPECT_EQ(b.opponent_class, 0);
    EXPECT_EQ(b.start_bubbles, (std::vector<StartBubble>{{2, 1, 0}, {3, 0, 0}}));
    EXPECT_EQ(s.player(s.partner).animation, 0) << "the partner keeps its pose";
    EXPECT_EQ(s.player(s.second).animation, 33);
    EXPECT_EQ(overworld::heading_of(s.player(s.second)), heading) << "a scripted opponent does not turn";
    // The opponents are given, so no join is rolled and the random state does not move.
    EXPECT_EQ(s.game().rng, rng);
    // The starting stats are recorded before the injury counts: 100 is kept here while the
    // partner's own offense drops by a fifth to 80.
    EXPECT_EQ(b.battle_stats_start[2], 100);
    EXPECT_EQ(s.game().partner.offense, 80) << "an injured partner fights weaker";
}

TEST(BattleSetup, TheSystemTakesTheOffScreenNpcsOffTheMap) {
    Ground s;
    // The system reads its data from the world, and the shared set must not be moved away, so a
    // second one is loaded and given the tables prepared in Ground.
    main::GameData d = test::load_test_disc_data().value();
    d.battle_tables = s.d.battle_tables;
    d.creature_types = s.d.creature_types;
    // From here on s.scene and s.map are moved from; the checks below have to look in the world
    // instead.
    s.world.insert_resource(std::move(s.scene));
    s.world.insert_resource(std::move(s.map));
    s.world.insert_resource(std::move(d));
    testing::internal::CaptureStdout();
    battle_setup_system(s.world);
    s.world.apply_commands();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("off the map [4]"), std::string::npos) << out;
    const engine::Visibility* v = s.world.get<engine::Visibility>(s.far);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, engine::Visibility::Hidden);
    const engine::Visibility* near = s.world.get<engine::Visibility>(s.near);
    // An actor without a Visibility component counts as shown, so both cases pass.
    EXPECT_TRUE(near == nullptr || *near != engine::Visibility::Hidden);
    EXPECT_TRUE(s.world.resource<Overworld>()->battle);
}

}  // namespace
}  // namespace kq::scene_view
