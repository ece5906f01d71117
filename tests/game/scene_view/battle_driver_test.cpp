// The battle scene driver on actors in a headless world: nothing without a
// battle, the 45-frame countdown and the start in its last frame with the
// opening poses, the intro building the fight, the command window's
// counters, the title pulse and the gauge counters, Select, the shout's life
// and the tamer's idle pose.

#include "game/scene_view/battle_driver.hpp"

#include <gtest/gtest.h>

#include "formats/battle/driver_helpers.hpp"
#include "formats/effects/scene_particles.hpp"
#include "formats/psx/pad.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "support/battle_builder.hpp"

namespace kq::scene_view {
namespace {

// Starts each search one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". The intro test uses it to show that a line was printed once and not again
// in a later frame.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A set-up battle: the tamer, the partner, the opponent on key 2 and a
// bystander on key 3, the countdown at 45.
struct Driver : test::BattleGround {
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity tamer, partner, opponent, bystander;
    std::string out;

    Driver() {
        scene.map_field = field;
        // The positions give headings that can be worked out by hand: the partner stands on the
        // origin, the opponent at x 900 and z 1500, the bystander at x 1800 with the same z.
        tamer = spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        opponent = spawn(2, {900, 0, 1500});
        bystander = spawn(3, {1800, 0, 1500});
        // The first record belongs to key 2 and the second to key 3. Their HP of 80 and 81 tells
        // them apart once the fight has been built.
        for (std::size_t j = 0; j < 2; ++j) {
            npc::NpcRecord r;
            r.words[0] = test::kFighterType;
            battle::NpcBattleStats s;
            s.hp = s.max_hp = static_cast<std::int16_t>(80 + j);
            s.offense = 40;
            // Of these moves 46 alone has an effect, so the start keeps it and turns 45 and 62
            // into 255.
            s.moves = {46, 45, 62, 255};
            battle::set_npc_battle_stats(r, s);
            map.npc_records.push_back(r);
        }
        game_state::Partner& p = game().partner;
        p.kind = test::kFighterType;
        // A fifth of 100 is 20, so 21 is the lowest HP that still gives the fresh opening pose.
        p.hp = 21;
        p.max_hp = 100;
        p.moves = {46, 47, 255, 255};
        SceneBattle b;
        b.fighter_list = {1, 2};
        b.bystander_list = {3};
        // One record for each fighter, matched by its place in fighter_list and not by key. The
        // first number is the brains value, which gives the reserve in the fight: 100 makes 2 and
        // 300 makes 4.
        b.setup_records = {new_setup_record(100, 20, 1), new_setup_record(300, 10, 2)};
        b.enemy_show_count = {255};
        b.enemy_show_flag = {0};
        // Key, a second value and a frame counter. The second bubble starts at 198, two frames
        // before its end at 200.
        b.start_bubbles = {{2, 0, 0}, {3, 1, 198}};
        b.command_window.open = 1;
        b.start_countdown = kStartCountdown;
        scene.battle = std::move(b);
    }

    game_state::GameState& game() { return scene.script_machine.state.game; }
    SceneBattle& battle() { return *scene.battle; }

    // Runs the whole driver for one frame and expects it to succeed each time, so a test fails on
    // the frame where an error first appears. The message is read only on failure, since a good
    // status holds no error.
    void frame(std::uint16_t pressed = 0) {
        scene.pad_pressed = pressed;
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        const Status s = battle_driver(scene, data, map, query);
        out += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(s) << (s ? "" : s.error().message);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Once the start has run: the title's tiles in place and gone at once,
    // nobody left on the screen, the intro's 200 frames over; it ends two
    // frames later.
    void hurry_intro() {
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(battle().intro);
        BattleIntro& intro = *battle().intro;
        intro.pieces = battle_text::TextPieces{};
        intro.offscreen_list.clear();
        intro.intro_frames = 200;
    }
};

TEST(BattleDriver, WithoutABattleNothingHappens) {
    Driver d;
    d.scene.battle.reset();
    // Kept to show that the opponent is not turned to the partner when no battle is set.
    const std::int16_t heading = overworld::heading_of(d.player(d.opponent));
    d.frames(3);
    EXPECT_FALSE(d.scene.battle);
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(overworld::heading_of(d.player(d.opponent)), heading);
}

TEST(BattleDriver, TheCountdownTakes45FramesAndTheStartRunsInTheLast) {
    Driver d;
    // Two frames take the second bubble from 198 to 200, where it is removed, while the first has
    // counted to 2.
    d.frames(2);
    EXPECT_EQ(d.battle().start_bubbles, (std::vector<StartBubble>{{2, 0, 2}})) << "a bubble goes at 200";
    EXPECT_EQ(overworld::heading_of(d.player(d.opponent)),
              static_cast<std::int16_t>(overworld::heading_to(-1500, -900)))
        << "the opponent turns to the partner";
    // Must be set before the start runs, which takes the last index from it: four points give a
    // walk index of 3.
    d.map.tamer_path.count = 4;
    // Together with the two frames above this makes 44, so the count stands at 1 and the start has
    // not happened yet.
    d.frames(42);
    EXPECT_EQ(d.battle().start_countdown, 1);
    EXPECT_FALSE(d.battle().effects);
    EXPECT_FALSE(d.battle().intro);
    EXPECT_EQ(d.battle().command_window.menu_steps, (std::array<std::uint64_t, 5>{})) << "no window during the count";
    EXPECT_FALSE(d.battle().running) << "not yet for the lights and the result box";
    // The 45th frame, with Select held to show that the start's own frame does not switch the
    // gauges.
    d.frame(pad::kPadSelect);
    EXPECT_EQ(d.battle().start_countdown, 0);
    EXPECT_TRUE(d.battle().running);
    EXPECT_TRUE(d.battle().effects);
    ASSERT_TRUE(d.battle().intro);
    EXPECT_EQ(d.battle().intro->walk_index, 3) << "the tamer walks back from the trail's newest point";
    // The test disc's every code names move 0, whose effect record's texture
    // loads: the partner's two moves and the opponent's one.
    EXPECT_EQ(d.out, "Battle: 3 move effects loaded\n");
    EXPECT_EQ(d.battle().show_all_gauges, 0) << "Select during the intro";
    EXPECT_EQ(d.battle().command_window.menu_steps[4], 1u) << "the window's counters run from the start's frame";
    // Four moves packed in one word, slot 0 in the lowest byte: 0x2e is 46 and 0x2f is 47, so the
    // partner's 46, 47, 255, 255 reads 0xffff2f2e.
    EXPECT_EQ(d.battle().fighter_moves, (std::vector<std::uint32_t>{0xffff2f2eu, 0xffffff2eu}))
        << "moves 45 and 62 have no effect: 255";
    // The loaded effects are numbered on across the fighters: the partner has 0 and 1, the
    // opponent 2, and -1 marks a slot without one.
    EXPECT_EQ(d.battle().fighter_effect_slots,
              (std::vector<std::array<std::int32_t, 4>>{{0, 1, -1, -1}, {2, -1, -1, -1}}));

    // The opening poses: the tamer 3, the partner 33 (HP above a fifth),
    // the bystander 36, the opponent keeps its own; the partner faces it.
    EXPECT_EQ(d.player(d.tamer).animation, 3);
    EXPECT_EQ(d.player(d.partner).animation, 33);
    EXPECT_EQ(d.player(d.bystander).animation, 36);
    EXPECT_EQ(d.player(d.opponent).animation, 0);
    EXPECT_EQ(d.puppet(d.bystander).looped_animation, std::optional<std::uint8_t>(36));
    // The partner at the origin faces the opponent at x 900, z 1500; heading_to takes the z
    // difference first.
    EXPECT_EQ(overworld::heading_of(d.player(d.partner)), static_cast<std::int16_t>(overworld::heading_to(1500, 900)));

    d.hurry_intro();
    // The helper put the intro at frame 200, so these two bring it to the 202 named in the log.
    d.frames(2);
    EXPECT_FALSE(d.battle().intro);
    ASSERT_TRUE(d.battle().battle);
    EXPECT_EQ(count_of(d.out, "Battle: intro over after 202 frames; choose a command\n"), 1u) << d.out;
    d.frame(pad::kPadSelect);
    EXPECT_EQ(d.battle().show_all_gauges, 1) << "Select in the fight";
}

TEST(BattleDriver, AWeakPartnerOpensInItsTiredPose) {
    // The limit is a fifth of the maximum of 100. 20 is not above it and gives pose 34, 21 gives
    // 33, and 0 counts as weak as well.
    for (const auto& [hp, pose] : {std::pair{20, 34}, std::pair{21, 33}, std::pair{0, 34}}) {
        Driver d;
        d.game().partner.hp = static_cast<std::int16_t>(hp);
        // With the count at 1 the next frame is already the start, without running the other 44.
        d.battle().start_countdown = 1;
        d.frame();
        EXPECT_EQ(d.player(d.partner).animation, pose) << hp;
    }
}

TEST(BattleDriver, TheStartMakesTheEffectShapesAndTurnsTheBystandersToTheirHomes) {
    Driver d;
    // A fixed seed, so that the test can draw the same numbers itself and compare the tables.
    d.game().rng = 0x2468ace;
    npc::NpcRecord& home = d.map.npc_records[1];  // the bystander's, key 3
    // Words 2 and 4 hold x and z of the home point. Word 3 gets a value of its own that must not
    // find its way into the heading.
    home.words[2] = 1800;
    home.words[3] = 999;
    home.words[4] = -2500;
    d.battle().start_countdown = 1;
    d.frame();
    ASSERT_TRUE(d.battle().shape_tables);
    const ShapeTables& t = *d.battle().shape_tables;
    // The three makers in turn on the game's random state, then the engine's
    // pairs: 20 sparks, nothing in the second list, 16 mirrored pairs.
    std::uint32_t rng = 0x2468ace;
    std::vector<SparkRecord> bursts;
    // The three calls have to stay in this order, because each one advances the same random state
    // that the next one draws from.
    spark_burst(rng, 20, bursts);
    const auto pairs = spark_list(rng);
    const auto engine_pairs = spark_pairs(rng);
    EXPECT_EQ(t.bursts, bursts);
    EXPECT_TRUE(t.second.empty());
    EXPECT_EQ(t.pairs, (std::vector<Point16>(pairs.begin(), pairs.end())));
    ASSERT_TRUE(d.battle().effects);
    EXPECT_EQ(d.battle().effects->random_pairs, engine_pairs);
    EXPECT_NE(d.game().rng, 0x2468aceu) << "the state the start used goes back to the game";
    EXPECT_EQ(overworld::heading_of(d.player(d.bystander)),
              static_cast<std::int16_t>(overworld::heading_to(-2500 - 1500, 1800 - 1800)))
        << "x and z of the home point";
    // The bystander has left to do: it is the one on the list that the intro waits for.
    EXPECT_EQ(d.battle().intro->offscreen_list, (std::vector<std::uint8_t>{3}));
}

TEST(BattleDriver, TheFightIsBuiltFromTheFightersAndTheirSetupRecords) {
    Driver d;
    // Key 3 has a record in the NPC table and joins the fight. Key 9 has none and is left out, so
    // four keys give three fighters.
    d.battle().fighter_list = {1, 2, 3, 9};
    // Leaves two setup records for three fighters, so the third has to do without one.
    d.battle().setup_records.resize(2);
    d.game().partner.offense = 70;
    d.battle().start_countdown = 1;
    d.frame();
    d.hurry_intro();
    d.frames(2);
    ASSERT_TRUE(d.battle().battle);
    const battle::Battle& fight = *d.battle().battle;
    ASSERT_EQ(fight.fighters.size(), 3u) << "key 9 names no NPC of the table";
    EXPECT_EQ(fight.hit_registry.size(), 3u);
    const battle::Fighter& p = fight.fighters[0];
    EXPECT_EQ(p.hp, 21);
    EXPECT_EQ(p.offense, 70);
    EXPECT_EQ(p.reserve, 2) << "brains 100: buffs 2";
    EXPECT_EQ(p.finisher_charge_max, 2980);
    EXPECT_EQ(p.move_codes, (std::array<std::uint8_t, 4>{46, 47, 255, 255}));
    // The effect numbers given out at the start are carried over into the fight.
    EXPECT_EQ(p.slot_effects, (std::array<std::int32_t, 4>{0, 1, -1, -1}));
    EXPECT_EQ(p.radius, 50) << "the kind's radius";
    EXPECT_EQ(p.gauge, 100);
    EXPECT_EQ(fight.fighters[1].hp, 80);
    EXPECT_EQ(fight.fighters[1].offense, 40);
    EXPECT_EQ(fight.fighters[1].reserve, 4);
    // The moves are those kept at the start: 45 and 62 have already become 255.
    EXPECT_EQ(fight.fighters[1].move_codes, (std::array<std::uint8_t, 4>{46, 255, 255, 255}));
    EXPECT_EQ(fight.fighters[2].hp, 81);
    EXPECT_EQ(fight.fighters[2].reserve, 0) << "no setup record: zeros";
    EXPECT_EQ(fight.fighters[2].timer, 0);
    EXPECT_EQ(fight.fighters[2].finisher_charge_max, 0);
}

TEST(BattleDriver, OnlyTheTwoPlayerBattleModesFightIsCommandedByBothPlayers) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> active;  // the match record's active byte, none without a record
        std::vector<std::uint8_t> fighters;
        bool two_players;
    } cases[] = {
        {"a field battle", std::nullopt, {1, 2}, false},
        {"a tournament match", 0, {1, 2}, false},
        {"Battle Mode", 1, {1, 2}, true},
        {"Battle Mode with a third fighter", 1, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.battle().fighter_list = c.fighters;
        // The last case uses key 3 as a fighter, so it must not be a bystander at the same time.
        d.battle().bystander_list.clear();
        // Asks whether a value is there, not whether it is nonzero: the tournament case has 0 and
        // still gets a record.
        if (c.active) {
            d.battle().versus = Versus{};
            d.battle().versus->active = *c.active;
        }
        d.battle().start_countdown = 1;
        d.frame();
        d.hurry_intro();
        d.frames(2);
        ASSERT_TRUE(d.battle().battle);
        const battle::Battle& fight = *d.battle().battle;
        EXPECT_EQ(fight.two_player, c.two_players);
        EXPECT_EQ(fight.versus, c.two_players);
        // Both players command only with an active record and exactly two fighters in these cases;
        // a third fighter turns the mode off although the active byte is 1.
        EXPECT_EQ(fight.player2_command_state, c.two_players ? 1 : 0);
    }
}

TEST(BattleDriver, PlayerTwosChosenCommandMovesFighterOne) {
    // Battle Mode: player 2's Cross on its list's slot command; the next
    // frame the battle carries it out with fighter 1 against the partner,
    // while the partner keeps to player 1's command.
    Driver d;
    // Read, changed and written back, so that the HP and moves set by the fixture survive while
    // the opponent gets 100 MP.
    battle::NpcBattleStats s = battle::npc_battle_stats(d.map.npc_records[0]);
    s.mp = s.max_mp = 100;
    battle::set_npc_battle_stats(d.map.npc_records[0], s);
    d.battle().bystander_list.clear();
    d.battle().versus = Versus{};
    Versus& v = *d.battle().versus;
    v.active = 1;
    v.command_list = {11, 1, battle::kCommandSlot0};
    v.command_count = 3;
    // Index 2 is the slot command, so Cross takes it without a cursor move first.
    v.command_cursor = 2;
    v.window_open = 1;
    d.battle().start_countdown = 1;
    d.frame();
    d.hurry_intro();
    d.frames(2);
    ASSERT_TRUE(d.battle().battle);
    d.out.clear();
    d.scene.pad2_pressed = pad::kPadCross;
    d.frame();
    d.scene.pad2_pressed = 0;
    // A reference, not a copy: the checks after the next frame see the fight as it is then.
    const battle::Battle& fight = *d.battle().battle;
    EXPECT_EQ(d.out, "Battle Mode: player 2 chooses command 8\n");
    // In the frame of the press the command is just pending. The driver's next frame makes it
    // current and gives fighter 1 its move.
    EXPECT_EQ(fight.player2_pending_command, battle::kCommandSlot0);
    d.frame();
    EXPECT_EQ(fight.player2_command, battle::kCommandSlot0);
    EXPECT_EQ(fight.command, 0) << "player 1 chose nothing";
    EXPECT_EQ(fight.fighters[1].move_code, 46) << "fighter 1's slot 0";
    // Target 0 is the partner, fighter 0.
    EXPECT_EQ(fight.fighters[1].target, 0);
}

TEST(BattleDriver, TheWindowsCountersOpenInTheirOrderAndCloseBack) {
    // No world is needed: step_window works on the battle record and the pressed buttons alone.
    SceneBattle b;
    b.command_window.open = 1;
    b.battle = test::test_battle(1);
    std::vector<std::array<std::uint64_t, 5>> seen;
    for (int i = 0; i < 9; ++i) {
        step_window(b, 0);
        seen.push_back(b.command_window.menu_steps);
    }
    // a, b, c, d, e: e first, d from the frame e is full, c a frame behind
    // a's 2.
    EXPECT_EQ(seen[0], (std::array<std::uint64_t, 5>{1, 1, 0, 0, 1}));
    EXPECT_EQ(seen[1], (std::array<std::uint64_t, 5>{2, 2, 0, 0, 2}));
    // In frame three a stood at 2 when the frame began, so c makes its first step, two behind from
    // here on.
    EXPECT_EQ(seen[2], (std::array<std::uint64_t, 5>{3, 3, 1, 0, 3}));
    EXPECT_EQ(seen[5], (std::array<std::uint64_t, 5>{6, 6, 4, 0, 6}));
    // e reaches its limit of 7 and d starts in that same frame, so e is stepped before d is looked
    // at.
    EXPECT_EQ(seen[6], (std::array<std::uint64_t, 5>{7, 7, 5, 1, 7}));
    EXPECT_EQ(seen[7], (std::array<std::uint64_t, 5>{7, 7, 6, 2, 7}));
    EXPECT_EQ(seen[8], (std::array<std::uint64_t, 5>{7, 7, 7, 3, 7}));
    EXPECT_EQ(b.menu_blink, 1) << "toggled on frame 8";

    b.command_window.open = 0;
    step_window(b, 0);
    EXPECT_EQ(b.command_window.menu_steps, (std::array<std::uint64_t, 5>{6, 7, 6, 2, 7}))
        << "e waits for d, b for a below 5";
    step_window(b, 0);
    step_window(b, 0);
    // After two more frames a is 4, so b has begun to fall, and d is 0, so e has too. Both move in
    // the very frame in which their condition comes true.
    EXPECT_EQ(b.command_window.menu_steps, (std::array<std::uint64_t, 5>{4, 6, 4, 0, 6}));
}

TEST(BattleDriver, BeforeTheFightTheTitlePulsesAndTheGaugesCount) {
    SceneBattle b;
    b.command_window.open = 1;
    // The first counter is set to its full value beforehand, so the title and the gauges are
    // tested without the opening frames.
    b.command_window.menu_steps[0] = 7;
    b.setup_records = {new_setup_record(100, 20, 1)};
    // One count just below the limit of 21 and one beyond it, with opposite flags, to show both
    // sides of the rule.
    b.enemy_show_count = {19, 30};
    b.enemy_show_flag = {0, 1};
    b.command_window.title_pulse_reset = 1;
    std::vector<std::uint8_t> pulse;
    for (int i = 0; i < 13; ++i) {
        step_window(b, 0);
        pulse.push_back(b.command_window.title_pulse);
    }
    // The pulse rises by 32 a frame; the eighth step would be 256 and is held at 255. It then
    // falls through 224 back to 128 and rests there, and the reset flag is cleared.
    EXPECT_EQ(pulse, (std::vector<std::uint8_t>{32, 64, 96, 128, 160, 192, 224, 255, 224, 192, 160, 128, 128}));
    EXPECT_EQ(b.command_window.title_pulse_reset, 0);
    EXPECT_EQ(b.enemy_show_count, (std::vector<std::uint8_t>{21, 30})) << "counted while below 21";
    EXPECT_EQ(b.enemy_show_flag, (std::vector<std::uint8_t>{0, 0}));
    // With all gauges shown the limit of 21 no longer stops the counts, so both go up by one, and
    // both flags are set.
    b.show_all_gauges = 1;
    step_window(b, 0);
    EXPECT_EQ(b.enemy_show_count, (std::vector<std::uint8_t>{22, 31}));
    EXPECT_EQ(b.enemy_show_flag, (std::vector<std::uint8_t>{1, 1}));
}

// A fight without an effect engine: its frame only moves the fighters.
struct Fight : Driver {
    Fight() {
        // A count of 0 with a fight already in place puts the driver past the countdown and the
        // intro, so the first frame is a fight frame.
        battle().start_countdown = 0;
        battle().battle = test::test_battle(1);
    }
};

TEST(BattleDriver, AShoutIsGoneTwentyFramesAfterItWasMade) {
    Fight f;
    f.battle().shout = command_shout::build(std::vector<std::uint8_t>{1, 2, 3}, 0);
    // The counter goes up by one a frame: at 19 the shout is still there, and the twentieth frame
    // removes it.
    f.frames(19);
    ASSERT_TRUE(f.battle().shout);
    EXPECT_EQ(f.battle().shout->frame, 19u);
    f.frame();
    EXPECT_FALSE(f.battle().shout);
}

TEST(BattleDriver, TheTamerStandingInPoseOneStartsItAgainAfter170Frames) {
    Fight f;
    ASSERT_TRUE(anim::start_animation(f.player(f.tamer), 1));
    f.frames(170);
    EXPECT_EQ(f.battle().idle_frames, 170);
    // Frame 5 serves as a mark. Starting the pose again moves the animation off it, while a frame
    // that leaves the pose alone keeps the 5.
    f.player(f.tamer).frame = 5;
    f.frame();
    EXPECT_EQ(f.battle().idle_frames, 0);
    EXPECT_NE(f.player(f.tamer).frame, 5) << "pose 1 started again";
    EXPECT_EQ(f.puppet(f.tamer).looped_animation, std::optional<std::uint8_t>(1));
    f.player(f.tamer).frame = 5;
    // The counter began again at 0, so 170 frames bring it just up to the limit; the restart would
    // come in the frame after.
    f.frames(170);
    EXPECT_EQ(f.player(f.tamer).frame, 5) << "not again before another 170";
    // Any other pose sets the idle count back to 0, so the wait begins afresh when he returns to
    // pose 1.
    ASSERT_TRUE(anim::start_animation(f.player(f.tamer), 3));
    f.frame();
    EXPECT_EQ(f.battle().idle_frames, 0) << "another pose";
}

}  // namespace
}  // namespace kq::scene_view
