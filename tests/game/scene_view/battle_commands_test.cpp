// The player's side of a fight frame: the command cursor's steps, Cross
// and Square on the command list, the shout of a taken command, the item
// box opened by Circle and turned into a throw, the mash window and the
// flight with its fade.

#include "game/scene_view/battle_commands.hpp"

#include <gtest/gtest.h>

#include "formats/battle/battle_loop.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/psx/pad.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "support/battle_builder.hpp"

namespace kq::scene_view {
namespace {

// Left raises the index and Right lowers it. The step changes the cursor in place, and where a
// press would land on index 0 or pass the last entry it wraps, so the cases from 0 start at a
// place that no press here leads to.
TEST(CommandCursor, StepsWrapAndSkipFlee) {
    struct Case {
        const char* name;
        // Index before the step; the same table row carries the list length in count and the
        // expected index in to.
        std::uint64_t from;
        std::uint64_t count;
        std::uint16_t pad;
        // True stands for the flee ban: index 1 is then left out of the cycle, so the lowest place
        // a press can reach is 2 instead of 1.
        bool skip;
        std::uint64_t to;
    };
    constexpr std::uint16_t L = pad::kPadLeft;
    constexpr std::uint16_t R = pad::kPadRight;
    // With six entries the last index is 5. Left from 5 gives 6, past the end, and wraps to 1, or
    // to 2 under the ban. Right from 2 gives 1, which the ban refuses, so it goes round to 5. Both
    // buttons from 2 end on 5, unlike player 2's step, where the same press comes back to 2.
    const std::vector<Case> cases = {
        {"Left up the list", 3, 6, L, false, 4},
        {"Left past the last wraps to flee", 5, 6, L, false, 1},
        {"Left past the last with the ban wraps to 2", 5, 6, L, true, 2},
        {"Left from 0 with the ban goes to 2", 0, 6, L, true, 2},
        {"Left from 0 without it goes to 1", 0, 6, L, false, 1},
        {"Right down the list", 4, 6, R, false, 3},
        {"Right from flee wraps to the last", 1, 6, R, false, 5},
        {"Right from 2 goes to flee", 2, 6, R, false, 1},
        {"Right from 2 with the ban goes to the last", 2, 6, R, true, 5},
        {"Left and Right together: the last", 2, 6, L | R, false, 5},
        {"Cross alone moves nothing", 3, 6, pad::kPadCross, false, 3},
        {"an empty list", 0, 0, R, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandCursor cursor{c.from, c.count};
        // The return value is the last index, not the new cursor. The count is unsigned, so the
        // empty list needs its own case: 0 - 1 would wrap to a huge number, and the step has to
        // answer 0.
        EXPECT_EQ(command_cursor_step(cursor, c.pad, c.skip), c.count == 0 ? 0 : c.count - 1);
        EXPECT_EQ(cursor.cursor, c.to);
        EXPECT_EQ(cursor.count, c.count);
    }
}

// A fight on the ground: the tamer, the partner and one opponent, the
// command list of a clever partner, the cursor on its last entry.
struct Commands : test::BattleGround {
    // Built with an empty map; the constructor then puts in the fixture's field, which the heading
    // and exit tests rely on.
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity tamer, partner, opponent;
    std::string out;

    Commands() {
        scene.map_field = field;
        // The first argument is the actor's key: 0 is the tamer, 1 the partner, and the NPCs start
        // at 2. Key 2 takes the first record of the NPC table, so the single record pushed below
        // belongs to the opponent.
        tamer = spawn(0, {1350, 0, 300});
        partner = spawn(1, {1350, 0, 750});
        opponent = spawn(2, {1800, 0, 1200});
        npc::NpcRecord r;
        r.words[0] = test::kFighterType;
        map.npc_records.push_back(r);
        game().partner.kind = test::kFighterType;
        // Moves 46 and 47 fill slots 0 and 1; 255 marks an empty slot. Command code 8 stands for
        // slot 0, so choosing it names move 46.
        game().partner.moves = {46, 47, 255, 255};
        SceneBattle b;
        b.fighter_list = {1, 2};
        // The position matters as much as the code: index 0 holds 11, the finisher given by
        // Square, index 1 holds 1, flee, and the cursor moves over the rest. Index 7 holds code 8
        // and index 3 holds code 5, which the tests below count on.
        b.command_list = {11, 1, 7, 5, 4, 2, 9, 8, 3};
        b.command_count = b.command_list.size();
        // The cursor starts on index 8, the last of nine entries, so a first Left wraps at once to
        // flee.
        b.command_cursor = b.command_count - 1;
        b.battle = test::test_battle(1);
        // The goal that Square compares the charge with. Fighter 0 is the partner and fighter 1
        // the opponent, in the order of fighter_list.
        b.battle->fighters[0].finisher_charge_max = 300;
        scene.battle = std::move(b);
    }

    game_state::GameState& game() { return scene.script_machine.state.game; }
    SceneBattle& battle() { return *scene.battle; }
    battle::Battle& fight() { return *battle().battle; }

    // Runs one frame of the player's side alone; the battle code does not run here, so a test that
    // needs a pending command made current sets it by hand. The output is added to out, so an
    // exact comparison covers the frames since it was last cleared.
    void frame(std::uint16_t pressed = 0) {
        scene.pad_pressed = pressed;
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        // The item box goes first and its answer is handed on, so that a press used by the open
        // box is not read a second time by the command list in the same frame.
        const bool open = item_box_step(scene, battle(), data, map, query);
        fight_commands(scene, battle(), data, map, query, open);
        out += testing::internal::GetCapturedStdout();
    }
};

TEST(BattleCommands, CrossOffersTheCommandUnderTheCursorAndShoutsIt) {
    Commands c;
    // Three moves from index 8: Left wraps to 1, Right from 1 would fall below 2's neighbour and
    // wraps to 8, and the next Right gives 7, where code 8 lies.
    c.frame(pad::kPadLeft);
    EXPECT_EQ(c.battle().command_cursor, 1u) << "past the last: flee";
    c.frame(pad::kPadRight);
    EXPECT_EQ(c.battle().command_cursor, 8u) << "below 2: the last";
    c.frame(pad::kPadRight);
    EXPECT_EQ(c.out, "") << "moving the cursor offers nothing";
    EXPECT_FALSE(c.battle().shout);
    // A frame number other than 0 shows that the log line takes it from the fight.
    c.fight().frame = 42;
    c.frame(pad::kPadCross);
    EXPECT_EQ(c.battle().command_cursor, 7u);
    EXPECT_EQ(c.fight().pending_command, 8);
    // Code 8 is move slot 0: the partner's move 46, which the test disc's
    // rows make move 0, Bite.
    EXPECT_EQ(c.out, "Battle: frame 42: command 0x08 Bite\n");
    // The scene's sound codes: slot 0's cursor effect 2 and choice effect 3.
    EXPECT_EQ(c.scene.sound_cues, (std::vector<std::uint16_t>{0x0200, 0x0200, 0x0200, 0x0300}));
    // Two separate lists: the cursor and choice sounds go to the scene's cues, while sound_ids
    // belongs to the battle and has to stay empty.
    EXPECT_TRUE(c.battle().sound_ids.empty()) << "not the battle code's sound numbers";
    EXPECT_EQ(c.player(c.tamer).animation, 14) << "the tamer calls it";
    ASSERT_TRUE(c.battle().shout);
    EXPECT_EQ(c.battle().shout->frame, 0u);
    EXPECT_EQ(c.battle().shout->x, 0) << "the test tamer has no bone 4: the shout sits at x 0";
    EXPECT_FALSE(c.battle().shout->first.empty());

    // A named command: the command table's entry code - 1.
    Commands named;
    named.battle().command_cursor = 3;  // code 5
    named.frame(pad::kPadCross);
    EXPECT_EQ(named.fight().pending_command, 5);
    // Position 0 means the line begins with this text. The command's name after it comes from the
    // loaded table and is left open here.
    EXPECT_EQ(named.out.find("Battle: frame 0: command 0x05 "), 0u) << named.out;
}

// Cross has two conditions, an entry under the cursor and an opponent still standing. Each case
// breaks one of them and leaves the other intact, so neither can hide behind the other.
TEST(BattleCommands, NothingIsTakenWithoutACommandOrAnOpponent) {
    struct Case {
        const char* name;
        bool empty_list;
        bool opponent_down;
    };
    for (const Case& k : {Case{"an empty command list", true, false}, Case{"no opponent standing", false, true}}) {
        SCOPED_TRACE(k.name);
        Commands c;
        if (k.empty_list) {
            // List, count and cursor are cleared together, since the count and the cursor are kept
            // apart from the vector and would otherwise still point at entry 8.
            c.battle().command_list.clear();
            c.battle().command_count = 0;
            c.battle().command_cursor = 0;
        }
        // HP 0 is what counts as down; the fighter itself stays in the list.
        if (k.opponent_down) c.fight().fighters[1].hp = 0;
        c.frame(pad::kPadCross);
        EXPECT_EQ(c.scene.sound_cues, (std::vector<std::uint16_t>{0x0300})) << "Cross still sounds";
        // 0 means that no command is waiting.
        EXPECT_EQ(c.fight().pending_command, 0);
        EXPECT_EQ(c.out, "");
        EXPECT_FALSE(c.battle().shout);
        EXPECT_EQ(c.player(c.tamer).animation, 1) << "no call: the tamer only stands";
    }
}

TEST(BattleCommands, SquareGivesTheFinisherOnlyAtAFullCharge) {
    Commands c;
    // The goal is 300, so 299 is the highest charge that must still be refused and 300 the lowest
    // that is taken.
    c.fight().fighters[0].finisher_charge = 299;
    // A delay other than 0 makes its reset visible once the finisher is accepted.
    c.fight().command_delay = 9;
    // A copy of the whole fight, so the comparison after the refused press catches a change in any
    // compared field, not just in the command.
    const battle::Battle before = c.fight();
    c.frame(pad::kPadSquare);
    EXPECT_EQ(c.fight(), before) << "one below the goal changes nothing";
    EXPECT_TRUE(c.scene.sound_cues.empty());
    EXPECT_EQ(c.out, "");
    EXPECT_FALSE(c.battle().shout);

    c.fight().fighters[0].finisher_charge = 300;
    c.fight().frame = 7;
    c.frame(pad::kPadSquare);
    // The finisher goes into both the pending and the current command in the same frame and clears
    // the delay. A command taken with Cross is just made pending and is left for the battle code
    // to make current.
    EXPECT_EQ(c.fight().pending_command, 11);
    EXPECT_EQ(c.fight().command, 11);
    EXPECT_EQ(c.fight().command_delay, 0);
    EXPECT_EQ(c.scene.sound_cues, (std::vector<std::uint16_t>{0x0300}));
    EXPECT_EQ(c.out, "Battle: frame 7: the finisher command\n");
    EXPECT_TRUE(c.battle().shout);
}

// A shoulder press adds 2 to the value and each frame takes 1 off the countdown. From 76 and 3 the
// first two frames give 78 and 2, then 80 and 1. In the third the value is held at 80 and the
// countdown reaches 0, which is stored as -1, closed.
TEST(BattleCommands, TheMashWindowCountsTheShouldersAndCloses) {
    Commands c;
    c.fight().mash_countdown = 3;
    c.fight().mash_value = 76;
    c.frame(pad::kPadL1);
    EXPECT_EQ(c.fight().mash_countdown, 2);
    EXPECT_EQ(c.fight().mash_value, 78);
    c.frame(pad::kPadR1);
    EXPECT_EQ(c.fight().mash_value, 80);
    c.frame(pad::kPadL1 | pad::kPadR1);
    EXPECT_EQ(c.fight().mash_value, 80) << "not above 80";
    EXPECT_EQ(c.fight().mash_countdown, -1) << "closed at 0";
    // At -1 the window neither counts presses nor runs down further.
    c.frame(pad::kPadL1);
    EXPECT_EQ(c.fight().mash_value, 80);
    EXPECT_EQ(c.fight().mash_countdown, -1);
}

TEST(BattleCommands, FleeingFadesOutOnlyWhileThePartnerStands) {
    struct Case {
        const char* name;
        // The value -1 is no damage but a sign to use the partner's own HP, which is not known
        // when the table is written.
        std::int16_t pending;
        bool fades;
    };
    for (const Case& k : {Case{"the partner stands", 0, true}, Case{"HP equal to the pending damage", -1, false}}) {
        SCOPED_TRACE(k.name);
        Commands c;
        battle::Fighter& p = c.fight().fighters[0];
        // Standing is judged by the HP left after the pending damage. With damage equal to HP that
        // is 0, so the partner counts as fallen although its HP has not been lowered yet.
        p.pending_damage = k.pending < 0 ? p.hp : k.pending;
        c.battle().command_cursor = 1;
        c.frame(pad::kPadCross);
        ASSERT_EQ(c.fight().pending_command, 1);
        EXPECT_EQ(c.player(c.tamer).animation, 3) << "he runs";
        EXPECT_EQ(c.battle().host.walk_flags[0], 1);
        c.fight().command = 1;  // the battle code makes it current
        // Frames with flee as the current command are counted in flee_frames. Twenty of them bring
        // it to 20, one short of the frame that starts the fade.
        for (int i = 0; i < 20; ++i) c.frame();
        EXPECT_FALSE(c.battle().scene_fade) << "not before the 21st flee frame";
        c.frame();
        EXPECT_EQ(c.fight().flee_frames, 21);
        EXPECT_EQ(c.fight().end_phase_frames, 21) << "fleeing decides the battle";
        // The end of the battle is counted in both cases; the fade alone depends on the partner.
        EXPECT_EQ(c.battle().scene_fade.has_value(), k.fades);
        if (k.fades) {
            EXPECT_EQ(c.battle().scene_fade->in_steps, 21);
            EXPECT_EQ(c.battle().scene_fade->in_counter, 1);
            EXPECT_EQ(c.battle().scene_fade->level, 0);
        }
        EXPECT_EQ(c.out.find("Battle: fleeing, the screen fades out\n") != std::string::npos, k.fades) << c.out;
        // Taking the fade away lets a second start show up. Without the reset the first one would
        // still be there and prove nothing.
        c.battle().scene_fade.reset();
        for (int i = 0; i < 5; ++i) c.frame();
        EXPECT_FALSE(c.battle().scene_fade) << "once";
        c.frame(pad::kPadLeft);
        // Cues pile up over the whole test, so the one entry is the Cross that chose flee; Left
        // added no cursor sound.
        EXPECT_EQ(c.scene.sound_cues.size(), 1u) << "no commands while fleeing";
    }
}

TEST(BattleCommands, TheFleeingTamerHeadsBackAlongTheTrailThenOutByTheExit) {
    Commands c;
    // Picks the entry of the exit table that is filled in on the next line: x 3000, z -2000 and
    // heading 1024.
    c.scene.target_exit = 2;
    c.scene.map_field.exits[2] = {3000, 0, -2000, 1024, 0, 0};
    // The start tile is far from the tamer at first, so the walk has somewhere to go. The trail is
    // followed backwards: the newest point, then the start tile, then the exit.
    c.map.tamer_path.start = {40, 40};
    c.map.tamer_path.count = 1;
    c.map.tamer_path.points[0] = {70, 46};
    c.fight().command = 1;
    // Set by hand, as Cross on flee would do. It stays 1 while the tamer goes back along the trail
    // and drops to 0 when he turns to the exit.
    c.battle().host.walk_flags[0] = 1;
    // The trail's newest point first: tile (70, 46)'s centre, (2050, 350).
    c.frame();
    // heading_to takes the z difference first and then x. From the tamer at (1350, 300) to (2050,
    // 350) that is 50 and 700.
    EXPECT_EQ(overworld::heading_of(c.player(c.tamer)), static_cast<std::int16_t>(overworld::heading_to(50, 700)));
    EXPECT_EQ(c.battle().host.walk_flags[0], 1);
    // Then the start tile's centre, (-950, 950).
    c.map.tamer_path.count = 0;
    c.frame();
    // The same sum for (-950, 950): 950 - 300 = 650 in z and -950 - 1350 = -2300 in x.
    EXPECT_EQ(overworld::heading_of(c.player(c.tamer)), static_cast<std::int16_t>(overworld::heading_to(650, -2300)));
    EXPECT_EQ(c.battle().host.walk_flags[0], 1);
    // On the start tile (the tamer's, (63, 46)): toward the point 3000
    // from the exit along its heading turned half a turn, and the walk ends.
    c.map.tamer_path.start = {63, 46};
    c.frame();
    const auto out = exit_point({3000, -2000}, 1024);
    EXPECT_NE(out, (std::array<std::int32_t, 2>{3000, -2000}));
    // The two offsets add up to 3000 if one of them is 0. At the same distance on a diagonal each
    // would be about 2121 and the sum about 4243.
    EXPECT_EQ(std::abs(out[0] - 3000) + std::abs(out[1] + 2000), 3000) << "3000 along an axis";
    EXPECT_EQ(overworld::heading_of(c.player(c.tamer)),
              static_cast<std::int16_t>(overworld::heading_to(out[1] - 300, out[0] - 1350)));
    EXPECT_EQ(c.battle().host.walk_flags[0], 0);
}

TEST(BattleCommands, CircleOpensTheItemBoxOnlyWhileNoItemFlies) {
    Commands c;
    // The state alone blocks the box; the same press is accepted as soon as it is back to Idle.
    c.battle().battle_state = BattleState::Throw;
    c.frame(pad::kPadCircle);
    EXPECT_FALSE(c.scene.item_box) << "during a throw";
    EXPECT_EQ(c.out, "");
    c.battle().battle_state = BattleState::Idle;
    c.frame(pad::kPadCircle);
    ASSERT_TRUE(c.scene.item_box);
    EXPECT_TRUE(c.scene.item_box->in_battle);
    EXPECT_EQ(c.out, "Battle: the item box\n");
    // While it is open Cross chooses nothing on the command list.
    const std::uint64_t cursor = c.battle().command_cursor;
    // Left is a good probe here because the cursor stands on the last entry, where a press that
    // got through would move it to 1.
    c.frame(pad::kPadLeft);
    EXPECT_EQ(c.battle().command_cursor, cursor);
    // The flee command drops it.
    c.fight().command = 1;
    c.frame();
    EXPECT_FALSE(c.scene.item_box);
}

TEST(BattleCommands, AnItemChosenInTheBoxIsThrown) {
    Commands c;
    // Item 0x21 may be used in a battle, for this test only.
    main::GameData& data = c.data;
    // Puts the item table back when the test ends, also when an ASSERT returns early. It is
    // declared after the fixture and so is destroyed before it, while the referred table is still
    // alive. The records are held by reference and kept is a full copy.
    struct Restore {
        std::vector<item_box::ItemRecord>& records;
        std::vector<item_box::ItemRecord> kept;
        ~Restore() { records = kept; }
    } restore{data.item_box_tables.items, data.item_box_tables.items};
    // Blank records for the whole table, so that 0x21 is the one item with a use class set here.
    data.item_box_tables.items.assign(128, item_box::ItemRecord{});
    data.item_box_tables.items[0x21].use_class = item_box::kUseBattle;
    game_state::Inventory& bag = c.game().inventory;
    // The bag gets room for 8 entries before the item is added, and the add is asserted because
    // the rest depends on it.
    bag.size = 8;
    ASSERT_TRUE(bag.add_item(0x21, 2));
    // The same order as the fixture's frame: the box first, then the commands with its answer. The
    // last check of this test depends on that order.
    const auto step = [&](std::uint16_t pressed) {
        c.scene.pad_pressed = pressed;
        ActorQuery query = c.actors();
        testing::internal::CaptureStdout();
        const bool open = item_box_step(c.scene, c.battle(), data, c.map, query);
        fight_commands(c.scene, c.battle(), data, c.map, query, open);
        c.out += testing::internal::GetCapturedStdout();
    };
    step(pad::kPadCircle);
    // A 0 stands for 20 frames without a button, a Cross for a single frame. The pauses give the
    // box time to come to the point where it takes the next press.
    for (const std::uint16_t key : {std::uint16_t{0}, pad::kPadCross, std::uint16_t{0}, pad::kPadCross}) {
        for (int i = 0; i < (key == 0 ? 20 : 1); ++i) step(key);
    }
    // Stops at the first frame in the Throw state, so that the timer can still be checked at 0.
    // The limit of 20 keeps a throw that does not come from looping for ever; the ASSERT then
    // reports it with the log.
    for (int i = 0; i < 20 && c.battle().battle_state != BattleState::Throw; ++i) step(0);
    ASSERT_EQ(c.battle().battle_state, BattleState::Throw) << c.out;
    EXPECT_NE(c.out.find("Battle: throws item 0x21\n"), std::string::npos) << c.out;
    EXPECT_FALSE(c.scene.item_box);
    EXPECT_EQ(c.battle().throw_item, 0x21);
    EXPECT_EQ(c.battle().throw_timer, 0u);
    EXPECT_EQ(bag.count_of(0x21), 1) << "one of the two out of the bag";
    EXPECT_EQ(c.player(c.tamer).animation, 6);
    // No looped animation: pose 6 is played as a single throw.
    EXPECT_FALSE(c.puppet(c.tamer).looped_animation);
    EXPECT_EQ(c.battle().throw_origin, (battle::Position{1350, 0, 300})) << "no hand bone: from the root";
    EXPECT_FALSE(c.scene.sound_cues.empty()) << "the box's cues";
    EXPECT_EQ(c.fight().pending_command, 0) << "the Cross that chose the item gives no command";
    EXPECT_EQ(c.out.find("command 0x"), std::string::npos) << c.out;
}

// Player 2's step takes no ban argument, so index 1 is reachable in each case, and from either
// side.
TEST(CommandCursor, PlayerTwoStepsWrapBothWays) {
    struct Case {
        const char* name;
        std::uint64_t from;
        std::uint64_t count;
        std::uint16_t pad;
        std::uint64_t to;
    };
    constexpr std::uint16_t L = pad::kPadLeft;
    constexpr std::uint16_t R = pad::kPadRight;
    // Here the two buttons are handled one after the other. From 2, Left gives 3 and Right brings
    // it back to 2; from 5, Left wraps to 1 and Right from 1 wraps to 5 again.
    const std::vector<Case> cases = {
        {"Left up the list", 3, 6, L, 4},
        {"Left past the last wraps to 1", 5, 6, L, 1},
        {"Left from 0 goes to 1", 0, 6, L, 1},
        {"Right down the list", 4, 6, R, 3},
        {"Right from 2 goes to 1", 2, 6, R, 1},
        {"Right from 1 wraps to the last", 1, 6, R, 5},
        {"Right from 0 wraps to the last", 0, 6, R, 5},
        {"both: Left's step, then Right's", 2, 6, L | R, 2},
        {"both from the last: Left wraps to 1, Right from 1 to the last", 5, 6, L | R, 5},
        {"Cross alone moves nothing", 3, 6, pad::kPadCross, 3},
        {"an empty list", 0, 0, R, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandCursor cursor{c.from, c.count};
        EXPECT_EQ(player2_cursor_step(cursor, c.pad), c.count == 0 ? 0 : c.count - 1);
        EXPECT_EQ(cursor.cursor, c.to);
    }
}

// The two-player Battle Mode: a hand-made arena match record, active, with
// player 2's own command list; fighter 1 is player 2's.
struct TwoPlayer : Commands {
    // Runs after the base constructor, so the scene's battle already exists and just gains the
    // record and player 2's fields.
    TwoPlayer() {
        Versus v;
        v.active = 1;
        // The same list as player 1's, so both cursors start on index 8 and a test can tell by the
        // numbers which of them moved.
        v.command_list = {11, 1, 7, 5, 4, 2, 9, 8, 3};
        v.command_count = v.command_list.size();
        v.command_cursor = v.command_count - 1;
        battle().versus = v;
        // With 0 here player 2's buttons are ignored, even in the active mode.
        fight().player2_command_state = 1;
        // A goal of 200 against the partner's 300, so that comparing with the wrong fighter's goal
        // would show.
        fight().fighters[1].finisher_charge_max = 200;
    }
    // Reads the optional without a check, so it may be called only while the record exists.
    Versus& versus() { return *battle().versus; }

    // Player 1's pad stays empty in this frame, and player 2's press is cleared afterwards so that
    // a later plain frame does not repeat it.
    void frame2(std::uint16_t pressed) {
        scene.pad2_pressed = pressed;
        frame();
        scene.pad2_pressed = 0;
    }
};

TEST(BattleCommands, PlayerTwoMovesItsCursorAndChoosesOnItsOwnList) {
    TwoPlayer c;
    c.frame2(pad::kPadLeft);
    EXPECT_EQ(c.versus().command_cursor, 1u) << "past the last: 1";
    c.frame2(pad::kPadRight);
    EXPECT_EQ(c.versus().command_cursor, 8u) << "below 2: the last";
    c.frame2(pad::kPadRight);
    EXPECT_EQ(c.versus().command_cursor, 7u);
    EXPECT_EQ(c.battle().command_cursor, 8u) << "player 1's cursor stays";
    EXPECT_EQ(c.out, "");
    // A delay left over from before; taking a command has to clear it.
    c.fight().player2_command_delay = 5;
    c.frame2(pad::kPadCross);
    EXPECT_EQ(c.fight().player2_pending_command, 8);
    EXPECT_EQ(c.fight().player2_command_delay, 0);
    EXPECT_EQ(c.fight().player2_command, 0) << "the battle code makes it current";
    EXPECT_EQ(c.fight().pending_command, 0) << "player 1's command is not touched";
    EXPECT_EQ(c.out, "Battle Mode: player 2 chooses command 8\n");
    EXPECT_FALSE(c.battle().shout) << "player 2 shouts nothing";
    EXPECT_EQ(c.scene.sound_cues, (std::vector<std::uint16_t>{0x0200, 0x0200, 0x0200, 0x0300}));

    // Cross past the list: the cursor (outside it) offers nothing.
    c.out.clear();
    c.scene.sound_cues.clear();
    // The list has nine entries, so 20 lies well outside it.
    c.versus().command_cursor = 20;
    c.frame2(pad::kPadCross);
    // The 8 is still the one taken by the Cross before; this press changed nothing. It also makes
    // no sound, whereas player 1's Cross sounds even on an empty list.
    EXPECT_EQ(c.fight().player2_pending_command, 8);
    EXPECT_EQ(c.out, "");
    EXPECT_TRUE(c.scene.sound_cues.empty());
}

TEST(BattleCommands, PlayerTwosSquareGivesTheFinisherOnlyAtAFullCharge) {
    TwoPlayer c;
    c.fight().fighters[1].finisher_charge = 199;
    c.fight().player2_command_delay = 4;
    const battle::Battle before = c.fight();
    c.frame2(pad::kPadSquare);
    EXPECT_EQ(c.fight(), before) << "one below the goal changes nothing";
    EXPECT_TRUE(c.scene.sound_cues.empty());
    EXPECT_EQ(c.out, "");

    c.fight().fighters[1].finisher_charge = 200;
    // The partner's charge is emptied, so a finisher given now can come from fighter 1's charge
    // alone.
    c.fight().fighters[0].finisher_charge = 0;
    c.frame2(pad::kPadSquare);
    // As for player 1, the finisher becomes pending and current at once, without waiting for the
    // battle code.
    EXPECT_EQ(c.fight().player2_command, 11);
    EXPECT_EQ(c.fight().player2_pending_command, 11);
    EXPECT_EQ(c.fight().player2_command_delay, 0);
    EXPECT_EQ(c.fight().command, 0) << "player 1's finisher is not given";
    EXPECT_EQ(c.scene.sound_cues, (std::vector<std::uint16_t>{0x0300}));
    EXPECT_EQ(c.out, "Battle Mode: player 2's finisher\n");
}

TEST(BattleCommands, PlayerTwoCommandsOnlyInTheActiveModeWhileItMay) {
    struct Case {
        const char* name;
        bool record;
        std::uint8_t active;
        std::int16_t state;
    };
    // Three conditions guard player 2's input: a match record, its active byte and the command
    // state. Each case takes away one. Without a record the active value in the row is not used.
    for (const Case& k : {Case{"no arena match record", false, 1, 1}, Case{"a tournament match", true, 0, 1},
                          Case{"player 2 may not command now", true, 1, 0}}) {
        SCOPED_TRACE(k.name);
        TwoPlayer c;
        if (!k.record) c.battle().versus.reset();
        if (c.battle().versus) c.versus().active = k.active;
        c.fight().player2_command_state = k.state;
        // The charge is full, so that Square would give the finisher if the guard let it through.
        c.fight().fighters[1].finisher_charge = 200;
        const battle::Battle before = c.fight();
        const std::optional<Versus> record = c.battle().versus;
        for (const std::uint16_t key : {pad::kPadLeft, pad::kPadCross, pad::kPadSquare}) c.frame2(key);
        EXPECT_EQ(c.fight(), before);
        // Compares the optional as a whole: a missing record must stay missing, and an existing
        // one must keep its cursor in spite of Left.
        EXPECT_EQ(c.battle().versus, record);
        EXPECT_EQ(c.out, "");
        EXPECT_TRUE(c.scene.sound_cues.empty());
    }
}

TEST(BattleCommands, TheTwoPlayerModeHasNoFleeBanNoShoutAndNoItemBox) {
    TwoPlayer c;
    // Trigger 1 is the flee ban. It is set in both halves of the test, so the different outcome
    // comes from the match record.
    vm::set_trigger(c.scene.script_machine.state, 1, true);
    c.battle().command_cursor = 2;
    c.frame(pad::kPadRight);
    EXPECT_EQ(c.battle().command_cursor, 1u) << "flee is not skipped in the two-player mode";
    c.battle().command_cursor = 3;  // code 5
    c.frame(pad::kPadCross);
    EXPECT_EQ(c.fight().pending_command, 5);
    EXPECT_FALSE(c.battle().shout);
    c.frame(pad::kPadCircle);
    EXPECT_FALSE(c.scene.item_box) << "no item box in an arena match";

    // Without the record the ban holds, a command is shouted.
    Commands one;
    vm::set_trigger(one.scene.script_machine.state, 1, true);
    one.battle().command_cursor = 2;
    // Right from 2 skips index 1 and wraps to 8, the last of nine entries.
    one.frame(pad::kPadRight);
    EXPECT_EQ(one.battle().command_cursor, 8u) << "the ban skips flee";
    one.battle().command_cursor = 3;
    one.frame(pad::kPadCross);
    EXPECT_TRUE(one.battle().shout);
}

}  // namespace
}  // namespace kq::scene_view
