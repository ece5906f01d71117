// The command window's layer over the scene: the partner's window once the
// countdown is over, both players' windows in the two-player Battle Mode,
// drawn again only when a window changed and gone with the battle.

#include <gtest/gtest.h>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/command_menu_view.hpp"
#include "support/battle_builder.hpp"
#include "support/picture_probe.hpp"
#include "support/test_disc_menu.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// A fight of the partner and one opponent with both windows' counters at
// step 7 (edges x -100 and y -68: the frame from (60, 52)), the test disc's
// window sprites in the scene's VRAM.
struct MenuLayer : test::BattleGround {
    MenuLayer() {
        world.insert_resource(test::load_test_disc_data().value());
        MapScene shown = map;
        test::put_test_disc_menu_sprites(shown.vram);
        world.insert_resource(std::move(shown));
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        SceneBattle b;
        b.battle = test::test_battle(1);
        b.battle->fighters[1].creature_type = test::kFighterType;
        b.battle->fighters[1].move_codes = {46, 47, 255, 255};
        b.fighter_list = {1, 2};
        b.command_window.menu_steps = {7, 7, 7, 7, 7};
        b.command_list = {11, 1, 7, 5, 4, 2};
        b.command_count = b.command_list.size();
        b.command_cursor = 0;
        b.command_layout = 0;
        scene.battle = std::move(b);
        scene.script_machine.state.game.partner.kind = test::kFighterType;
        scene.script_machine.state.game.partner.moves = {46, 47, 255, 255};
        world.insert_resource(std::move(scene));
    }

    SceneBattle& battle() { return *world.resource_mut<Overworld>()->battle; }
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : world.query<Entity, engine::With<CommandMenuLayer>>()) out.push_back(e);
        return out;
    }
    engine::Handle<engine::Image> image(Entity e) { return world.get<engine::Sprite>(e)->image; }
    test::Rgba pixel(Entity e, std::uint32_t x, std::uint32_t y) {
        return test::rgba_at(engine::assets<engine::Image>(world).get(image(e))->data, x, y);
    }
    void run() {
        ASSERT_TRUE(command_menu_layer_system(world));
        world.apply_commands();
    }
};

constexpr test::Rgba kFrame = test::opaque15(test::kTestDiscMenuFrameColour);
constexpr test::Rgba kCursor = test::opaque15(test::kTestDiscMenuCursorColour);

TEST(CommandMenuLayer, ThePartnersWindowIsDrawnAgainOnlyWhenItChanges) {
    MenuLayer m;
    m.battle().start_countdown = 2;
    m.run();
    EXPECT_TRUE(m.layers().empty()) << "not during the countdown";

    m.battle().start_countdown = 0;
    m.run();
    std::vector<Entity> shown = m.layers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(m.world.get<engine::Transform>(shown[0])->translation, glm::vec3(0, 0, kCommandMenuDepth));
    // Pattern 0 (pieces 0, 1 and 3): 36 pixels; the cursor of row 0 at x 57.
    EXPECT_EQ(m.pixel(shown[0], 95, 60), kFrame);
    EXPECT_EQ(m.pixel(shown[0], 96, 60), test::kClear);
    EXPECT_EQ(m.pixel(shown[0], 57, 52), kCursor);
    EXPECT_EQ(m.pixel(shown[0], 56, 52), test::kClear);

    const engine::Handle<engine::Image> first = m.image(shown[0]);
    const std::size_t uploads = engine::assets<engine::Image>(m.world).changes();
    for (int i = 0; i < 3; ++i) m.run();
    ASSERT_EQ(m.layers(), shown);
    EXPECT_EQ(m.image(shown[0]), first) << "an unchanged window is not drawn again";
    EXPECT_EQ(engine::assets<engine::Image>(m.world).changes(), uploads);

    // The cursor moves: drawn again, the cursor 14 pixels left a row.
    m.battle().command_cursor = 2;
    m.run();
    ASSERT_EQ(m.layers().size(), 1u);
    EXPECT_NE(m.image(m.layers()[0]), first);
    EXPECT_EQ(m.pixel(m.layers()[0], 29, 52), kCursor);
    EXPECT_EQ(m.pixel(m.layers()[0], 28, 52), test::kClear);

    m.battle().battle_state = BattleState::None;
    m.run();
    EXPECT_TRUE(m.layers().empty()) << "the battle is over";
}

TEST(CommandMenuLayer, TheTwoPlayerModeShowsBothWindows) {
    MenuLayer m;
    Versus v;
    v.active = 1;
    v.menu_steps = {7, 7, 7, 7, 7};
    v.command_list = {11, 1, 7, 5, 4, 2};
    v.command_count = v.command_list.size();
    v.command_cursor = 1;
    m.battle().versus = v;
    m.run();
    ASSERT_EQ(m.layers().size(), 1u);
    const Entity layer = m.layers()[0];
    ASSERT_TRUE(m.world.get<CommandMenuLayer>(layer)->second);
    // Four entries each: pattern 2 (pieces 0, 1, 2, 1, 3), 64 pixels wide;
    // player 2's window 166 pixels right of player 1's.
    EXPECT_EQ(m.pixel(layer, 100, 60), kFrame);
    EXPECT_EQ(m.pixel(layer, 123, 60), kFrame);
    EXPECT_EQ(m.pixel(layer, 124, 60), test::kClear);
    EXPECT_EQ(m.pixel(layer, 240, 60), kFrame);
    EXPECT_EQ(m.pixel(layer, 289, 60), kFrame);
    EXPECT_EQ(m.pixel(layer, 290, 60), test::kClear);
    EXPECT_EQ(m.pixel(layer, 57, 52), kCursor) << "player 1's cursor on row 0";
    EXPECT_EQ(m.pixel(layer, 56, 52), test::kClear);
    EXPECT_EQ(m.pixel(layer, 209, 52), kCursor) << "player 2's on row 1: 57 - 14 + 166";
    EXPECT_EQ(m.pixel(layer, 208, 52), test::kClear);

    // Player 2's cursor alone moves: drawn again.
    const engine::Handle<engine::Image> first = m.image(layer);
    m.battle().versus->command_cursor = 2;
    m.run();
    ASSERT_EQ(m.layers().size(), 1u);
    EXPECT_NE(m.image(m.layers()[0]), first);
    EXPECT_EQ(m.pixel(m.layers()[0], 195, 52), kCursor);
    EXPECT_EQ(m.pixel(m.layers()[0], 226, 60), kFrame) << "the window's left edge, no cursor over it now";
    EXPECT_EQ(m.pixel(m.layers()[0], 225, 60), test::kClear);

    // A tournament match (the record not active): the partner's window alone.
    m.battle().versus->active = 0;
    m.run();
    ASSERT_EQ(m.layers().size(), 1u);
    EXPECT_FALSE(m.world.get<CommandMenuLayer>(m.layers()[0])->second);
    EXPECT_EQ(m.pixel(m.layers()[0], 226, 60), test::kClear);
    EXPECT_EQ(m.pixel(m.layers()[0], 95, 60), kFrame);
}

}  // namespace
}  // namespace kq::scene_view
