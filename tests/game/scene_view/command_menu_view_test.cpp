// The command menu's entries and the partner's window as the battle shows
// it.

#include "game/scene_view/command_menu_view.hpp"

#include <gtest/gtest.h>

#include "formats/battle/moves.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_scene.hpp"

namespace kq::scene_view {
namespace {

// Turns a creature's move codes into menu entries and a battle's state into the partner's window,
// using the shared test disc data. Entry lookup is checked on its own first, since the window is
// built with four entries of the same kind.
TEST(MenuEntries, MovesOfTheTypeRowsWithTheirNames) {
    // The reference is to data shared between tests, so it must be left unchanged.
    main::GameData& data = test::BattleGround::shared_data();
    // The test disc's type rows give every code 46..61 move 0.
    const auto entries = menu_entries(test::kFighterType, {46, 255, 45, 62}, data);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].move, 0);
    EXPECT_EQ(entries[0].attribute, moves::get(*data.moves, 0).kind);
    ASSERT_FALSE(data.command_names.empty());
    EXPECT_EQ(entries[0].name, data.command_names[0]) << "the command name of move 0";
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i], command_menu::MenuEntry{}) << "255, 45 and 62: no move, no name";
    }
    EXPECT_EQ(menu_entry(60, 60, data).move, 112) << "kind 60's move 60";
    // A move number beyond the name table must give an empty name, not a read past its end.
    EXPECT_TRUE(menu_entry(60, 60, data).name.empty() || data.command_names.size() > 112);
}

TEST(PartnerMenu, TheWindowFollowsItsCountersAndTheCursor) {
    main::GameData& data = test::BattleGround::shared_data();
    SceneBattle b;
    b.start_countdown = 3;
    EXPECT_FALSE(partner_menu(b, test::kFighterType, {46, 47, 255, 255}, data)) << "not during the countdown";
    b.start_countdown = 0;
    // Only the fourth counter differs, so swapping the x and y steps would be noticed.
    b.command_window.menu_steps = {7, 7, 7, 5, 7};
    b.command_layout = 3;
    b.command_cursor = 4;
    b.command_count = 6;
    const auto menu = partner_menu(b, test::kFighterType, {46, 47, 255, 255}, data);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->x_step, 5) << "counter d";
    EXPECT_EQ(menu->y_step, 7) << "counter e";
    EXPECT_EQ(menu->pattern, 3);
    EXPECT_EQ(menu->row, 4u);
    EXPECT_EQ(menu->rows, 6u);
    EXPECT_EQ(menu->entries.size(), 4u);
    b.battle_state = BattleState::None;
    EXPECT_FALSE(partner_menu(b, test::kFighterType, {46, 47, 255, 255}, data));
}

}  // namespace
}  // namespace kq::scene_view
