// The main menu's screens driven by pad words: the title's choices, the slot
// list for continue, delete, save and the battle mode, the confirm screen,
// the prompts of the field and the ending, the fade, and the mouse.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "formats/menus/game_menu.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/menu_builder.hpp"

namespace kq::main_menu {
namespace {

// Each of these is a single button, so an expression such as X | D builds a pad word with two
// buttons down at once.
constexpr std::uint16_t X = kPadCross;
constexpr std::uint16_t T = kPadTriangle;
constexpr std::uint16_t U = kPadUp;
constexpr std::uint16_t D = kPadDown;

// Built once and shared by the tests here, so it must stay const. A menu starts from its
// cursor_lists, and moves of the cursor show up in the menu's own lists, not in these.
const MainMenuTables& tables() {
    static const MainMenuTables t = test::main_menu_tables();
    return t;
}

const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}

// Sets only zendrak and leaves the rest at its defaults. In the battle mode tests 0 makes a record
// that does not qualify, while 3 and 7 make records that do.
game_state::BattleRecord record(std::uint8_t kind) {
    game_state::BattleRecord r;
    r.zendrak = kind;
    return r;
}

// Fills the given slots with a save: its two lines, its date and a roster
// of one eligible record.
void fill(MainMenu& m, std::initializer_list<int> slots) {
    // The three arrays share the slot number as index and are filled together. The deletion cases
    // later check that slot_info and slot_rosters are empty again for the deleted slot.
    for (int s : slots) {
        const auto i = static_cast<std::size_t>(s);
        m.slot_info[i] = SlotText{text::ascii_to_sjis("Tamer" + std::to_string(s)), text::ascii_to_sjis("Bolt")};
        m.slot_dates[i] = text::ascii_to_sjis("Year 1 Day 1");
        m.slot_rosters[i] = Roster{record(3)};
    }
}

MainMenu title_menu(std::initializer_list<int> slots = {}) {
    MainMenu m = MainMenu::create(tables().cursor_lists);
    fill(m, slots);
    return m;
}

// Makes one step for each word and adds no release frames, so two D in a row are two moves. A
// choice only sets next_screen; the following step enters it, which is why many lists put a 0
// after an X.
void run(MainMenu& m, const std::vector<std::uint16_t>& pads) {
    for (const std::uint16_t p : pads) m.step(tables(), font(), p);
}

// The slot screens use list 7. Its cursor is the row inside the visible window and its scroll is
// the number of slots above it, so the slot under the cursor is scroll + cursor.
const CursorList& slot_list(const MainMenu& m) { return m.cursor_lists[7]; }

TEST(MainMenuScreens, PadWordCases) {
    // The menu is held by value, so a case may start from any prepared state and still not disturb
    // the next one.
    struct Case {
        const char* what;
        MainMenu menu;
        std::vector<std::uint16_t> pads;  // one a step; the first step enters the first screen
        std::function<void(const MainMenu&)> check;
    };
    std::vector<Case> cases;
    // D moves to row 1 and X asks for it. The final 0 would enter another screen had one been set,
    // so this also proves that nothing is pending. Cross still queues its cue 3 after the move's
    // cue 2, although the choice has no effect.
    cases.push_back({"no save: Continue does nothing", title_menu(), {D, X, 0}, [](const MainMenu& m) {
                         EXPECT_EQ(m.screen, kScreenMain);
                         EXPECT_EQ(m.next_screen, kScreenMain);
                         EXPECT_EQ(m.purpose, 0);
                         EXPECT_EQ(m.cues, (std::vector<std::uint8_t>{2, 3}));
                     }});
    cases.push_back({"no save: Delete does nothing", title_menu(), {D, D, X, 0}, [](const MainMenu& m) {
                         EXPECT_EQ(m.screen, kScreenMain);
                         EXPECT_EQ(m.purpose, 0);
                     }});
    // Unlike Continue and Delete, row 3 does not depend on a save being present. The return screen
    // is set so that leaving the list leads back here, and picking begins with player 0.
    cases.push_back(
        {"no save: Battle Mode still opens the slot list", title_menu(), {D, D, D, X, 0}, [](const MainMenu& m) {
             EXPECT_EQ(m.screen, kScreenSlots);
             EXPECT_EQ(m.purpose, kPurposeBattle);
             EXPECT_EQ(m.return_screen, kScreenMain);
             EXPECT_EQ(m.player, 0);
         }});
    cases.push_back({"Triangle on the main menu does nothing", title_menu({1}), {T, 0}, [](const MainMenu& m) {
                         EXPECT_EQ(m.screen, kScreenMain);
                         EXPECT_EQ(m.cues, (std::vector<std::uint8_t>{4}));
                     }});
    // The first X after entering the list falls on slot 0, which is empty, and is refused without
    // leaving the screen. Two moves down then reach slot 2, and the last 0 enters the closing
    // screen.
    cases.push_back({"Continue picks an occupied slot and closes with mode 1",
                     title_menu({2}),
                     {D, X, 0, X, D, D, X, 0},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.screen, kScreenClosing);  // the empty slot 0 was refused
                         EXPECT_EQ(m.selected_slot(), 2);
                         EXPECT_EQ(m.mode, kModeField);
                         EXPECT_FALSE(m.save_request);
                     }});
    // Four moves down reach slot 4. The question starts on No, so U is needed before X to answer
    // Yes. With no save left there is nothing to list, and the step after the answer lands on the
    // main menu.
    cases.push_back({"deleting the last save goes back to the main menu",
                     title_menu({4}),
                     {D, D, X, 0, D, D, D, D, X, 0, U, X, 0},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.delete_request, std::optional<std::uint8_t>(4));
                         EXPECT_FALSE(m.slot_info[4]);
                         EXPECT_FALSE(m.slot_rosters[4]);
                         EXPECT_EQ(m.screen, kScreenMain);
                     }});
    // Slot 2 is still occupied after slot 1 is deleted, so the same answer leads back to the list
    // instead of the main menu.
    cases.push_back({"deleting one of several stays on the slot list",
                     title_menu({1, 2}),
                     {D, D, X, 0, D, X, 0, U, X, 0},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.delete_request, std::optional<std::uint8_t>(1));
                         EXPECT_FALSE(m.slot_info[1]);
                         EXPECT_TRUE(m.slot_info[2]);
                         EXPECT_EQ(m.screen, kScreenSlots);
                     }});
    // The same path without the U: the X on the freshly entered question takes the row it starts
    // on, which is No.
    cases.push_back({"No on the delete question keeps the save",
                     title_menu({1}),
                     {D, D, X, 0, D, X, 0, X, 0},
                     [](const MainMenu& m) {
                         EXPECT_FALSE(m.delete_request);
                         EXPECT_TRUE(m.slot_info[1]);
                         EXPECT_EQ(m.screen, kScreenSlots);
                     }});
    // Row 1 of the field prompt leads to the list, and X on the empty slot 0 skips the confirm
    // screen. There is no closing 0, so the case looks at next_screen, which is set in the same
    // step as the request.
    cases.push_back({"the field saves into an empty slot at once",
                     MainMenu::new_field_save(tables().cursor_lists),
                     {D, X, 0, X},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.return_screen, kScreenFieldSave);
                         EXPECT_EQ(m.save_request, std::optional<std::uint8_t>(0));
                         EXPECT_TRUE(m.loaded);
                         EXPECT_EQ(m.next_screen, kScreenClosing);
                     }});
    {
        // This prepared menu is copied into three cases, so it must not be stepped itself.
        MainMenu occupied = MainMenu::new_field_save(tables().cursor_lists);
        fill(occupied, {0});
        // Slot 0 is filled here, so the second X only opens the question. Neither the request nor
        // loaded may be set before the answer.
        cases.push_back({"an occupied slot asks first", occupied, {D, X, 0, X, 0}, [](const MainMenu& m) {
                             EXPECT_EQ(m.screen, kScreenConfirm);
                             EXPECT_FALSE(m.save_request);
                             EXPECT_FALSE(m.loaded);
                         }});
        // U moves from No to Yes. The request and the move to closing then both come from the step
        // that handles the last X.
        cases.push_back({"and writes once Yes is chosen", occupied, {D, X, 0, X, 0, U, X}, [](const MainMenu& m) {
                             EXPECT_EQ(m.save_request, std::optional<std::uint8_t>(0));
                             EXPECT_TRUE(m.loaded);
                             EXPECT_EQ(m.next_screen, kScreenClosing);
                         }});
        cases.push_back({"Triangle on the slot list goes back to the field prompt",
                         occupied,
                         {D, X, 0, T, 0},
                         [](const MainMenu& m) { EXPECT_EQ(m.screen, kScreenFieldSave); }});
    }
    // Row 0 of the field prompt is the way out, so a single X on the first step leaves at once and
    // sets the title mode.
    cases.push_back({"leaving the field prompt without saving",
                     MainMenu::new_field_save(tables().cursor_lists),
                     {X},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.mode, kModeTitle);
                         EXPECT_EQ(m.next_screen, kScreenClosing);
                         EXPECT_FALSE(m.save_request);
                     }});
    // The rows are the other way round from the field prompt: here row 0 saves and row 1 declines.
    // D then takes slot 1, and the mode tells that the save came from the ending.
    cases.push_back({"the ending's prompt saves through the slot list",
                     MainMenu::new_ending_prompt(tables().cursor_lists),
                     {X, 0, D, X},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.return_screen, kScreenEndingSave);
                         EXPECT_EQ(m.save_request, std::optional<std::uint8_t>(1));
                         EXPECT_EQ(m.mode, kModeEnding);
                     }});
    cases.push_back({"the ending's prompt declined",
                     MainMenu::new_ending_prompt(tables().cursor_lists),
                     {D, X},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.next_screen, kScreenClosing);
                         EXPECT_FALSE(m.save_request);
                     }});
    // X | D contains Cross but is not equal to it, so it is ignored, as is D alone. Only T passes,
    // which leaves exactly one cue 3 in the queue.
    cases.push_back({"the clear-data message waits for exactly Cross or Triangle",
                     MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{.message_first = true}),
                     {0, X | D, D, T, 0},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.screen, kScreenEndingSave);
                         EXPECT_EQ(m.cues, (std::vector<std::uint8_t>{3}));
                     }});
    // The first X answers the question with its starting row. Two moves down pick entry 2, and the
    // last X accepts the confirm screen without a move, unlike the delete question, which starts
    // on No.
    cases.push_back({"the clear-data entries: the picked entry, then confirmed",
                     MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{}),
                     {X, 0, D, D, X, 0, X},
                     [](const MainMenu& m) {
                         EXPECT_EQ(m.chosen_entry, 2);
                         EXPECT_TRUE(m.loaded);
                         EXPECT_TRUE(m.cleared);
                         EXPECT_EQ(m.next_screen, kScreenClosing);
                     }});
    cases.push_back({"the clear-data question declined goes to the ending's prompt",
                     MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{}),
                     {T, 0},
                     [](const MainMenu& m) { EXPECT_EQ(m.screen, kScreenEndingSave); }});
    // The reference is not const because run steps the menu stored in the case, and check then
    // looks at that same menu.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.menu, c.pads);
        c.check(c.menu);
    }
}

TEST(MainMenuScreens, ATwoBitPadWordIsIgnoredOnEveryList) {
    for (const std::int16_t screen :
         {kScreenMain, kScreenSlots, kScreenConfirm, kScreenFieldSave, kScreenClearQuestion, kScreenClearEntries,
          kScreenClearConfirm, kScreenEndingSave, kScreenClearMessage}) {
        for (const std::uint16_t pads : {std::uint16_t(X | D), std::uint16_t(X | T), std::uint16_t(U | D)}) {
            // Each pair of screen and pad word gets a fresh menu. Filled slots and the delete
            // purpose mean that a Cross wrongly accepted on the slot list would have something to
            // act on.
            MainMenu m = MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{});
            fill(m, {0, 1});
            m.purpose = kPurposeDelete;
            m.next_screen = screen;
            // Setting next_screen alone changes nothing yet. This empty step enters the screen, so
            // the ignored word below is not mixed up with the work of entering.
            m.step(tables(), font(), 0);
            const std::size_t k = *screen_list(tables(), screen);
            // On row 1 a move up would be visible too; from row 0 it could go unnoticed. Lists
            // with fewer than two rows have no row 1 and stay as they are.
            if (m.cursor_lists[k].count >= 2) m.cursor_lists[k].cursor = 1;
            MainMenu want = m;
            m.step(tables(), font(), pads);
            // The counter advances even when the pad is ignored, so it is copied over. All the
            // rest of the menu must be equal, including cursors, cues and the pending screen.
            want.frame_count = m.frame_count;
            EXPECT_EQ(m, want) << "screen " << screen << ", pads 0x" << std::hex << pads;
        }
    }
}

TEST(MainMenuScreens, ClosingTakesThreeFramesOfScreenNine) {
    MainMenu m = title_menu();
    std::vector<bool> closed;
    // Step 1 takes New Game from row 0, steps 2 to 4 are spent on the closing screen, and step 5
    // is the first for which update returns true.
    for (const std::uint16_t p : std::vector<std::uint16_t>{X, 0, 0, 0, 0})
        closed.push_back(m.update(tables(), font(), p));
    EXPECT_EQ(closed, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(m.screen, kScreenClosed);
    EXPECT_EQ(m.mode, kModeTitle);  // new game
}

TEST(MainMenuScreens, BattleModePicksOfBothPlayers) {
    MainMenu m = title_menu({2, 5});
    m.slot_rosters[1] = Roster{record(0), record(0)};  // no eligible record
    // The slot needs a text as well, so that the refusal below is due to its roster and not to the
    // slot being empty.
    m.slot_info[1] = SlotText{};
    // One qualifying record is enough for a slot to be taken. The roster is stored whole for the
    // player, so the record with 0 is expected in chosen_rosters too.
    m.slot_rosters[2] = Roster{record(0), record(7)};
    run(m, {D, D, D, X, 0});
    ASSERT_EQ(m.screen, kScreenSlots);
    run(m, {D, X});  // slot 1: refused
    EXPECT_EQ(m.player, 0);
    run(m, {D, X});  // slot 2
    EXPECT_EQ(m.player, 1);
    EXPECT_EQ(m.chosen_slots[0], 2);
    EXPECT_EQ(m.chosen_rosters[0], (Roster{record(0), record(7)}));
    EXPECT_EQ(slot_list(m).cursor, 0);  // the list was entered again
    run(m, {T});                        // player 2 goes back to player 1
    EXPECT_EQ(m.player, 0);
    EXPECT_EQ(m.screen, kScreenSlots);
    // D, D, X picks slot 2 for player 1 and starts the list anew for player 2. Of the next five D,
    // four bring the cursor to row 4 and the fifth scrolls by 1, so X takes slot 1 + 4 = 5.
    run(m, {D, D, X, D, D, D, D, D, X});  // player 1 takes slot 2 again, player 2 slot 5 (scroll 1)
    EXPECT_EQ(m.chosen_slots[1], 5);
    EXPECT_EQ(m.chosen_rosters[1], (Roster{record(3)}));
    EXPECT_EQ(m.next_screen, kScreenBattlePicked);
    // The screen that follows both picks runs for three steps: battle_ready is still false after
    // two and becomes true on the third, which also asks for the main menu. The fourth step enters
    // it.
    run(m, {0, 0});
    EXPECT_FALSE(m.battle_ready);
    run(m, {0});
    EXPECT_TRUE(m.battle_ready);
    EXPECT_EQ(m.next_screen, kScreenMain);
    run(m, {0});
    EXPECT_EQ(m.screen, kScreenMain);
}

TEST(MainMenuScreens, TheSlotListScrollsFromZeroToTen) {
    MainMenu m = title_menu({0});
    m.purpose = kPurposeSave;
    m.next_screen = kScreenSlots;
    run(m, {0});
    std::vector<std::uint8_t> scrolls;
    // Four presses move the cursor through the five visible rows, ten more scroll the list, and
    // the last six change nothing. That gives 4 + 10 = 14 cues for 20 presses.
    for (int i = 0; i < 20; ++i) {
        run(m, {D});
        scrolls.push_back(slot_list(m).scroll);
    }
    EXPECT_EQ(slot_list(m).cursor, 4);
    EXPECT_EQ(scrolls, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(m.cues.size(), 14u);  // the moves only: none at the bottom
    // The slot at the bottom of scroll 10 is slot 14, the last.
    run(m, {X});
    // Only slot 0 was filled, so slot 14 is empty and the request is made at once, without the
    // confirm screen.
    EXPECT_EQ(m.save_request, std::optional<std::uint8_t>(14));
}

TEST(MainMenuScreens, TheScrollAnimationFollowsTwoTenthsAFrame) {
    MainMenu m = title_menu();
    m.purpose = kPurposeSave;
    m.next_screen = kScreenSlots;
    // The 0 enters the list and four D bring the cursor to the bottom row, so the next D is the
    // first one that scrolls.
    run(m, {0, D, D, D, D});
    std::vector<std::int32_t> anim;
    run(m, {D});
    anim.push_back(m.scroll_anim);
    // One row of scroll is worth 10 here. The animation gains 2 in the very step that scrolls,
    // reaches 10 after five steps and then stays there.
    for (int i = 0; i < 6; ++i) {
        run(m, {0});
        anim.push_back(m.scroll_anim);
    }
    EXPECT_EQ(anim, (std::vector<std::int32_t>{2, 4, 6, 8, 10, 10, 10}));
    run(m, {U, U, U, U, U});  // cursor to 0, then scroll back to 0
    EXPECT_EQ(slot_list(m).scroll, 0);
    // The first four U move only the cursor and leave the animation at 10. The fifth scrolls back,
    // and its own step already takes off 2.
    EXPECT_EQ(m.scroll_anim, 8);
}

TEST(MainMenuScreens, UpdateWithFade) {
    MainMenu m = title_menu();
    // Opening: 40 frames of brightening, then idle.
    std::vector<MainMenu::FadeResult> results;
    // The menu is stepped during the brightening too, so its first screen has long been entered
    // when the New Game press comes. The extra call after the 40 frames shows the fade has
    // stopped.
    for (int f = 0; f < 41; ++f) results.push_back(m.update_with_fade(tables(), font(), 0));
    EXPECT_FALSE(m.fade_active);
    EXPECT_EQ(results.front(), (MainMenu::FadeResult{false, false}));
    EXPECT_EQ(results.back(), (MainMenu::FadeResult{false, false}));
    // New game: the menu closes on the fifth step, which starts the ramp to
    // black; the steps stop.
    for (const std::uint16_t p : std::vector<std::uint16_t>{X, 0, 0, 0})
        EXPECT_EQ(m.update_with_fade(tables(), font(), p).closed, false);
    EXPECT_EQ(m.update_with_fade(tables(), font(), 0), (MainMenu::FadeResult{true, true}));
    EXPECT_TRUE(m.closing);
    // Both flags are reported on the closing frame although the ramp to black has only just begun
    // counting.
    EXPECT_EQ(m.fade.in_counter, 1);
    const std::uint32_t frames = m.frame_count;
    // X would be a choice on a live menu. Here it must be ignored while the fade alone continues.
    const auto again = m.update_with_fade(tables(), font(), X);
    EXPECT_EQ(again, (MainMenu::FadeResult{true, true}));
    EXPECT_EQ(m.frame_count, frames);  // no step once closing
    EXPECT_TRUE(m.fade_active);
    EXPECT_EQ(m.fade_level, 43);  // the darkening goes on from the brightening's last level, 40
}

TEST(MainMenuScreens, UpdateWithFadeFinishesWhenTheDarkeningHasCounted40) {
    MainMenu m = title_menu();
    m.fade = title::FadeRamp::darkening();
    std::vector<bool> finished;
    // The counter starts at 1, so 39 calls bring it to 40. Exactly one true, in the last place,
    // shows that no earlier frame reports the end.
    for (int f = 0; f < 39; ++f) finished.push_back(m.update_with_fade(tables(), font(), 0).finished);
    EXPECT_EQ(std::count(finished.begin(), finished.end(), true), 1);
    EXPECT_TRUE(finished.back());  // the counter reads 40 after the 39th step
    // The end of a fade set from outside does not close the menu by itself.
    EXPECT_EQ(m.screen, kScreenMain);
}

// Code 1 is a hit on a row, 0 a miss beside the rows, and 2 means there are no rows to point at.
// The hits reach one pixel left of the box and two above it. For example y 67 = 55 + 12 is the
// first pixel of row 1, and y 102 = 55 + 4 * 12 - 1 is the last of row 3.
TEST(MainMenuMouse, PickAtCursorBands) {
    // List 0: rows of 12 from y 55, boxes 12 high, x 94..225.
    struct Case {
        dialogue::Point point;
        Pick pick;
    } cases[] = {
        {{93, 53}, {1, 0}},  {{92, 60}, {0, 0}},   {{226, 60}, {0, 0}},  {{225, 66}, {1, 0}},
        {{100, 67}, {1, 1}}, {{100, 102}, {1, 3}}, {{100, 103}, {0, 0}}, {{100, 52}, {0, 0}},
    };
    for (const Case& c : cases) {
        MainMenu m = title_menu();
        run(m, {0});
        // Starting on row 1 separates the two kinds of hit: row 1 itself returns code 1 but queues
        // no cue, while rows 0 and 3 move the cursor and queue one.
        m.cursor_lists[0].cursor = 1;
        EXPECT_EQ(pick_at_cursor(m, tables(), c.point), c.pick) << c.point.x << ", " << c.point.y;
        if (c.pick.code == 1) {
            EXPECT_EQ(m.cursor_lists[0].cursor, c.pick.row);
            EXPECT_EQ(m.cues.size(), c.pick.row == 1 ? 0u : 1u);
        }
    }
    MainMenu closed = title_menu();
    // The point lies on row 0, but without a first step no screen has been entered, so there is no
    // list to test against.
    EXPECT_EQ(pick_at_cursor(closed, tables(), {100, 60}), (Pick{2, 0}));
    MainMenu message = MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{.message_first = true});
    run(message, {0});  // screen 70: list 19 has no rows
    EXPECT_EQ(pick_at_cursor(message, tables(), {0, 0}), (Pick{2, 0}));
}

// The codes differ from pick_at_cursor: 1 is a row that was not current, 0 the row that already
// was, and 2 a point on no row. Bands start at y 24 and row 0 is the second one, so y 50 gives (50
// - 24) / 13 - 1 = 1. The band above it, up to y 36, and everything from y 89 give no row.
TEST(GameMenuMouse, PickListRowBands) {
    // Rows of 13 from y 20 + 4 inside x 10..109, first visible index 1.
    const dialogue::PixelRect rect{10, 20, 100, 80};
    struct Case {
        dialogue::Point point;
        std::uint32_t current;
        Pick pick;
    } cases[] = {
        {{10, 37}, 0, {0, 0}}, {{109, 49}, 2, {1, 0}}, {{110, 40}, 0, {2, 0}},
        {{9, 40}, 0, {2, 0}},  {{50, 50}, 0, {1, 1}},  {{50, 50}, 1, {0, 1}},
        {{50, 36}, 0, {2, 0}}, {{50, 76}, 0, {1, 3}},  {{50, 89}, 0, {2, 0}},
    };
    for (const Case& c : cases) {
        game_menu::PlainList list{.current = c.current, .first = 1};
        // The pick may change list.current, so each case makes its own list. The lambda turns the
        // result into a Pick, which lets one expected value cover both code and row.
        const Pick got = [&] {
            const auto r = game_menu::pick_list_row(list, rect, 4, c.point);
            return Pick{r.code, static_cast<std::uint8_t>(r.row)};
        }();
        EXPECT_EQ(got, c.pick) << c.point.x << ", " << c.point.y << " from row " << c.current;
        if (c.pick.code != 2) {
            EXPECT_EQ(list.current, c.pick.row);
        }
    }
}

}  // namespace
}  // namespace kq::main_menu
