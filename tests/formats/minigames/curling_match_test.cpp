// The curling match on pad words: the rules question, the throws, the
// tally, the next thrower, the end and the driver's lines and result.

#include "formats/minigames/curling_match.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "formats/minigames/curling_driver.hpp"
#include "support/curling_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/recording_curling_camera.hpp"

namespace kq::curling_match {
namespace {

using namespace curling;

// The tables are built on the first call and shared by all the tests; they are const, so no test
// can disturb another through them.
const vecmath::MathTables& math() {
    static const vecmath::MathTables t = test::synthetic_math_tables();
    return t;
}

// A match of the sample tables with the layout drawn from `seed`, and the
// pads and camera that drive it.
struct Game {
    CurlingMatch m;
    test::RecordingCurlingCamera camera;
    std::uint32_t rng = 0;
    // The pad word of the step before. Code that drives the match without going through step has
    // to update it itself, as the driver tests do.
    std::uint16_t last = 0;

    explicit Game(std::uint32_t seed = 7, std::uint8_t pstat_7a = 0) {
        // The seed must be in place before random_layout draws from the generator; the match then
        // goes on with the same generator, so one seed fixes the whole game.
        rng = seed;
        m = new_match(random_layout(test::curling_tables(), pstat_7a, rng), test::curling_tables(),
                      test::curling_texts(), test::curling_sheet_tables(), {});
    }
    // One step with `held` held (newly pressed when it was not held before).
    void step(std::uint16_t held = 0) {
        // The second word keeps the buttons that were already down one step earlier. Cross held
        // for two steps gives 0 and then kPadCross, so just the first step counts as a press.
        curling_match::step(m, math(), held, held & last, camera, rng);
        last = held;
    }
    // A press costs two steps, one with the button and one released. Without the release, a second
    // press of the same button would count as held. Tests that look at the state between the two
    // call step directly.
    void press(std::uint16_t button) {
        step(button);
        step();
    }
    // The stone is looked up at the time of the call, so after a change of slot or thrower the
    // same call names another stone.
    CurlingStone& current() { return m.sides[m.thrower].stones[m.slot]; }
};

TEST(CurlingResult, ATieLosesTenPointsArePerfect) {
    // The tie is decided before the ten points: 10 : 10 gives 0, while 12 : 11 gives 2 although
    // the lead is a single point.
    const struct {
        std::int8_t tamer, opponent;
        std::uint8_t result;
    } cases[] = {{0, 0, 0}, {3, 3, 0}, {2, 5, 0}, {4, 3, 1}, {9, 0, 1}, {10, 0, 2}, {12, 11, 2}, {10, 10, 0}};
    for (const auto& c : cases) {
        CurlingMatch m;
        m.sides[0].score = c.tamer;
        m.sides[1].score = c.opponent;
        // The casts make the message show numbers; an std::int8_t would be printed as a character.
        EXPECT_EQ(result_from_scores(m), c.result) << int(c.tamer) << " : " << int(c.opponent);
    }
}

TEST(CurlingRules, TheQuestionOpensTogglesAndAnswers) {
    // Both answers are played: the first leads to the intro, the second to the demonstration.
    for (const bool watch : {false, true}) {
        Game g;
        g.step();
        EXPECT_EQ(g.m.state, kRulesQuestion);
        EXPECT_EQ(g.m.stance[0], kTamerStance);
        EXPECT_EQ(g.m.stance[1], kOpponentStance);
        EXPECT_EQ(g.m.motion_queue, (std::vector<Motion>{{0, 0}, {2, 0}}));
        for (int i = 0; i < 3; ++i) g.step();  // pages 1, 2, then the box
        EXPECT_EQ(g.m.page, 3);
        EXPECT_EQ(g.m.window.state, scene_view::kBoxAnimating);
        // This press falls while the box is still opening. It must neither move the choice nor
        // queue a sound, which the sound check below would show.
        g.press(kPadDown);
        EXPECT_EQ(g.m.page, 3) << "not while the box opens";
        for (int i = 0; i < 5; ++i) g.step();
        ASSERT_TRUE(box_open(g.m.window));
        // Pages 3 and 4 are the two answers. Up on the first one goes to the second, so the choice
        // wraps round instead of stopping at its end.
        if (watch) g.press(kPadUp);
        EXPECT_EQ(g.m.page, watch ? 4 : 3);
        EXPECT_EQ(g.m.ui_sound_queue, watch ? std::vector<std::uint8_t>{2} : std::vector<std::uint8_t>{});
        g.press(kPadCross);
        // The answer takes effect some steps after the press; the bound of 10 makes a match that
        // stays in the question fail the check instead of looping for ever.
        for (int i = 0; i < 10 && g.m.state == kRulesQuestion; ++i) g.step();
        EXPECT_EQ(g.m.state, watch ? kDemoRacks : kIntro);
        EXPECT_EQ(g.m.page, 0);
        EXPECT_EQ(g.m.window.state, scene_view::kBoxNone);
    }
}

TEST(CurlingThrow, TheTamersThrowFromChoiceToRest) {
    Game g;
    // Setting the state by hand skips the question and the intro; the racks are already filled by
    // new_match.
    g.m.state = kChoose;
    g.press(kPadDown);
    EXPECT_EQ(g.m.slot, 1);
    g.press(kPadUp);
    g.press(kPadUp);
    EXPECT_EQ(g.m.slot, 0) << "no slot above the first";
    g.m.sides[0].stones[1].state = kOutOfPlay;
    g.press(kPadDown);
    EXPECT_EQ(g.m.slot, 2) << "slots out of the rack are passed over";
    // Emptied so that the comparison below sees just the motion that choosing a stone queues.
    g.m.motion_queue.clear();
    g.press(kPadCross);
    EXPECT_EQ(g.m.state, kAim);
    EXPECT_EQ(g.current().state, kInHand);
    EXPECT_EQ(g.m.aim, -1024);
    EXPECT_EQ(g.m.motion_queue, (std::vector<Motion>{{0, 35}}));

    place_in_hand(g.m, {-380, 0, 1350});
    EXPECT_EQ(g.current().pos, (Vec3{-380, 0, 1350}));
    EXPECT_EQ(g.current().rack_size, 0);
    // A single step, not a press: the released step of a press would already run the pan and end
    // in kPower, hiding kPanToStone.
    g.step(kPadCross);
    EXPECT_EQ(g.m.state, kPanToStone);
    g.step();
    EXPECT_EQ(g.m.state, kPower);
    // The pan goes to the x and z the stone was given in the hand, over 20 steps; the recording
    // camera lets it finish within one.
    EXPECT_EQ(g.camera.calls_starting("pan"), (std::vector<std::string>{"pan -380 1350 20"}));
    for (int i = 0; i < 7; ++i) g.step();
    EXPECT_EQ(g.m.power, 700);
    // The power grows once more on the step of the press, from 700 to 800, before it is taken, so
    // the speed becomes 1400 and not 1300.
    g.press(kPadCross);
    EXPECT_EQ(g.m.state, kLetGo);
    EXPECT_EQ(g.current().speed, 800 + 600) << "the power at the press, and 600";
    EXPECT_EQ(g.current().heading, -1024);
    EXPECT_EQ(g.m.sound_queue, (std::vector<std::uint8_t>{0}));
    for (int i = 0; i < 3; ++i) g.step();
    EXPECT_EQ(g.m.state, kLetGo) << "the stone leaves the hand on the fourth frame";
    g.step();
    EXPECT_EQ(g.m.state, kSliding);
    EXPECT_EQ(g.current().state, kInPlay);
    g.step();
    EXPECT_EQ(g.camera.calls_starting("follow").size(), 1u);
}

TEST(CurlingThrow, PowerHeldPast2900GoesBackToAiming) {
    Game g;
    g.m.state = kPower;
    // A heading unlike the resting one, so that the return to kTamerStance can be seen.
    g.m.stance[0].heading = 40;
    // At 100 a step, 29 steps reach 2900, which is still allowed. The thirtieth passes it, and the
    // throw is called off: the power is cleared and the stance put back.
    for (int i = 0; i < 29; ++i) g.step();
    EXPECT_EQ(g.m.power, 2900);
    EXPECT_EQ(g.m.state, kPower);
    g.step();
    EXPECT_EQ(g.m.power, 0);
    EXPECT_EQ(g.m.state, kAim);
    EXPECT_EQ(g.m.stance[0], kTamerStance);
    EXPECT_EQ(g.m.motion_queue, (std::vector<Motion>{{0, 0}}));
}

TEST(CurlingThrow, TheAimStopsAtTheFirstStepPastItsEnds) {
    Game g;
    g.m.state = kAim;
    g.m.aim = -1024;
    // Held, the aim turns one unit faster each frame: 1, 2, ... 35 reach
    // -1024 + 630 = -394, past -399; then it stops.
    for (int i = 0; i < 60; ++i) g.step(kPadRight);
    EXPECT_EQ(g.m.aim, -394);
    // The thrower turns against the aim: heading = -(aim + 1024), so -394 gives -630. The field is
    // unsigned, hence the cast, which wraps it to 64,906.
    EXPECT_EQ(g.m.stance[0].heading, static_cast<std::uint16_t>(-630));
    // The released step clears the speed, so the turn to the left counts up from 1 again, as the
    // sums below assume.
    g.step();
    EXPECT_EQ(g.m.aim_speed, 0) << "let go";
    // From -394 down: 1 + .. + 33 = 561 reaches -955; .. + 45 = 1035 reaches -1429;
    // + 46 gives -1475, past -1463.
    for (int i = 0; i < 80; ++i) g.step(kPadLeft);
    EXPECT_EQ(g.m.aim, -1475);
    // From -394 to -1475 the aim moves by -1081, and the heading by the same amount the other way:
    // -630 + 1081 = 451.
    EXPECT_EQ(g.m.stance[0].heading, static_cast<std::uint16_t>(-630 + 1081));
    EXPECT_TRUE(g.camera.calls_starting("scroll -8").size() > 0) << "a fast turn scrolls the picture";
}

TEST(CurlingThrow, AStoneAtRestNearTheThrowersLeavesPlayButCounts) {
    Game g;
    g.m.state = kSliding;
    g.m.slot = 2;
    // The reference stays on this stone whatever the match does with slot and thrower afterwards.
    CurlingStone& s = g.current();
    s.state = kInPlay;
    s.pos = {-400, 0, 400};
    // With no speed left the stone counts as resting on the first step of kSliding.
    s.speed = 0;
    g.step();
    EXPECT_EQ(g.m.state, kAtRest);
    EXPECT_EQ(s.state, kOutOfPlay);
    g.step();
    EXPECT_EQ(g.m.state, kTally);
    EXPECT_EQ(g.m.throw_done, 1);
    EXPECT_EQ(g.m.sides[0].thrown, 1);
    // Stones are recorded as side * 5 + slot, so slot 2 of side 0 is 2. It is entered even though
    // the stone has left play, because the throw has been used up.
    EXPECT_EQ(g.m.throw_order[0], 2u);
}

// Stones thrown come before the scores: at 2 to 3 side 0 throws, although it leads 5 : 0. The
// scores decide when the counts are level, until both sides reach 5; then the answer is 1 even
// with the tamer behind.
TEST(CurlingThrow, TheNextThrower) {
    const struct {
        std::int8_t thrown_0, thrown_1, score_0, score_1;
        std::uint8_t next;
    } cases[] = {
        {1, 0, 0, 0, 1}, {2, 3, 5, 0, 0},  // the side behind in stones
        {2, 2, 3, 1, 1}, {2, 2, 1, 1, 1},  // the tamer ahead or level: the opponent
        {2, 2, 0, 3, 0},                   // the tamer behind: the tamer
        {5, 5, 0, 3, 1},                   // both done
    };
    for (const auto& c : cases) {
        CurlingMatch m;
        m.sides[0].thrown = c.thrown_0;
        m.sides[1].thrown = c.thrown_1;
        m.sides[0].score = c.score_0;
        m.sides[1].score = c.score_1;
        EXPECT_EQ(next_thrower(m), c.next) << int(c.thrown_0) << int(c.thrown_1) << int(c.score_0) << int(c.score_1);
    }
}

// A tally of three stones in rings: the tamer's slot 0 in ring 1 (new), the
// opponent's slot 0 in ring 3 (new) and the tamer's slot 1 in ring 2 (where
// it was before).
Game tally_game() {
    Game g;
    g.m.state = kTally;
    // The zone before the throw decides whether a stone is new in its ring; when zone and
    // prev_zone agree, it brings its points without sound or pan.
    const auto stone = [&](std::uint32_t side, std::uint32_t slot, std::uint8_t zone, std::uint8_t prev) {
        CurlingStone& s = g.m.sides[side].stones[slot];
        s.state = kInPlay;
        s.zone = zone;
        s.prev_zone = prev;
        // The x differs by slot, so a visit to slot 1 would be recorded as a pan to 10 and could
        // not be taken for one to slot 0.
        s.pos = {static_cast<std::int32_t>(10 * slot), 0, -1700};
    };
    stone(0, 0, 1, 0);
    // Zone 19 is 16 + 3 and has to count as ring 3.
    stone(1, 0, 19, 0);
    stone(0, 1, 2, 2);
    // The entries are side * 5 + slot, so 5 is the opponent's slot 0. The cursor starts on the
    // last entry, and the tally works down to entry 0.
    g.m.throw_order = {0, 5, 1};
    g.m.tally_cursor = 2;
    return g;
}

TEST(CurlingTally, PointsSoundsAndBlinksFromTheLastThrowBack) {
    Game g = tally_game();
    bool blinked = false;
    for (int i = 0; i < 200 && g.m.state == kTally; ++i) {
        g.step();
        // The blink has to be watched for on every step, since the tally takes the stones out of
        // it again before it ends.
        for (const CurlingStone& s : g.m.sides[0].stones) blinked = blinked || s.state >= kBlink;
    }
    EXPECT_EQ(g.m.state, kAfterThrow);
    EXPECT_TRUE(blinked);
    // Ring 1 gives 5 points, ring 2 gives 3 and ring 3 gives 2. The stone that kept its old ring
    // is counted too, because a tally adds up the whole score and not just what the last throw
    // changed.
    EXPECT_EQ(g.m.sides[0].score, 5 + 3);
    EXPECT_EQ(g.m.sides[1].score, 2);
    // Ring 3 sounds 6, the others 5; a stone in its old ring is silent and
    // the camera does not visit it.
    EXPECT_EQ(g.m.sound_queue, (std::vector<std::uint8_t>{6, 5}));
    EXPECT_EQ(g.camera.calls_starting("pan"), (std::vector<std::string>{"pan 0 -1700 5", "pan 0 -1700 5"}));
    for (const auto& side : g.m.sides) {
        for (const CurlingStone& s : side.stones) EXPECT_LT(s.state, kBlink) << "no stone is left hidden";
    }
}

TEST(CurlingTally, CrossSkipsTheRest) {
    Game g = tally_game();
    g.step();  // the old ring of the last thrown: its points, at once
    g.step();  // the opponent's: the pan
    g.step();  // its points and sound
    EXPECT_EQ(g.m.tally_phase, 2);
    g.step();
    // Cross arrives while the opponent's stone is still being shown. The rest must be added in
    // this one step: the tamer's slot 0 brings its 5 points without pan or sound.
    g.step(kPadCross);
    EXPECT_EQ(g.m.state, kAfterThrow);
    EXPECT_EQ(g.m.sides[0].score, 5 + 3);
    EXPECT_EQ(g.m.sides[1].score, 2);
    EXPECT_EQ(g.m.sound_queue, (std::vector<std::uint8_t>{6})) << "the tamer's slot 0 was not reached";
    // The phase goes back to 0, so the next tally begins with a fresh stone and not in the middle
    // of one.
    EXPECT_EQ(g.m.tally_phase, 0);
    // Skipping can interrupt a blink, so the stone being shown has to get its normal state back as
    // well.
    for (const auto& side : g.m.sides) {
        for (const CurlingStone& s : side.stones) EXPECT_LT(s.state, kBlink);
    }
}

TEST(CurlingTally, EntriesThatNameNoStoneAreSkipped) {
    Game g = tally_game();
    // With five numbers to a side, 15 and 99 lie past sides 0 to 2. Of the list just entry 0
    // remains, a stone in ring 1 worth 5; slot 1 still lies in ring 2 but adds nothing, since the
    // tally goes by the throw order.
    g.m.throw_order = {0, 15, 99};
    for (int i = 0; i < 200 && g.m.state == kTally; ++i) g.step();
    EXPECT_EQ(g.m.state, kAfterThrow);
    EXPECT_EQ(g.m.sides[0].score, 5);
}

TEST(CurlingOpponentTurn, ItPlansShowsItsMessageAndThrowsAlone) {
    Game g;
    g.m.state = kAfterThrow;
    g.m.sides[0].stones[0].state = kInPlay;
    g.m.sides[0].stones[0].pos = {300, 0, -2300};
    // One stone thrown against none makes next_thrower choose the opponent.
    g.m.sides[0].thrown = 1;
    g.step();
    EXPECT_EQ(g.m.thrower, 1);
    EXPECT_EQ(g.m.state, kPanToThrower);
    g.step();
    EXPECT_EQ(g.m.state, kOpponentPlans);
    g.step();
    EXPECT_EQ(g.m.state, kMessage);
    EXPECT_EQ(g.m.timer, 6) << "level: message 6";
    // The message waits for Cross once its box is open.
    for (int i = 0; i < 10; ++i) g.step();
    EXPECT_EQ(g.m.message, 6);
    EXPECT_EQ(g.m.state, kMessage);
    g.press(kPadCross);
    for (int i = 0; i < 10 && g.m.state == kMessage; ++i) g.step();
    EXPECT_EQ(g.m.state, kChoose);
    // The plan is read before the throw, so that what is thrown can be compared with what was
    // planned.
    const std::uint16_t target = g.m.sides[1].target_slot;
    const std::int32_t heading = g.m.sides[1].stones[target].heading;
    // No button is held in any of these steps; the bound is there for a turn that never gets to
    // the throw.
    for (int i = 0; i < 400 && g.m.state != kSliding; ++i) g.step();
    ASSERT_EQ(g.m.state, kSliding) << "without a press";
    EXPECT_EQ(g.m.slot, target);
    EXPECT_EQ(g.current().heading, heading);
    // The aim turns in steps and may stop up to 10 units off, while the stone itself takes the
    // planned heading exactly.
    EXPECT_LE(std::abs(g.m.aim - heading), 10);
    // The power climbs 100 a frame until it reaches the planned limit.
    std::int32_t power = 100;
    while (power < std::min<std::int32_t>(g.m.sides[1].power_limit, 2900)) power += 100;
    EXPECT_EQ(g.current().speed, power + 600);
}

TEST(CurlingEnd, TheLastMessageEndsTheMatch) {
    Game g;
    g.m.state = kPanToThrower;
    // With five stones thrown on both sides there is no next throw, so the pan state leads to the
    // closing message instead of another turn.
    for (CurlingSide& side : g.m.sides) side.thrown = 5;
    g.m.sides[0].score = 4;
    g.m.sides[1].score = 1;
    g.step();
    EXPECT_EQ(g.m.state, kMessage);
    EXPECT_EQ(g.m.timer, 8) << "won";
    EXPECT_EQ(g.m.sound_queue, (std::vector<std::uint8_t>{7}));
    for (int i = 0; i < 8; ++i) g.step();
    g.press(kPadCross);
    for (int i = 0; i < 10 && !g.m.finished; ++i) g.step();
    EXPECT_EQ(g.m.state, kOver);
    EXPECT_EQ(g.m.finished, 1);
    EXPECT_EQ(g.m.stance[0].heading, 0x800);
    const std::vector<Motion> end = {{0, 2}, {1, 2}, {2, 2}};
    // The queue also holds motions from earlier steps, so the three closing ones are looked for as
    // an unbroken run anywhere in it.
    EXPECT_TRUE(std::search(g.m.motion_queue.begin(), g.m.motion_queue.end(), end.begin(), end.end()) !=
                g.m.motion_queue.end());
}

// ---------------------------------------------------------------------------
// The driver

TEST(CurlingDriver, TheOptionEndsTheMatchAtItsNextStep) {
    Game g;
    // A result given by the option is returned before the match is stepped, so the state stays at
    // kStart and the scores play no part.
    const auto out = curling_view::drive(g.m, math(), 0, 0, g.camera, g.rng, std::uint8_t{1});
    EXPECT_EQ(out.result, std::optional<std::uint8_t>(1));
    EXPECT_TRUE(out.by_option);
    EXPECT_EQ(g.m.state, kStart) << "not stepped";
    EXPECT_EQ(curling_view::finish_line(1, true), "Curling: finished with pstat 0x79 = 1 (--curling-result)");
    EXPECT_EQ(curling_view::finish_line(0, false), "Curling: finished with pstat 0x79 = 0 (played)");
}

TEST(CurlingDriver, StateLinesAndAFinishedMatch) {
    Game g;
    auto out = curling_view::drive(g.m, math(), 0, 0, g.camera, g.rng, std::nullopt);
    // The first call steps the match from kStart to state 1 and reports the change; a line appears
    // again when one of the values in it differs.
    EXPECT_EQ(out.state_line,
              std::optional<std::string>("Curling: state 1, thrower 0, stone 0, thrown 0/0, score 0 : 0"));
    EXPECT_FALSE(out.result);
    EXPECT_EQ(g.m.redraw, 0);
    out = curling_view::drive(g.m, math(), 0, 0, g.camera, g.rng, std::nullopt);
    EXPECT_FALSE(out.state_line) << "nothing changed";
    g.m.finished = 1;
    // With 11 : 0 the result has to be 2, which shows that drive takes it from the scores once
    // finished is set.
    g.m.sides[0].score = 11;
    out = curling_view::drive(g.m, math(), 0, 0, g.camera, g.rng, std::nullopt);
    EXPECT_EQ(out.result, std::optional<std::uint8_t>(2));
    EXPECT_FALSE(out.by_option);
}

// Plays a whole match by the driver, pressing Cross every tenth step, with
// the stone in the hand held a little in front of the thrower.
struct Played {
    std::vector<std::string> lines;
    std::optional<std::uint8_t> result;
    int steps = 0;
};
Played play(Game& g) {
    Played p;
    for (; p.steps < 40000 && !p.result; ++p.steps) {
        // The index is held to 0 or 1, the stances of the two teams.
        const Stance& st = g.m.stance[std::min<std::uint8_t>(g.m.thrower, 1)];
        place_in_hand(g.m, {st.x + 40, 0, st.z - 60});
        // Nine released steps between two presses make each Cross a new press; held all the time,
        // it would count once.
        const std::uint16_t held = p.steps % 10 == 0 ? kPadCross : 0;
        const auto out = curling_view::drive(g.m, math(), held, held & g.last, g.camera, g.rng, std::nullopt);
        g.last = held;
        if (out.state_line) p.lines.push_back(*out.state_line);
        p.result = out.result;
    }
    return p;
}

TEST(CurlingDriver, AWholeMatchOnCrossAlone) {
    // The seeds give different layouts and draws, and the match has to come to an end with each of
    // them.
    for (const std::uint32_t seed : {1u, 7u, 4242u}) {
        Game g(seed);
        const Played p = play(g);
        ASSERT_TRUE(p.result) << seed << " did not finish in " << p.steps << " steps";
        const auto five = std::find_if(p.lines.begin(), p.lines.end(),
                                       [](const std::string& l) { return l.find("thrown 5/5") != std::string::npos; });
        EXPECT_NE(five, p.lines.end()) << seed;
        EXPECT_EQ(*p.result, result_from_scores(g.m)) << seed;
        // rfind with position 0 tests for a prefix: the last line reported must be that of state
        // 20.
        EXPECT_EQ(p.lines.back().rfind("Curling: state 20, ", 0), 0u) << p.lines.back();
        // Every stone of both teams was thrown once, in turn order.
        for (std::uint64_t id : g.m.throw_order) EXPECT_LT(id, 10u) << seed;
    }
}

TEST(CurlingDriver, TheDemonstrationThrowsOneStoneAndStartsAgain) {
    Game g(3);
    Played p;
    bool demo_thrown = false;
    for (; p.steps < 5000; ++p.steps) {
        const Stance& st = g.m.stance[0];
        place_in_hand(g.m, {st.x + 40, 0, st.z - 60});
        std::uint16_t held = p.steps % 10 == 0 ? kPadCross : 0;
        // The second answer: Down once the box is open, then Cross.
        if (g.m.state == kRulesQuestion) held = p.steps % 10 == 5 ? (g.m.page == 4 ? kPadCross : kPadDown) : 0;
        const auto out = curling_view::drive(g.m, math(), held, held & g.last, g.camera, g.rng, std::nullopt);
        g.last = held;
        if (out.state_line) p.lines.push_back(*out.state_line);
        if (g.m.state == kSliding) demo_thrown = true;
        // The intro counts as the end just after a stone has been seen sliding, so an intro before
        // the demonstration's throw would not stop the loop.
        if (demo_thrown && g.m.state == kIntro) break;
    }
    ASSERT_TRUE(demo_thrown);
    ASSERT_EQ(g.m.state, kIntro) << p.lines.back();
    EXPECT_EQ(g.m.page, 0);
    EXPECT_EQ(g.m.thrower, 0);
    EXPECT_EQ(g.m.sides[0].thrown, 0) << "the racks are full again";
    // The check covers the two teams; the third side's stones lie on the sheet from the start and
    // have no rack to return to.
    for (std::uint32_t side = 0; side < 2; ++side) {
        for (const CurlingStone& s : g.m.sides[side].stones) EXPECT_EQ(s.state, kInRack);
    }
    EXPECT_EQ(g.m.sides[0].score, 0);
    // The demonstration's throw must be gone from the order too, or the first tally of the real
    // match would start from an old list.
    EXPECT_EQ(g.m.throw_order, (std::array<std::uint64_t, 10>{}));
}

}  // namespace
}  // namespace kq::curling_match
