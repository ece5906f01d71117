// Player 2's command window in the two-player Battle Mode: its counters,
// stepped with player 1's once the countdown is over, and the window the
// command menu's layer draws from them beside player 1's.

#include <gtest/gtest.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/command_menu_view.hpp"
#include "support/battle_builder.hpp"

namespace kq::scene_view {
namespace {

using Steps = std::array<std::uint64_t, 5>;  // a2, b2, c2, d2, e2

TEST(VersusWindow, PlayerTwosCountersOpenAndCloseWithTheirOwnFlag) {
    SceneBattle b;
    b.battle = test::test_battle(1);
    b.versus = Versus{};
    b.versus->active = 1;
    b.versus->window_open = 1;
    std::vector<Steps> seen;
    for (int i = 0; i < 9; ++i) {
        step_window(b, 0);
        seen.push_back(b.versus->menu_steps);
    }
    // e2 first, d2 from the frame e2 is full, c2 a frame behind a2's 2.
    EXPECT_EQ(seen[0], (Steps{1, 1, 0, 0, 1}));
    EXPECT_EQ(seen[2], (Steps{3, 3, 1, 0, 3}));
    EXPECT_EQ(seen[6], (Steps{7, 7, 5, 1, 7}));
    EXPECT_EQ(seen[8], (Steps{7, 7, 7, 3, 7}));
    EXPECT_EQ(b.versus->frame_tick, 9);
    EXPECT_EQ(b.versus->menu_blink, 1) << "toggled on tick 8";
    EXPECT_EQ(b.command_window.menu_steps, (Steps{})) << "player 1's window stays shut: its own flag";

    // Closed: d2 goes down first, e2 once d2 is 0; a2, b2 and c2 stay up.
    b.versus->window_open = 0;
    step_window(b, 0);
    step_window(b, 0);
    EXPECT_EQ(b.versus->menu_steps, (Steps{7, 7, 7, 1, 7}));
    step_window(b, 0);
    EXPECT_EQ(b.versus->menu_steps, (Steps{7, 7, 7, 0, 6})) << "e2 in the frame d2 reaches 0";
}

TEST(VersusWindow, TheBlinkWaitsForTheIntroAndStopsOnceTheOutcomeIsOver) {
    struct Case {
        const char* name;
        bool intro;
        std::uint8_t outcome_flag;  // 255: no outcome
        std::uint8_t blink;
    };
    for (const Case& k : {Case{"in the fight", false, 255, 1}, Case{"during the intro", true, 255, 0},
                          Case{"an outcome still closing", false, 0, 1}, Case{"an outcome over", false, 1, 0}}) {
        SCOPED_TRACE(k.name);
        SceneBattle b;
        if (k.intro) b.intro = BattleIntro{};
        if (k.outcome_flag != 255) b.outcome = BattleEnd{{}, k.outcome_flag};
        b.versus = Versus{};
        b.versus->active = 1;
        b.versus->window_open = 1;
        b.versus->frame_tick = 7;
        step_window(b, 0);
        EXPECT_EQ(b.versus->menu_blink, k.blink);
    }
}

TEST(VersusWindow, OnlyAnActiveRecordSteps) {
    SceneBattle b;
    b.versus = Versus{};
    b.versus->window_open = 1;
    step_window(b, 0);
    EXPECT_EQ(b.versus, Versus{.window_open = 1}) << "a tournament match's record is left alone";
}

TEST(VersusWindow, PlayerTwosMenuComesFromFighterOneAndTheRecord) {
    main::GameData& data = test::BattleGround::shared_data();
    SceneBattle b;
    b.battle = test::test_battle(1);
    b.battle->fighters[1].creature_type = test::kFighterType;
    b.battle->fighters[1].move_codes = {46, 255, 255, 47};
    EXPECT_FALSE(player2_menu(b, data)) << "no arena match record";
    b.versus = Versus{};
    EXPECT_FALSE(player2_menu(b, data)) << "a tournament match: one window";
    b.versus->active = 1;
    b.versus->menu_steps = {7, 7, 7, 4, 6};
    b.versus->command_cursor = 3;
    b.versus->command_count = 9;
    b.start_countdown = 2;
    EXPECT_FALSE(player2_menu(b, data)) << "not during the countdown";
    b.start_countdown = 0;

    const auto menu = player2_menu(b, data);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->x_step, 4) << "counter d2";
    EXPECT_EQ(menu->y_step, 6) << "counter e2";
    EXPECT_EQ(menu->row, 3u);
    EXPECT_EQ(menu->rows, 9u);
    EXPECT_EQ(menu->entries, menu_entries(test::kFighterType, {46, 255, 255, 47}, data));
    EXPECT_EQ(menu->entries[0].move, 0) << "the test disc's rows give code 46 move 0";
    EXPECT_EQ(menu->pattern, 2) << "four entries: the pattern of entries - 2";

    // Before the fight is built, no entries have a move.
    b.battle.reset();
    const auto early = player2_menu(b, data);
    ASSERT_TRUE(early);
    for (const auto& e : early->entries) EXPECT_EQ(e.move, 255);
}

}  // namespace
}  // namespace kq::scene_view
