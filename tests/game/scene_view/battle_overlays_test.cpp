// The battle's overlay pictures in a headless world: the HUD drawn only when
// its inputs change and gone during the countdown, the opponents' gauges,
// the floating numbers with their age and their full rows, the shout, the
// title text and the flee bubbles.

#include "game/scene_view/battle_overlays.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/battle/field_setup.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "support/battle_builder.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// The partner's upper gauge frame (texel index 1, red) and the callout's
// value bar (index 1, green), each in a palette of its own.
void plant_hud(vram::Vram& v) {
    // Colours hold five bits per channel with red lowest, so 31 is full red and 31 << 5 full
    // green. Entry 0 stays 0, and the planted texels use entry 1.
    test::put_clut(v, battle_hud::kPanelClut, {0, 31});
    // The frame is 104 texels wide, which is why it covers x 206 to 309 on the screen once it has
    // slid in.
    test::fill_texels4(v, battle_hud::kPage30, 128, 168, 104, 8, 1);
    test::put_clut(v, battle_hud::kValueBarClut, {0, 31 << 5});
    test::fill_texels4(v, battle_hud::kPage31, 88, 236, 168, 3, 1);
}

// A tamer, the partner and one opponent (key 2, an NPC of the map) on the
// battle ground, the scene's resources in its world and a fight built.
struct Overlays : test::BattleGround {
    engine::Entity tamer, partner, enemy;

    // Builds the world the layer systems read: game data, map and scene go in as resources. The
    // map is a copy, so changes made through shown_map() do not reach the fixture's own map.
    Overlays() {
        tamer = spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        enemy = spawn(2, {900, 0, 1500});
        main::GameData own = test::load_test_disc_data().value();
        // The texels must be planted before the data is moved into the world, since own is given
        // up on the next line.
        plant_hud(own.vram);
        world.insert_resource(std::move(own));
        MapScene shown = map;
        shown.npc_records.assign(1, npc::NpcRecord{});
        battle::NpcBattleStats stats;
        // 40 of 60 differs from the built fighter's 100 of 100, so a gauge's numbers tell which of
        // the two sources it was read from.
        stats.hp = 40;
        stats.max_hp = 60;
        battle::set_npc_battle_stats(shown.npc_records[0], stats);
        world.insert_resource(std::move(shown));
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        SceneBattle b;
        b.battle = test::test_battle(1);
        b.fighter_list = {1, 2};
        // The show lists have one entry per opponent and leave the partner out: index 0 here
        // belongs to key 2, the second entry of fighter_list.
        b.enemy_show_count = {0};
        b.enemy_show_flag = {1};
        // With the counters at 7 the panels stand at their end place. Setting the first back to 0
        // slides the partner's gauge out of view.
        b.command_window.menu_steps = {7, 7, 7, 7, 7};
        scene.battle = std::move(b);
        scene.script_machine.state.game.partner.max_hp = 100;
        scene.script_machine.state.game.partner.hp = 50;
        world.insert_resource(std::move(scene));
    }

    Overworld& scene() { return *world.resource_mut<Overworld>(); }
    // Requires a battle in the scene. The constructor puts one there, and ending a fight through
    // battle_state leaves it in place.
    SceneBattle& battle() { return *scene().battle; }
    MapScene& shown_map() { return *world.resource_mut<MapScene>(); }
    // Collects the entities carrying the marker, so an empty result means the layer is gone and a
    // size of 1 that no second picture was left behind.
    template <typename Marker>
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : world.query<Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    // Tests compare these handles between runs: the same handle means the picture was kept,
    // another one that it was drawn anew.
    engine::Handle<engine::Image> image(Entity e) { return world.get<engine::Sprite>(e)->image; }
    test::Rgba pixel(Entity e, std::uint32_t x, std::uint32_t y) {
        return test::rgba_at(engine::assets<engine::Image>(world).get(image(e))->data, x, y);
    }
    template <typename System>
    void run(System system) {
        // A failed assertion returns from run alone, not from the calling test, and the queued
        // commands are then not applied.
        ASSERT_TRUE(system(world));
        // Spawns and despawns queued by the system take effect here; without this call layers()
        // would still see the world as it was before the run.
        world.apply_commands();
    }
};

TEST(BattleHudLayer, DrawnWhenItsInputsChangeAndGoneWhileTheCountdownRuns) {
    Overlays o;
    o.battle().start_countdown = 3;
    o.run(battle_hud_layer_system);
    EXPECT_TRUE(o.layers<BattleHudLayer>().empty()) << "no HUD during the countdown";

    o.battle().start_countdown = 0;
    o.run(battle_hud_layer_system);
    std::vector<Entity> shown = o.layers<BattleHudLayer>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(o.world.get<engine::Transform>(shown[0])->translation, glm::vec3(0, 0, kHudDepth));
    // The partner's gauge frame has slid in at its end place (x 206 .. 309).
    EXPECT_EQ(o.pixel(shown[0], 250, 35), test::opaque15(31));
    // x 200 lies left of the gauge's first column at 206, so the picture must be transparent
    // there.
    EXPECT_EQ(o.pixel(shown[0], 200, 35), test::kClear);
    ASSERT_EQ(o.world.get<BattleHudLayer>(shown[0])->snapshot.gauges.size(), 1u);

    // Unchanged inputs keep the picture.
    const engine::Handle<engine::Image> first = o.image(shown[0]);
    // The change counter catches what the handle cannot: a redraw written into the same image
    // would keep the handle but raise the count.
    const std::size_t uploads = engine::assets<engine::Image>(o.world).changes();
    for (int i = 0; i < 3; ++i) o.run(battle_hud_layer_system);
    ASSERT_EQ(o.layers<BattleHudLayer>(), shown);
    EXPECT_EQ(o.image(shown[0]), first);
    EXPECT_EQ(engine::assets<engine::Image>(o.world).changes(), uploads);

    // The window's counters slide the panel out again: drawn anew.
    o.battle().command_window.menu_steps[0] = 0;
    o.run(battle_hud_layer_system);
    ASSERT_EQ(o.layers<BattleHudLayer>().size(), 1u);
    // The first menu step is now 0 instead of 7, so the kept picture no longer matches the inputs
    // and a new image is expected.
    EXPECT_NE(o.image(o.layers<BattleHudLayer>()[0]), first);
    EXPECT_EQ(o.pixel(o.layers<BattleHudLayer>()[0], 250, 35), test::kClear);

    o.battle().battle_state = BattleState::None;
    o.run(battle_hud_layer_system);
    EXPECT_TRUE(o.layers<BattleHudLayer>().empty()) << "the battle is over";
}

// Calls opponent_gauges directly and takes away one condition at a time, using copies of the
// battle and map so that the cases do not affect each other.
TEST(BattleHudLayer, OnlyShownOpponentsInFrontOfTheCameraGetAGauge) {
    Overlays o;
    ActorQuery actors = o.actors();
    const auto gauges = opponent_gauges(o.battle(), o.shown_map(), actors);
    ASSERT_TRUE(gauges);
    ASSERT_EQ(gauges->size(), 1u);
    const auto point = actor_screen_point(actors, o.shown_map(), 2);
    ASSERT_TRUE(point);
    EXPECT_EQ((*gauges)[0].hp, 100) << "the fighter's HP once the fight is built";
    EXPECT_EQ((*gauges)[0].max_hp, 100);
    // The gauge counts x from the middle of a 320-wide screen, hence the 160. The margin of 40
    // allows for the gauge hanging on bone 1 while the compared point is the actor's root.
    EXPECT_NEAR((*gauges)[0].x, (*point)[0] - 160, 40) << "bone 1 above the root, from the screen's centre";

    SceneBattle before = o.battle();
    // Without a built fight the HP has to come from the NPC record, giving 40 of 60.
    before.battle.reset();
    const auto npc = opponent_gauges(before, o.shown_map(), actors);
    ASSERT_TRUE(npc);
    ASSERT_EQ(npc->size(), 1u);
    EXPECT_EQ((*npc)[0].hp, 40) << "the NPC record's before the fight";
    EXPECT_EQ((*npc)[0].max_hp, 60);

    SceneBattle hidden = o.battle();
    hidden.enemy_show_flag = {0};
    EXPECT_EQ(opponent_gauges(hidden, o.shown_map(), actors).value().size(), 0u) << "show flag 0";

    MapScene unloaded = o.shown_map();
    unloaded.npc_records.clear();
    // An opponent without a record is left out of the list; it is not an error, since value()
    // still finds a result.
    EXPECT_EQ(opponent_gauges(o.battle(), unloaded, actors).value().size(), 0u) << "no NPC record";

    // The opponent behind the camera (the eye is 7000 units above and 5000
    // behind the ground's centre, looking down at it).
    anim::set_root_position(o.player(o.enemy), {1350, -20000, -9000});
    ActorQuery moved = o.actors();
    EXPECT_EQ(opponent_gauges(o.battle(), o.shown_map(), moved).value().size(), 0u) << "behind the camera";
}

TEST(NumbersLayer, ANumberFloatsUntilItsAgeAndAFullRowDropsTheNext) {
    Overlays o;
    o.run(numbers_layer_system);
    EXPECT_TRUE(o.layers<NumbersLayer>().empty()) << "no numbers";

    SceneBattle& b = o.battle();
    push_fighter_number(b, 1, {100, 100}, 0, 25, 0);
    EXPECT_TRUE(has_numbers(b.numbers));
    o.run(numbers_layer_system);
    ASSERT_EQ(o.layers<NumbersLayer>().size(), 1u);
    EXPECT_EQ(o.world.get<engine::Transform>(o.layers<NumbersLayer>()[0])->translation, glm::vec3(0, 0, kNumbersDepth));

    // Ages 1 to 30 make thirty steps, after which the number is still there; the thirty-first step
    // removes it.
    for (int age = 1; age < 31; ++age) age_numbers(o.battle());
    EXPECT_TRUE(has_numbers(o.battle().numbers)) << "30 frames old";
    age_numbers(o.battle());
    EXPECT_FALSE(has_numbers(o.battle().numbers)) << "gone at 31";
    o.run(numbers_layer_system);
    EXPECT_TRUE(o.layers<NumbersLayer>().empty());

    // Eight numbers fill a row: the ninth is dropped with its line, and once
    // they have gone the row takes numbers again.
    for (int n = 0; n < 8; ++n) push_fighter_number(o.battle(), 0, {0, 0}, 0, n, 0);
    testing::internal::CaptureStdout();
    push_fighter_number(o.battle(), 0, {0, 0}, 0, 99, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Battle: frame 0: number 99 over fighter 0 dropped, its row is full\n");
    // The count stays at the row's eight places, so the dropped number has not overwritten one
    // already floating.
    EXPECT_EQ(o.battle().numbers[0].count, 8);
    // The eight numbers were pushed with no ageing in between, so they share one age and leave
    // together on the thirty-first step.
    for (int age = 0; age < 31; ++age) age_numbers(o.battle());
    // Comparing the whole row also covers its count. Were that left at 8, the next push would find
    // the row full although its slots are free.
    EXPECT_EQ(o.battle().numbers[0], battle_hud::NumberRow{});
    push_fighter_number(o.battle(), 0, {0, 0}, 0, 7, 0);
    EXPECT_TRUE(o.battle().numbers[0].slots[0].in_use);
}

// The layer follows the optional shout in the battle: it appears on the first run after the shout
// is set and goes on the first run after the reset.
TEST(ShoutLayer, ShownWhileTheBattleHasAShout) {
    Overlays o;
    o.run(shout_layer_system);
    EXPECT_TRUE(o.layers<ShoutLayer>().empty());
    const Bytes text{'A', 'B', 'C', 'D'};
    o.battle().shout = command_shout::build(text, 0);
    o.run(shout_layer_system);
    ASSERT_EQ(o.layers<ShoutLayer>().size(), 1u);
    EXPECT_EQ(o.world.get<engine::Transform>(o.layers<ShoutLayer>()[0])->translation, glm::vec3(0, 0, kShoutDepth));
    o.battle().shout.reset();
    o.run(shout_layer_system);
    EXPECT_TRUE(o.layers<ShoutLayer>().empty());
}

TEST(StartTextLayer, ShownWhileTheIntroHasItsTitle) {
    Overlays o;
    o.run(start_text_layer_system);
    EXPECT_TRUE(o.layers<StartTextLayer>().empty()) << "no intro";
    o.battle().intro = BattleIntro{};
    o.run(start_text_layer_system);
    EXPECT_TRUE(o.layers<StartTextLayer>().empty()) << "no tiles this frame";
    // A default frame is enough to bring the layer up: what counts is that piece_prims holds a
    // value, not what tiles are in it.
    o.battle().intro->piece_prims = battle_text::Frame{};
    o.run(start_text_layer_system);
    ASSERT_EQ(o.layers<StartTextLayer>().size(), 1u);
    EXPECT_EQ(o.world.get<engine::Transform>(o.layers<StartTextLayer>()[0])->translation,
              glm::vec3(0, 0, kStartTextDepth));
    // The intro itself stays, so this shows that losing the tiles alone removes the layer.
    o.battle().intro->piece_prims.reset();
    o.run(start_text_layer_system);
    EXPECT_TRUE(o.layers<StartTextLayer>().empty());
}

TEST(FleeBubbleLayer, ABubbleOverEachListedFighterDrawnAgainOnlyWhenTheyMove) {
    Overlays o;
    o.run(flee_bubble_layer_system);
    EXPECT_TRUE(o.layers<FleeBubbleLayer>().empty()) << "no bubble list";
    o.shown_map().camera.focal *= 10;  // bubbles large enough to compare
    // Both bubbles name key 2 and so share one distance from the camera; their sizes can then
    // differ by kind alone.
    o.battle().flee_bubbles = std::vector<FleeBubble>{{2, 4}, {2, 0}};
    o.run(flee_bubble_layer_system);
    std::vector<Entity> shown = o.layers<FleeBubbleLayer>();
    ASSERT_EQ(shown.size(), 1u);
    const auto& bubbles = o.world.get<FleeBubbleLayer>(shown[0])->bubbles;
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_GT(bubbles[0].size, 20);
    // Sizes are whole numbers, so the smaller one's rounding is multiplied by five: 27 and 5, for
    // instance, give 25 against 27, within the margin. The check above for more than 20 keeps that
    // margin from hiding a wrong ratio.
    EXPECT_NEAR(bubbles[1].size * 5, bubbles[0].size, 5) << "kind 0 is a fifth of kind 4's size";
    const engine::Handle<engine::Image> first = o.image(shown[0]);
    o.run(flee_bubble_layer_system);
    EXPECT_EQ(o.image(o.layers<FleeBubbleLayer>()[0]), first) << "nothing moved";
    o.battle().flee_bubbles.reset();
    o.run(flee_bubble_layer_system);
    EXPECT_TRUE(o.layers<FleeBubbleLayer>().empty());
}

}  // namespace
}  // namespace kq::scene_view
