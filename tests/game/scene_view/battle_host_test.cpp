// The scene's battle host over actors in a headless world: its record, the
// look-ups by actor key, the positions table, the random draws, the
// animation starts with their loop table and state bytes, the walking steps
// with their obstacles and the combat area's screen edge, the on-screen
// tests, the effect starts, the status marks and the flags kept by key.

#include "game/scene_view/battle_host.hpp"

#include <gtest/gtest.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "support/efe_builder.hpp"
#include "support/psx_rng.hpp"
#include "support/test_disc.hpp"

namespace kq::scene_view {
namespace {

using test::BattleGround;

// Fixture for the host tests. The host works on the fixture's own random cell and battle state, so
// a test can set `g.rng.state` or `g.state` after building the host and read back what the host
// wrote there.
struct Ground : BattleGround {
    // Made before a test spawns its actors. The host still finds them, since the rows are looked
    // up when a method is called and not when the query is made.
    ActorQuery query = actors();

    SceneBattleHost host(std::vector<std::uint64_t> keys, std::vector<std::uint32_t> kinds = {}) {
        // An empty kind list gives each key the fighter type. A list that is given goes through as
        // it stands, even when it is shorter than the keys. The size is read here because `keys`
        // is moved from in the next statement.
        if (kinds.empty()) kinds.assign(keys.size(), test::kFighterType);
        return SceneBattleHost(std::move(keys), std::move(kinds), query, field, map, data, rng, pair, state);
    }
};

TEST(SceneBattleHost, TheRecordOfItsFighters) {
    Ground g;
    // Type 0 is the test disc's tamer "BOY"; type 179 lies in the table, 4000 past it.
    const SceneBattleHost host = g.host({1, 2, 12}, {test::kFighterType, 0x00070005, 4000});
    // The order of the list gives the fighter numbers: fighter 0 is key 1, fighter 2 is key 12.
    // Most methods of the host take this number and not the key.
    EXPECT_EQ(host.fighter_keys(), (std::vector<std::uint64_t>{1, 2, 12}));
    // A size packs the width into the low half and the height into the high half, so 50 and 80
    // give 50 + 80 * 65536 = 5242930. The kind 0x00070005 is looked up as 5.
    EXPECT_EQ(host.fighter_sizes(), (std::vector<std::uint32_t>{50 | 80 << 16, 50 | 80 << 16, 0}))
        << "the kind in the low 16 bits; 0 past the table";
    for (std::size_t key = 0; key < kActorKeys; ++key) {
        // The entry by key keeps the whole kind, 0x00070005 with its high half, although the size
        // look-up above uses just the low 16 bits.
        const KeySize expected = key == 1   ? KeySize{1, test::kFighterType}
                                 : key == 2 ? KeySize{1, 0x00070005}
                                            : KeySize{};
        EXPECT_EQ(host.key_sizes()[key], expected) << key << ": key 12 has no entry";
    }
    EXPECT_EQ(host.walk_flag(), 1);
    EXPECT_EQ(host.effects(), nullptr) << "the engine is lent afterwards";
    // The kind list is shorter than the keys: only the first entry stands.
    const SceneBattleHost short_kinds = g.host({3, 4}, {9});
    EXPECT_EQ(short_kinds.key_sizes()[3], (KeySize{1, 9}));
    // Key 4 is in the fighter list but has no kind to go with it, so its entry stays as a default
    // one instead of reading past the kinds.
    EXPECT_EQ(short_kinds.key_sizes()[4], KeySize{});
}

TEST(SceneBattleHost, RandomDrawsFromTheBattlesCell) {
    Ground g;
    SceneBattleHost host = g.host({1});
    for (int i = 0; i < 50; ++i) {
        // A bound of 1 leaves one answer: a draw is at most 32767, and 1 * 32767 >> 15 is 0.
        EXPECT_EQ(host.rng_below(1), 0);
        EXPECT_EQ(host.rng_below_2(1), 0);
    }
    g.rng.state = 99;
    // Unsigned arithmetic wraps at 32 bits as the generator does. From 99 the next state is
    // 1873839200.
    const std::uint32_t next = 99u * 1103515245u + 12345u;
    const std::int32_t draw = host.rng_below(100);
    EXPECT_EQ(g.rng.state, next) << "one step";
    // The draw is bits 16 to 30 of the new state, scaled by the bound: 1873839200 >> 16 is 28592,
    // and 100 * 28592 >> 15 gives 87.
    EXPECT_EQ(draw, static_cast<std::int32_t>(100 * ((next >> 16) & 0x7fff) >> 15));
    // The highest draw of the generator still gives n - 1.
    g.rng.state = test::rng_state_for_value(0x7fff);
    // 100 * 32767 >> 15 is 99, so the bound itself is not reached.
    EXPECT_EQ(host.rng_below(100), 99);
    g.rng.state = test::rng_state_for_value(0x7fff);
    // The state is set again before this draw because the one above has moved the cell on. Both
    // draw functions must scale alike.
    EXPECT_EQ(host.rng_below_2(100), 99);
    g.rng.state = test::rng_state_for_value(0);
    EXPECT_EQ(host.rng_below(100), 0);
    EXPECT_EQ(host.random_cell(), g.rng.state) << "the effects draw from the same cell";
}

TEST(SceneBattleHost, LookUpsAndThePositionsTableByKey) {
    Ground g;
    // Two visible actors share key 3 on purpose: the look-up and the positions table settle such a
    // duplicate differently. Key 4 is hidden, and key 12 lies past the table's ten entries.
    const engine::Entity tamer = g.spawn(0, {-500, 0, 0});
    const engine::Entity first = g.spawn(3, {100, 0, 200});
    const engine::Entity second = g.spawn(3, {300, 0, 400});
    const engine::Entity hidden = g.spawn(4, {0, 0, 900});
    g.world.insert(hidden, engine::Visibility::Hidden);
    g.spawn(12, {7, 7, 7});
    ActorQuery query = g.actors();
    ASSERT_TRUE(find_actor(query, 3));
    // The look-up stops at the first match, so the order of the rows decides which of the two
    // actors with key 3 is meant.
    EXPECT_EQ(std::get<0>(*find_actor(query, 3)), first) << "the first row with the key";
    EXPECT_EQ(std::get<0>(*find_actor(query, 0)), tamer);
    EXPECT_FALSE(find_actor(query, 5));

    const auto all = actor_positions(query, false);
    EXPECT_EQ(all[0], (ActorSlot{1, {-500, 0, 0}, test::kFighterType})) << "the tamer while he is visible";
    // The table is filled row by row, and a later actor with the same key overwrites the earlier
    // one. Code that mixes the table with `find_actor` may therefore see two different actors for
    // key 3.
    EXPECT_EQ(all[3], (ActorSlot{1, {300, 0, 400}, test::kFighterType})) << "the later row wins";
    EXPECT_EQ(all[4], ActorSlot{}) << "hidden";
    // None of these keys has an actor. Key 2 also shows that key 12 is dropped and not wrapped to
    // 12 % 10.
    for (const std::size_t k : {1, 2, 5, 6, 7, 8, 9}) EXPECT_EQ(all[k], ActorSlot{}) << k;
    const auto without_tamer = actor_positions(query, true);
    // The flag leaves out key 0 alone; the entry of key 3 must be the same in both tables.
    EXPECT_EQ(without_tamer[0], ActorSlot{}) << "left out although visible";
    EXPECT_EQ(without_tamer[3], all[3]);
    (void)second;

    // Fighter 0 is key 3, fighter 1 is the tamer and fighter 2 has a key without an actor. Number
    // 3 is past the list, so both ways of finding nobody are covered.
    SceneBattleHost host = g.host({3, 0, 7});
    // The host goes by the first row with the key, so fighter 0 stands at (100, 0, 200) and not at
    // the table's (300, 0, 400).
    EXPECT_EQ(std::get<0>(*host.fighter_row(0)), first);
    EXPECT_EQ(host.fighter_position(1), (battle::Position{-500, 0, 0}));
    EXPECT_FALSE(host.fighter_row(2)) << "no actor carries key 7";
    EXPECT_FALSE(host.fighter_row(3)) << "past the key list";
    EXPECT_FALSE(host.fighter_actor(3));
    // Without an actor the getters answer a default value, here the origin, so a caller that must
    // tell the two apart has to test `fighter_row` first.
    EXPECT_EQ(host.fighter_position(2), battle::Position{});
    EXPECT_EQ(host.fighter_heading(3), 0);
    EXPECT_EQ(host.partner_actor_position(), (battle::Position{100, 0, 200})) << "fighter 0's actor";
    // The effects know a fighter by its actor key, so fighter 0 becomes 3. A number past the list
    // becomes the engine's own mark for nobody.
    EXPECT_EQ(host.fighter_entity(0), 3u);
    EXPECT_EQ(host.fighter_entity(3), efe_engine::kNoFighter);
}

TEST(SceneBattleHost, AnimationStartsLoopByTheTableAndKeepAFinishedState) {
    Ground g;
    const engine::Entity partner = g.spawn(1, {0, 0, 0});
    SceneBattleHost host = g.host({1});
    struct Case {
        std::uint16_t animation;
        bool loops;
    };
    // The cases sit on both sides of each change in the loop table: 19 loops and 20 does not, 32
    // does not and 33 does, 36 does and 37 does not.
    for (const Case c : {Case{19, true}, Case{20, false}, Case{32, false}, Case{33, true}, Case{34, true},
                         Case{35, true}, Case{36, true}, Case{37, false}, Case{1, false}}) {
        host.play_fighter_animation(0, c.animation);
        EXPECT_EQ(g.player(partner).animation, c.animation);
        EXPECT_EQ(g.player(partner).state, anim::kStatePlaying);
        EXPECT_EQ(g.puppet(partner).looped_animation.has_value(), c.loops) << c.animation;
        // The follow-up pose is filed under the actor key: fighter 0 writes entry 1.
        EXPECT_EQ(g.state.follow_up[1], c.animation);
        const auto actor = host.fighter_actor(0);
        ASSERT_TRUE(actor);
        EXPECT_EQ(*actor, (battle::FighterActor{c.animation, anim::kStatePlaying, 1})) << "busy while it plays";
    }
    // An animation past the model's table does not start: the actor stops.
    host.play_fighter_animation(0, 36);
    // The looping 36 comes first so that there is a loop to lose. The failed start must drop it
    // too, or the old animation would come round again on a stopped actor.
    host.play_fighter_animation(0, 200);
    EXPECT_EQ(g.player(partner).state, anim::kStateEnded);
    EXPECT_FALSE(g.puppet(partner).looped_animation);
    // The follow-up takes the number asked for even though the animation did not start.
    EXPECT_EQ(g.state.follow_up[1], 200);
    EXPECT_FALSE(host.fighter_actor(0)->busy());

    // A finished animation (state 2) stays finished.
    g.player(partner).state = anim::kStateIdle;
    host.reset_fighter_state(0);
    EXPECT_EQ(g.player(partner).state, anim::kStateIdle);
    host.set_fighter_stopped(0);
    EXPECT_EQ(g.player(partner).state, anim::kStateIdle);
    // The same failing start ended a playing actor above. Here it must leave the finished state
    // alone, so the state is looked at before it is written.
    host.play_fighter_animation(0, 200);
    EXPECT_EQ(g.player(partner).state, anim::kStateIdle);
    // Otherwise the reset stops it and drops the loop, the stop starts it again.
    host.play_fighter_animation(0, 36);
    // The start of 36 has brought the player out of its finished state, so this reset takes effect
    // where the one above did not.
    host.reset_fighter_state(0);
    EXPECT_EQ(g.player(partner).state, anim::kStateEnded);
    EXPECT_FALSE(g.puppet(partner).looped_animation);
    host.set_fighter_stopped(0);
    EXPECT_EQ(g.player(partner).state, anim::kStatePlaying);
}

TEST(SceneBattleHost, ThePartnersAnimationIsFighterZerosAndLoopsOnlyAnimationOne) {
    Ground g;
    const engine::Entity tamer = g.spawn(0, {0, 0, 0});
    const engine::Entity partner = g.spawn(1, {200, 0, 0});
    SceneBattleHost host = g.host({1, 2});
    // The partner is reached as fighter 0, through key 1 of the list. Animation 1 is the one that
    // loops on this path, so 11 below has to clear the loop that 1 left behind.
    host.play_partner_animation(1);
    EXPECT_EQ(g.player(partner).animation, 1);
    EXPECT_EQ(g.puppet(partner).looped_animation, std::optional<std::uint8_t>(1));
    host.play_partner_animation(11);
    EXPECT_EQ(g.player(partner).animation, 11);
    EXPECT_FALSE(g.puppet(partner).looped_animation);
    // Unlike `play_fighter_animation`, which files the number it is given, this path leaves 1 as
    // the follow-up after playing 11.
    EXPECT_EQ(g.state.follow_up[1], 1) << "the follow-up pose is 1";
    EXPECT_EQ(g.player(tamer).animation, 0) << "the tamer is not fighter 0";
    // The tamer's own animation is what `tamer_busy` reads.
    g.player(tamer).state = anim::kStateEnded;
    // The tamer is found by key 0, although the fighter list holds just 1 and 2.
    EXPECT_FALSE(host.tamer_busy());
    ASSERT_TRUE(anim::start_animation(g.player(tamer), 42));
    EXPECT_TRUE(host.tamer_busy());
}

TEST(SceneBattleHost, HeadingScaleAndFlagsGoToTheActorsAndTheKeys) {
    Ground g;
    const engine::Entity npc = g.spawn(4, {0, 0, 0});
    // Fighter 1 is key 4, so the number and the key differ and a mix-up of the two shows. Fighter
    // 0 has no actor.
    SceneBattleHost host = g.host({1, 4});
    host.set_fighter_value(1, 1536);
    EXPECT_EQ(host.fighter_heading(1), 1536);
    host.set_fighter_coordinate(1, {6144, 6144, 6144});
    // The three values end up as the scale of the first pose, the root's, and not as a position.
    EXPECT_EQ(g.player(npc).poses[0].scale, (gte::Vec3{6144, 6144, 6144}));
    host.set_fighter_flag_on(1);
    EXPECT_EQ(g.state.walk_flags[4], 1);
    host.set_fighter_flag_off(1);
    EXPECT_EQ(g.state.walk_flags[4], 0);
    host.set_fighter_flag_on(0);  // no actor on key 1
    host.set_fighter_flag_on(5);  // past the list
    // The walk flag needs an actor: fighter 0 has a key but nobody carries it, so entry 1 stays 0.
    EXPECT_EQ(g.state.walk_flags, (std::array<std::uint8_t, kActorKeys>{}));
    host.set_slot_flag(1, true);
    host.set_slot_flag(0, true);
    // The slot flag goes by the fighter list alone, so key 1 gets it without an actor, unlike the
    // walk flag.
    EXPECT_EQ(g.state.key_flags, (std::array<std::uint8_t, kActorKeys>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0}));
    host.set_slot_flag(1, false);
    EXPECT_EQ(g.state.key_flags[4], 0);
    // This call takes the actor key 4, while the getter below it takes the fighter number 1. Both
    // mean the same actor.
    host.set_actor_heading(4, 100);
    EXPECT_EQ(host.fighter_heading(1), 100) << "the effects turn the actor of a key";
}

TEST(SceneBattleHost, NearTheScreensCentreAndOnTheScreen) {
    Ground g;
    g.map.camera = test::battle_camera({0, 0, 0});
    g.spawn(1, {0, 0, 0});
    g.spawn(2, {4000, 0, 0});
    g.spawn(3, {0, 0, -20000});  // behind the eye
    g.spawn(4, {30000, 0, 0});
    SceneBattleHost host = g.host({1, 2, 3, 4});
    // Of the four fighters just this one, at the point the camera is set up for, counts as near.
    // Being on the screen is not enough for that.
    EXPECT_TRUE(host.fighter_near(0));
    EXPECT_FALSE(host.fighter_near(1)) << "on the screen but outside its middle 200 x 160";
    EXPECT_TRUE(host.box_on_screen(1));
    EXPECT_FALSE(host.fighter_near(2));
    EXPECT_FALSE(host.box_on_screen(2));
    EXPECT_FALSE(host.box_on_screen(3));
    EXPECT_FALSE(host.fighter_near(3)) << "behind the eye";
    EXPECT_FALSE(host.box_on_screen(4)) << "far off the screen";
}

// The root moving forward as the walk's first frame sets it going.
void moving(anim::AnimPlayer& p) {
    // The channel is cleared first so that nothing of an earlier step is left in it. The velocity
    // is negative because forward is -z at heading 0.
    p.channels[0][8] = {};
    p.channels[0][8].velocity = -test::kFighterStride;
}

// One walking step of the fighter on slot 1..3 along `heading`, playing `animation`.
std::uint8_t walk(Ground& g, engine::Entity e, std::int16_t heading, std::uint16_t animation = 36) {
    // Each call builds a new host over the same ground, so what carries over from step to step is
    // in the actors, the field and the shared state.
    SceneBattleHost host = g.host({1, 2, 3});
    // With the list {1, 2, 3} the fighter number is the slot less one. Slot 0, the tamer, would
    // wrap to 255, so he must not be passed in.
    const std::uint8_t i = static_cast<std::uint8_t>(g.world.get<SceneModelTag>(e)->slot - 1);
    // The animation starts before the stride is put in, so the step finds this stride and not what
    // the start left in the channel.
    host.play_fighter_animation(i, animation);
    moving(g.player(e));
    host.set_fighter_value(i, heading);
    return host.walk_fighter(i, 0);
}

TEST(SceneBattleHost, WalkingStepsAnswerFreeWallObstacleOrTheScreensEdge) {
    Ground g;
    g.map.camera = test::battle_camera({0, 0, 0});
    const engine::Entity partner = g.spawn(1, {0, 0, 0});
    const engine::Entity npc = g.spawn(2, {0, 0, -140});
    // A quarter turn is 1024: heading 0 faces -z, 1024 -x, 2048 +z and 3072 +x. The answers here
    // are 1 for a free step and 10 for one that is blocked.
    EXPECT_EQ(walk(g, partner, 1024), 1) << "toward -x: free";
    EXPECT_EQ(g.player(partner).root_motion, 1);
    EXPECT_EQ(walk(g, partner, 0), 10) << "toward -z: the NPC's box";
    EXPECT_EQ(g.player(partner).root_motion, 0) << "a blocked step does not move";
    // The NPC is hidden, not removed. The step that was just blocked is taken again, so the change
    // in the answer comes from his visibility alone.
    g.world.insert(npc, engine::Visibility::Hidden);
    EXPECT_EQ(walk(g, partner, 0), 1) << "a hidden actor is no obstacle";
    // A wall: the column of cells from x 100 to 200.
    for (std::size_t row = 0; row < 100; ++row) g.field.collision[row * 100 + 51] = 128;
    // A column starts at (column - 50) * 100, so column 51 begins at x 100. The fighter at x 0 is
    // stopped by it on the way to +x.
    EXPECT_EQ(walk(g, partner, 3072), 10) << "toward +x: the wall";
    EXPECT_EQ(walk(g, partner, 1024), 1) << "away from it";
    // The wall is taken down so that the blocked step below can only come from the tamer.
    for (std::size_t row = 0; row < 100; ++row) g.field.collision[row * 100 + 51] = 0;
    // The tamer stands in the way: an obstacle, but not to a walking fighter.
    g.spawn(0, {0, 0, 140});
    // In animation 33 the tamer counts as an obstacle, while 35 and 36 pass him by. The heading
    // and the places are the same in all three steps, so the animation decides.
    EXPECT_EQ(walk(g, partner, 2048, 33), 10) << "toward +z in another animation";
    EXPECT_EQ(walk(g, partner, 2048, 36), 1) << "while walking the tamer is left out";
    EXPECT_EQ(walk(g, partner, 2048, 35), 1);
    // No actor carries key 9. The answer is the free one, so a missing fighter does not read as
    // blocked.
    SceneBattleHost far = g.host({9});
    EXPECT_EQ(far.walk_fighter(0, 0), 1) << "a fighter without an actor";
}

TEST(SceneBattleHost, AFighterIsRefusedAtTheScreensEdge) {
    Ground g;
    g.map.camera = test::battle_camera({0, 0, 0});
    // Find where the ground meets the screen's left margin along -x: step
    // a fighter out from the middle until the combat area refuses it.
    const engine::Entity partner = g.spawn(1, {0, 0, 0});
    SceneBattleHost host = g.host({1});
    host.play_fighter_animation(0, 36);
    moving(g.player(partner));
    host.set_fighter_value(0, 1024);  // toward -x
    std::uint8_t answer = 1;
    int steps = 0;
    // The bound of 200 keeps the test from running on if no step is refused. The count includes
    // the refused step, since it goes up once more before the loop ends.
    for (; steps < 200 && answer == 1; ++steps) {
        answer = host.walk_fighter(0, 0);
        // The test moves the root itself, and after a free answer only. At the refusal the fighter
        // therefore still stands where the last accepted step put him.
        if (answer == 1) anim::set_root_position(g.player(partner), anim::root_motion(g.player(partner)));
    }
    EXPECT_EQ(answer, 11) << "refused by the combat area after " << steps << " steps";
    const battle::Position edge = host.fighter_position(0);
    // The foot corner is half the 100 unit box to the left and toward the viewer. It meets the
    // left margin before the fighter's own point does.
    const auto foot = screen_point(g.map, {edge[0] - 50.0, 0, edge[2] + 50.0});
    ASSERT_TRUE(foot);
    EXPECT_GE((*foot)[0], 20) << "the foot corner still inside";
    // The upper limit shows that he was refused close to the margin and not already somewhere in
    // the middle of the screen.
    EXPECT_LT((*foot)[0], 40);
    // Back toward the middle is free; along the edge, away from it, too.
    host.set_fighter_value(0, 3072);
    EXPECT_EQ(host.walk_fighter(0, 0), 1);
    // Without the combat area the step out is free.
    g.state.combat_area = false;
    host.set_fighter_value(0, 1024);
    // The same step from the same place was answered with 11 above, so that refusal came from the
    // combat area and from no wall or actor.
    EXPECT_EQ(host.walk_fighter(0, 0), 1);
}

TEST(StaysOnScreen, OnlyAStepFurtherOutIsRefused) {
    MapScene map;
    map.camera = test::battle_camera({0, 0, 0});
    const StaysOnScreen area(map, 50);
    // A point far out on the left: stepping further out is refused, back in
    // (or along, no further out) is not.
    const overworld::Position out{-9000, 0, 0};
    EXPECT_TRUE(area.blocks(out, {-9060, 0, 0}));
    // The end point is still off the screen, yet the step is allowed since it goes 60 units
    // inward. Otherwise a fighter who got outside could not come back.
    EXPECT_FALSE(area.blocks(out, {-8940, 0, 0}));
    EXPECT_FALSE(area.blocks({0, 0, 0}, {60, 0, 0})) << "inside";
    // Corners behind the eye are not tested.
    EXPECT_FALSE(area.blocks({0, 0, -20000}, {0, 0, -20060}));
}

TEST(SceneBattleHost, EffectStartsResolveTheEngineSlot) {
    Ground g;
    g.spawn(1, {0, 0, 0});
    g.spawn(2, {500, 0, 0});
    test::EfeCode code;
    code.end();
    // The block with the empty script goes into slot 3, the slot the valid start below names.
    efe_engine::EfeEngine engine = test::engine_with(test::EfeBlock::with_code(code), 3);
    SceneBattleHost host = g.host({1, 2});
    EXPECT_EQ(host.start_effect(0, true, 1, 3), (battle::EffectHandle{-1, -1})) << "no engine lent";
    host.lend_effects(&engine);
    const auto before = engine.slots[3]->instances;
    // Numbers below and above the slots must be refused before they are used as an index, and 2
    // must be refused as a slot without an effect.
    for (const std::int32_t n : {-1, 16, 200, 2}) {
        EXPECT_EQ(host.start_effect(0, true, 1, n), (battle::EffectHandle{-1, -1})) << n;
    }
    EXPECT_EQ(engine.slots[3]->instances, before);
    EXPECT_EQ(engine.caller_source, efe_engine::FighterRef::none()) << "nothing ran";
    // The flag is raised beforehand, since the clearing could not be seen on a table that is
    // already empty.
    g.state.hit_flags[2] = 1;
    // The arguments name fighters 0 and 1 by their place in the list. The engine gets keys 1 and 2
    // for them.
    const battle::EffectHandle h = host.start_effect(0, true, 1, 3);
    EXPECT_EQ(h, (battle::EffectHandle{3, -1})) << "slot 3 and the init script's result word";
    EXPECT_EQ(engine.caller_source, efe_engine::FighterRef::of(1)) << "the fighters named by actor key";
    EXPECT_EQ(engine.caller_target, efe_engine::FighterRef::of(2));
    EXPECT_EQ(g.state.hit_flags, (std::array<std::uint8_t, kActorKeys>{})) << "a move's start clears the hit flags";
    EXPECT_EQ(host.effects(), &engine) << "put back";

    test::EfeCode failing;
    failing.native(97);
    efe_engine::EfeEngine broken = test::engine_with(test::EfeBlock::with_code(failing), 0);
    host.lend_effects(&broken);
    testing::internal::CaptureStdout();
    // A script that fails at its start still yields a handle with its slot and the engine's result
    // word. The failure is reported on the standard output and does not reach the caller as an
    // error.
    const battle::EffectHandle f = host.start_effect(1, false, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backward from position 0 can match at the very beginning only, so this tests the
    // start of the line.
    EXPECT_EQ(f.slot, 0);
    EXPECT_EQ(f.instance, broken.result);
    EXPECT_EQ(out.rfind("Battle: effect in slot 0 stopped at start: ", 0), 0u) << out;
}

// The test disc's move effect used by an enemy (fighter 1, key 2) on the
// partner (fighter 0, key 1): its hit event is the partner's contact in the
// frame after the effect's hit, and its fill primitive is in the frame's
// lists while it lives.
TEST(SceneBattleHost, AMovesEffectTouchesItsTargetThroughItsHitEvent) {
    Ground g;
    g.spawn(1, {0, 0, 0});
    g.spawn(2, {500, 0, 0});
    efe_engine::EfeEngine engine = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    SceneBattleHost host = g.host({1, 2});
    host.lend_effects(&engine);
    ASSERT_TRUE(g.data.effect_records.at(0));
    const efe_engine::StartResult slot = engine.start_effect(*g.data.effect_records[0], host);
    ASSERT_TRUE(slot);
    EffectLists lists;
    // Three stale primitives are put in so that the run has something to clear.
    lists.primitives.resize(3);
    EXPECT_TRUE(host.run_effects(lists).empty());
    EXPECT_TRUE(lists.empty()) << "the start's run has no target: its object ends at once, the lists are emptied";

    const efe_engine::DrawPrimitive fill = [] {
        efe_engine::DrawPrimitive p;
        p.kind = 3;
        p.colour = test::kTestDiscEffectFill;
        p.points = {{{0, 0}, {320, 0}, {0, 240}, {320, 240}}};
        p.depth = test::kTestDiscEffectDepth;
        return p;
    }();
    // The second use shows that nothing is left over from the first: the object is the first one
    // again, and the hit flag, raised at the end of use 0, is down after the start.
    for (int use = 0; use < 2; ++use) {
        const battle::EffectHandle h = host.start_effect(1, true, 0, static_cast<std::int32_t>(*slot));
        EXPECT_EQ(h, (battle::EffectHandle{static_cast<std::int32_t>(*slot), 0}))
            << use << ": the object of each use is the slot's first";
        EXPECT_EQ(g.state.hit_flags[1], 0) << use << ": the start cleared the partner's hit flag";
        std::vector<std::uint32_t> contacts;
        std::uint32_t filled = 0;
        for (std::uint32_t frame = 1; frame <= 40; ++frame) {
            // The contact is read before the effects run, so a hit made by this frame's run is
            // seen in the next one at the earliest.
            if (const auto c = host.contact(1)) {
                contacts.push_back(frame);
                EXPECT_EQ(*c, (battle_hits::Contact{2, static_cast<std::int32_t>(*slot), use,
                                                    static_cast<std::int32_t>(*slot)}))
                    << "from key 2, numbered by the use, the slot as the effect number";
            }
            EXPECT_FALSE(host.contact(2)) << frame << ": the user is never touched";
            const auto failures = host.run_effects(lists);
            // The message is built only when the check fails, so `failures.at(0)` is not reached
            // while the list is empty.
            EXPECT_TRUE(failures.empty()) << frame << ": " << efe_engine::describe(failures.at(0).error);
            if (!lists.primitives.empty()) {
                ++filled;
                EXPECT_EQ(lists.primitives, std::vector{fill}) << frame;
            }
            EXPECT_TRUE(engine.hit_events.empty()) << "taken by the host";
            // Closing the frame hands its hits on to the next one and drops the older ones, which
            // is why the contact shows up in one frame and not in all that follow.
            g.state.contacts.end_frame();
        }
        // The age is 1 in the first frame: the hit comes in frame 10, the
        // contact a frame later; the object draws from age 1 to 29.
        EXPECT_EQ(contacts, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(test::kTestDiscEffectHitAge) + 1}))
            << use;
        // The object draws in ages 1 to 29, one frame less than its end age of 30. The 40 frames
        // outlast it, so the next use starts on an empty slot.
        EXPECT_EQ(filled, static_cast<std::uint32_t>(test::kTestDiscEffectEndAge) - 1) << use;
        EXPECT_EQ(g.state.hit_flags[1], 1) << use;
    }
}

TEST(SceneBattleHost, StatusMarksAndEffectPoolsGoToTheEngine) {
    Ground g;
    g.spawn(1, {0, 0, 0});
    SceneBattleHost host = g.host({1});
    EXPECT_EQ(host.show_status_mark(0, 1, 100), -1) << "no engine";
    efe_engine::EfeEngine engine = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    host.lend_effects(&engine);
    EXPECT_EQ(host.show_status_mark(1, 1, 100), -1) << "past the fighters";
    std::vector<std::int32_t> claims;
    // The fifth claim must answer -1 and must not take over one of the four marks in use.
    for (int i = 0; i < 5; ++i) claims.push_back(host.show_status_mark(0, 1, 100));
    EXPECT_EQ(claims, (std::vector<std::int32_t>{0, 1, 2, 3, -1})) << "four marks, then the pool is full";
    host.release_slot(1, 2, 1);
    // The released mark 2 is given out again. `claim_slot` therefore draws on the same pool as
    // `show_status_mark`.
    EXPECT_EQ(host.claim_slot(1, 1, 50), 2);
    EXPECT_EQ(host.claim_aura(1), 0);
    EXPECT_EQ(host.claim_aura(1), 1);
    // The auras have a pool of their own with two places, still empty although marks have been
    // claimed.
    EXPECT_EQ(host.claim_aura(1), -1);
    host.release_aura(0);
    EXPECT_EQ(host.claim_aura(1), 0);
}

}  // namespace
}  // namespace kq::scene_view
