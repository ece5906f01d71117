// An arena match through the battle frame on actors in a headless world,
// with a hand-made `versus` record: knock-outs and the match-over
// countdowns by outcome, the time-up decision, a match whose outcome is
// known beforehand under its banner, the match clock, a match without its
// second fighter; and when a fighter counts as down.

#include "game/scene_view/arena_match.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_frame.hpp"
#include "support/battle_builder.hpp"
#include "support/efe_builder.hpp"

namespace kq::scene_view {
namespace {

using battle::kFallen;

// The search resumes one character after the last match, so overlapping matches count too.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The partner (key 1) and its opponent (key 9) in the ring, a fight of the
// two with an effect engine and a fresh `versus` record.
struct Match : test::BattleGround {
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    std::array<engine::Entity, 2> actor{};
    puppet::AnimatePuppets animate;
    std::string out;
    std::size_t frames_run = 0;

    // Both actors are spawned whatever the count is. With fighters = 1 the fighter list is cut to
    // key 1 and the lists kept per enemy are empty, while the second actor still stands in the
    // ring.
    explicit Match(std::uint8_t active = 0, std::size_t fighters = 2) {
        scene.map_field = field;
        actor[0] = spawn(1, {-500, 0, 0});
        actor[1] = spawn(9, {500, 0, 0});
        SceneBattle b;
        b.running = true;
        b.battle = test::test_battle(fighters - 1);
        b.fighter_list = {1, 9};
        b.fighter_list.resize(fighters);
        b.enemy_show_count.assign(fighters - 1, 255);
        b.enemy_show_flag.assign(fighters - 1, 0);
        b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        b.setup_records.assign(fighters, SetupRecord{});
        // The partner's values from before the fight: maximum HP 500, maximum MP 50, offense 300
        // lead the list. The close of the match puts them back and takes its healing from the two
        // maxima.
        b.battle_stats_start = {500, 50, 300, 200, 100, 50};
        Versus v;
        v.active = active;
        b.versus = v;
        scene.battle = std::move(b);
        game().partner.max_hp = 450;  // lowered for the fight: both come back
        game().partner.offense = 240;
    }

    // These accessors dereference optionals, so they hold until the battle is closed; after
    // run_to_close only game() may be used.
    SceneBattle& battle() { return *scene.battle; }
    battle::Battle& fight() { return *scene.battle->battle; }
    Versus& versus() { return *scene.battle->versus; }
    game_state::GameState& game() { return scene.script_machine.state.game; }

    // Fighter i lies where its fall has played out.
    void knock_out(std::size_t i) {
        fight().fighters[i].hp = 0;
        fight().fighters[i].flags |= kFallen;
        ASSERT_TRUE(anim::start_animation(player(actor[i]), kFallAnimation));
        // A fighter counts as down when its fall animation has ended, not by its HP alone. Setting
        // the state directly skips the frames the fall would take.
        player(actor[i]).state = anim::kStateEnded;
    }

    Status frame() {
        ActorQuery query = actors();
        // Only battle_frame runs under the capture. Its lines are appended to out, which grows
        // over the frames until a test clears it.
        testing::internal::CaptureStdout();
        Status s = battle_frame(scene, data, map, query);
        out += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(animate(world));
        ++frames_run;
        return s;
    }
    // Frames until the battle is closed (at most `limit`): how many ran.
    std::size_t run_to_close(std::size_t limit = 1000) {
        // Counts from the present frame number, so frames a test ran before the call are left out
        // of the result.
        const std::size_t start = frames_run;
        while (scene.battle && frames_run - start < limit) EXPECT_TRUE(frame());
        return frames_run - start;
    }
};

// Partner down is Lost, opponent down is Won, both down is a Draw. The first frame finds the
// outcome, drops the effect engine and shuts the command window; the frames after it run the
// countdown, whose length depends on the outcome, and then close the battle.
TEST(ArenaMatch, AKnockOutEndsTheMatchAndTheWinnerCheersThroughItsCountdown) {
    struct Case {
        const char* name;
        std::vector<std::size_t> down;
        std::int16_t partner_hp;
        std::uint8_t active;
        MatchOutcome outcome;
        std::optional<std::size_t> cheering;
        std::size_t over_frames;  // from the end to the close
        std::uint8_t slide_phase, slide_kind, slide_winner;
        const char* over_line;
    };
    const std::vector<Case> cases = {
        {"partner falls",
         {0},
         0,
         0,
         MatchOutcome::Lost,
         1,
         140,
         arena::kFlyIn,
         0,
         1,
         "Tournament: match over (Lost) after 0 loop frames; HP 100 MP 10\n"},
        {"opponent falls",
         {1},
         10,
         0,
         MatchOutcome::Won,
         0,
         120,
         arena::kFlyIn,
         0,
         0,
         "Tournament: match over (Won) after 0 loop frames; HP 110 MP 10\n"},
        {"opponent falls in Battle Mode",
         {1},
         10,
         1,
         MatchOutcome::Won,
         0,
         120,
         arena::kFlyIn,
         1,
         0,
         "Tournament: match over (Won) after 0 loop frames; HP 110 MP 10\n"},
        {"both fall",
         {0, 1},
         0,
         0,
         MatchOutcome::Draw,
         std::nullopt,
         100,
         arena::kNotShown,
         0,
         0,
         "Tournament: match over (Draw) after 0 loop frames; HP 100 MP 10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m(c.active);
        for (std::size_t i : c.down) m.knock_out(i);
        // Zero keeps the HP as it is, which is 0 after a knock-out. With 10 left the closing line
        // says HP 110, from 10 + 500 / 5; MP goes from 0 to 50 / 5 = 10.
        if (c.partner_hp != 0) m.fight().fighters[0].hp = c.partner_hp;
        m.fight().fighters[0].mp = 0;
        m.battle().command_window.open = 1;
        ASSERT_TRUE(m.frame());
        EXPECT_EQ(m.out,
                  fmt::format("Tournament: match ends at loop frame 0, count 60: {}\n", match_outcome_name(c.outcome)));
        EXPECT_EQ(m.versus().winner, static_cast<std::uint8_t>(c.outcome));
        EXPECT_FALSE(m.battle().effects) << "the engine is dropped";
        EXPECT_EQ(m.battle().command_window.open, 0);
        EXPECT_EQ(m.fight().frame, 0u) << "no tick in the frame the match ends";
        EXPECT_EQ(m.scene.arena_slide.phase, c.slide_phase);
        if (c.slide_phase != arena::kNotShown) {
            EXPECT_EQ(m.scene.arena_slide.kind, c.slide_kind);
            EXPECT_EQ(m.scene.arena_slide.winner, c.slide_winner);
        }
        // After a draw nobody cheers and the slide stays away; the draw banner is raised instead.
        if (c.cheering) {
            EXPECT_EQ(m.player(m.actor[*c.cheering]).animation, kCheerAnimation);
        }
        EXPECT_EQ(m.scene.draw_banner.active, c.outcome == MatchOutcome::Draw ? 1 : 0);

        m.out.clear();
        // The frame that ended the match has already run, so over_frames counts from the one after
        // it.
        const std::size_t frames = m.run_to_close();
        EXPECT_EQ(frames, c.over_frames);
        EXPECT_EQ(m.out, c.over_line);
        EXPECT_EQ(m.scene.match_outcome, static_cast<std::uint8_t>(c.outcome));
        // The lowered 450 and 240 are replaced by the starting values.
        EXPECT_EQ(m.game().partner.max_hp, 500);
        EXPECT_EQ(m.game().partner.offense, 300);
    }
}

// The cap is the restored maximum of 500, not the 450 the partner had during the fight. MP becomes
// 3 + 50 / 5 = 13. The other starting values are 1, so a fifth taken from the wrong entry would
// show.
TEST(ArenaMatch, ThePartnerGetsAFifthOfItsMaximaBackCappedAtThem) {
    Match m;
    m.knock_out(1);
    m.fight().fighters[0].hp = 490;
    m.fight().fighters[0].mp = 3;
    m.battle().battle_stats_start = {500, 50, 1, 1, 1, 1};
    m.run_to_close();
    EXPECT_EQ(m.game().partner.hp, 500) << "490 + 100 capped at the maximum";
    EXPECT_EQ(m.game().partner.mp, 13);
}

TEST(ArenaMatch, TimeUpDownsTheFighterThatTookMoreDamageAndNamesTheDamage) {
    Match m;
    m.versus().time_counter = 0;
    m.versus().starting_hps_taken = 1;
    // Two 16-bit halves, one per fighter, both 100 here. The damage is what is missing from them:
    // 100 - 80 = 20 and 100 - 60 = 40, so the opponent loses.
    m.versus().starting_hps = 100u << 16 | 100u;
    m.fight().fighters[0].hp = 80;
    m.fight().fighters[1].hp = 60;
    m.fight().frame = 500;
    ASSERT_TRUE(m.frame());
    EXPECT_EQ(m.out, "Tournament: time up at loop frame 500: Won, damage (20, 40)\n");
    EXPECT_EQ(m.fight().frame, 500u) << "no tick";
    // Time up does not name a winner yet. It marks the loser as fallen and starts its fall, and
    // the usual judgement of a fighter that is down ends the match later.
    EXPECT_NE(m.fight().fighters[1].flags & kFallen, 0u);
    EXPECT_EQ(m.fight().fighters[0].flags & kFallen, 0u);
    EXPECT_EQ(m.player(m.actor[1]).animation, kFallAnimation);
    EXPECT_EQ(m.player(m.actor[0]).animation, battle::kPoseIdle);
    EXPECT_EQ(m.versus().winner, kUndecided);

    // The match ends once the fall has played, with the damage.
    m.out.clear();
    // The bound keeps a fall that never ends from hanging the test.
    for (int i = 0; i < 300 && m.versus().winner == kUndecided; ++i) ASSERT_TRUE(m.frame());
    EXPECT_EQ(m.out, "Tournament: match ends at loop frame 500, count 0: Won, damage (20, 40)\n");
    EXPECT_EQ(m.player(m.actor[0]).animation, kCheerAnimation);
    EXPECT_EQ(m.fight().frame, 500u) << "the fight stood still from time up to the end";
}

// Equal damage puts nobody on the ground, so there is no fall to wait for and the next frame
// already decides. The counter is still 0 then, yet the time-up line must not be repeated.
TEST(ArenaMatch, ADrawAtTimeUpEndsOnTheNextFrame) {
    Match m;
    m.versus().time_counter = 0;
    ASSERT_TRUE(m.frame());
    EXPECT_EQ(m.out, "Tournament: time up at loop frame 0: Draw, damage (0, 0)\n");
    ASSERT_TRUE(m.frame());
    EXPECT_EQ(count_of(m.out, "Tournament: time up"), 1u) << "said once";
    EXPECT_EQ(count_of(m.out, "Tournament: match ends at loop frame 0, count 0: Draw, damage (0, 0)\n"), 1u) << m.out;
    // The countdown is still at its full value in the frame that ends the match.
    EXPECT_EQ(m.versus().countdown, kDrawCountdown);
}

// The opponent is down and the time is 0, so either rule could end the match; the 5 points still
// pending hold back both, and the battle ticks on from frame 0 to 1.
TEST(ArenaMatch, PendingDamageHoldsTheJudgementWhileTheClockRuns) {
    Match m;
    m.knock_out(1);
    m.fight().fighters[1].pending_damage = 5;  // still to be taken
    m.fight().fighters[0].pending_damage = 0;
    m.versus().time_counter = 0;  // even at time 0
    ASSERT_TRUE(m.frame());
    EXPECT_EQ(m.versus().winner, kUndecided);
    EXPECT_EQ(count_of(m.out, "Tournament:"), 0u) << m.out;
    EXPECT_EQ(m.fight().frame, 1u) << "the fight goes on";
}

TEST(ArenaMatch, TheClockStepsEveryTwentyBattleFramesUnlessAFighterFalls) {
    Match m;  // time left and both standing: the judgement waits
    // The tick comes before the clock looks at the frame number: 18 becomes 19, which leaves the
    // time alone, and the next frame reaches 20 and takes one off.
    m.fight().frame = 18;
    ASSERT_TRUE(m.frame());  // frame 19
    EXPECT_EQ(m.versus().time_counter, kMatchTime);
    ASSERT_TRUE(m.frame());  // frame 20
    EXPECT_EQ(m.versus().time_counter, kMatchTime - 1);

    // The step itself, on a host of the two actors.
    ActorQuery query = m.actors();
    SceneBattleHost host({1, 9}, {test::kFighterType, test::kFighterType}, query, m.field, m.map, m.data, m.rng, m.pair,
                         m.state);
    m.versus().time_counter = 1;
    // 40 is a multiple of 20, so the running fall is the one thing that holds the clock here.
    m.fight().frame = 40;
    ASSERT_TRUE(anim::start_animation(m.player(m.actor[1]), kFallAnimation));
    count_match_time(m.battle(), host);
    EXPECT_EQ(m.versus().time_counter, 1) << "a fighter falls";
    m.player(m.actor[1]).state = anim::kStateEnded;
    m.fight().frame = 41;
    count_match_time(m.battle(), host);
    EXPECT_EQ(m.versus().time_counter, 1) << "not a multiple of 20";
    m.fight().frame = 60;
    count_match_time(m.battle(), host);
    EXPECT_EQ(m.versus().time_counter, 0);
    // 80 is due as well and nobody is falling; the counter stays at 0 instead of wrapping or going
    // negative.
    m.fight().frame = 80;
    count_match_time(m.battle(), host);
    EXPECT_EQ(m.versus().time_counter, 0) << "not below 0";
}

// With the outcome set in advance, the intro counter decides when the match ends. A win or loss
// shows its banner from 60 and ends at 121, a draw from 1 and at 61. Cross cuts this short once
// the banner has been up: at 60 it is ignored, at 61 it ends a win, and a draw accepts it at 1.
TEST(ArenaMatch, AKnownOutcomeIsShownUnderItsBannerUntilItEnds) {
    struct Case {
        const char* name;
        MatchOutcome known;
        std::optional<std::uint16_t> cross_at;  // the intro counter Cross is pressed on
        std::uint16_t banner_from;
        std::uint16_t ends_at;
    };
    const std::vector<Case> cases = {
        {"won, waited out", MatchOutcome::Won, std::nullopt, 60, 121},
        {"won, Cross too early", MatchOutcome::Won, 60, 60, 121},
        {"won, Cross after 60", MatchOutcome::Won, 61, 60, 61},
        {"lost, waited out", MatchOutcome::Lost, std::nullopt, 60, 121},
        {"draw, waited out", MatchOutcome::Draw, std::nullopt, 1, 61},
        {"draw, Cross at once", MatchOutcome::Draw, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m;
        m.versus().phase = static_cast<std::uint8_t>(c.known);
        std::uint16_t banner_at = 0;
        while (m.versus().winner == kUndecided && m.versus().intro_counter < 200) {
            // The frame raises the counter before it looks at the pad, so the button is set for
            // the value the counter is about to take, and for that frame alone.
            const std::uint16_t next = m.versus().intro_counter + 1;
            m.scene.pad_pressed = c.cross_at && *c.cross_at == next ? kCrossButton : 0;
            ASSERT_TRUE(m.frame());
            // The counter is at least 1 after a frame, so 0 can stand for a banner not yet seen.
            if (banner_at == 0 && m.versus().banner) banner_at = m.versus().intro_counter;
        }
        EXPECT_EQ(banner_at, c.banner_from);
        EXPECT_EQ(m.versus().intro_counter, c.ends_at);
        EXPECT_EQ(m.versus().winner, static_cast<std::uint8_t>(c.known));
        ASSERT_TRUE(m.versus().banner);
        EXPECT_EQ(m.versus().banner_started, 1);
        EXPECT_EQ(m.versus().banner->names[1], m.data.font.creature_names.at(test::kFighterType));
        EXPECT_EQ(m.scene.arena_slide.phase, c.known == MatchOutcome::Draw ? arena::kNotShown : arena::kFlyIn);
        // The banner slides out and goes while the match is over.
        for (int i = 0; i < 25 && m.scene.battle; ++i) ASSERT_TRUE(m.frame());
        // 25 frames are fewer than the shortest countdown, the 100 of a draw, so the battle must
        // still be open; versus() below depends on it.
        ASSERT_TRUE(m.scene.battle);
        EXPECT_FALSE(m.versus().banner);
    }
}

TEST(ArenaMatch, TheBannerNamesThePartnerByTheNameItWasGiven) {
    Match m;
    // The shared data set gets the name for this test only.
    struct Named {
        main::GameData& data;
        ~Named() { data.partner_name.reset(); }
    } named{m.data};
    m.data.partner_name = Bytes{0x81, 0x82};
    // A draw shows its banner in the first frame, so one frame is enough to read the names.
    m.versus().phase = static_cast<std::uint8_t>(MatchOutcome::Draw);
    ASSERT_TRUE(m.frame());
    ASSERT_TRUE(m.versus().banner);
    EXPECT_EQ(m.versus().banner->names[0], (Bytes{0x81, 0x82}));
}

// One listed fighter leaves nobody to judge against, so the match is a draw in its first frame,
// and the usual 100 frames of a draw follow before the close.
TEST(ArenaMatch, AMatchWithoutItsSecondFighterIsADrawAtOnce) {
    Match m(0, 1);
    ASSERT_TRUE(m.frame());
    EXPECT_EQ(m.out, "Tournament: a match of 1 fighters is a draw at loop frame 0\n");
    EXPECT_EQ(m.versus().winner, static_cast<std::uint8_t>(MatchOutcome::Draw));
    m.out.clear();
    EXPECT_EQ(m.run_to_close(), 100u);
    EXPECT_EQ(m.out, "Tournament: match over (Draw) after 0 loop frames; HP 200 MP 50\n");
}

TEST(ArenaMatch, AFighterIsDownOnlyOnceItsFallHasPlayed) {
    Match m;
    ActorQuery query = m.actors();
    SceneBattleHost host({1, 9}, {test::kFighterType, test::kFighterType}, query, m.field, m.map, m.data, m.rng, m.pair,
                         m.state);
    m.fight().fighters[1].hp = 7;
    m.fight().fighters[1].pending_damage = 3;
    // Evaluated anew at each call, so it follows the changes to the animation below.
    const auto state = [&] { return fighter_match_state(m.fight().fighters, host, 1); };
    // The result packs the HP in the low 16 bits, the pending damage from bit 16 and the down mark
    // in bit 32: 7 + 3 * 65536 = 196,615 while the fighter is not down.
    EXPECT_EQ(state(), 7u | 3u << 16);
    ASSERT_TRUE(anim::start_animation(m.player(m.actor[1]), kFallAnimation));
    EXPECT_EQ(state(), 7u | 3u << 16) << "still falling";
    // True while a fall is playing and false again once it has ended, the reverse of the down mark
    // in bit 32.
    EXPECT_TRUE(any_fighter_down(host));
    m.player(m.actor[1]).state = anim::kStateEnded;
    EXPECT_EQ(state(), 7u | 3u << 16 | std::uint64_t{1} << 32);
    EXPECT_FALSE(any_fighter_down(host));
    // An ended animation is not enough for the down mark; it has to be the fall.
    ASSERT_TRUE(anim::start_animation(m.player(m.actor[1]), battle::kPoseIdle));
    m.player(m.actor[1]).state = anim::kStateEnded;
    EXPECT_EQ(state() >> 32, 0u) << "another animation played out";
    EXPECT_EQ(fighter_match_state(m.fight().fighters, host, 2), 0u) << "past the list";
}

}  // namespace
}  // namespace kq::scene_view
