// Cups run on the field's scene with a stand-in for the battle: each fight
// handed over is ended at once with the next of a scripted list of
// results. The rounds a cup records by its results, a set-up that fails,
// a cup that is not in the script, and the waiting script released once,
// at the end.

#include "game/tournament_view/tournament_run.hpp"

#include <gtest/gtest.h>

#include "formats/script/overworld.hpp"
#include "formats/script/vm.hpp"
#include "formats/tournament/rounds.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/scene_host.hpp"
#include "support/cup_builder.hpp"

namespace kq::tournament_view {
namespace {

// Each search starts one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The field with the partner and slot 7's actor, a script waiting on
// routine 6 whose section 10 lists cups 0..5 of `entrant` kinds, and the
// results the stand-in battle gives, in order.
struct Cup : test::BattleGround {
    scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
    Tournament tournament;
    std::vector<std::uint8_t> results;
    std::size_t fights = 0;
    std::string out;
    // How many scripts the constructor appended to `data`, so that the destructor takes off
    // exactly those.
    std::size_t added_scripts = 0;
    // What each fight handed over held: its fighters' keys, its countdown
    // and whether its arena match record was a fresh one.
    struct HandedOver {
        std::vector<std::uint8_t> keys;
        std::int32_t countdown;
        bool fresh_match;
    };
    // One entry for each fight, in order, as is the list of the partner's visibility below.
    std::vector<HandedOver> handed;
    std::vector<bool> partner_shown_in_fights;
    engine::Entity partner;

    // An actor's visibility, none without one.
    std::optional<engine::Visibility> visibility(engine::Entity e) const {
        // A missing component gives an empty optional, which compares unequal to every visibility
        // a test expects.
        const auto* v = world.get<engine::Visibility>(e);
        return v ? std::optional(*v) : std::nullopt;
    }

    // Sets up the moment in which a script has asked for a cup and waits for it. Nothing has run
    // yet: the first frame() starts the cup.
    Cup(std::uint8_t cup, std::uint8_t entrant, std::vector<std::uint8_t> scripted) : results(std::move(scripted)) {
        scene.map_field = field;
        // Kept because the tests follow the partner's visibility through the whole cup.
        partner = spawn(1, {0, 0, 0}, 0, data.partner_type);
        spawn(9, {800, 0, 0}, 0, data.partner_type);
        test::ScriptBuilder b;
        // Six cups, numbers 0 to 5, each with three entrants of the same kind, so the opponent's
        // kind is known whichever entrant is drawn.
        std::vector<test::CupSpec> cups(6, test::CupSpec{100, {}, {}, {}, bytes::Bytes{entrant, entrant, entrant}});
        test::cup_section(b, cups);
        // With no scripts at all, a blank one goes in first, so the cup's script never has index
        // 0. Both are counted for the destructor.
        if (data.dg_scripts.empty()) {
            data.dg_scripts.emplace_back();
            ++added_scripts;
        }
        data.dg_scripts.push_back(b.build());
        ++added_scripts;
        save::State& state = scene.script_machine.state;
        // The run takes the cup's number from this variable and leaves the number of rounds won in
        // variable 255.
        state.pstats[3] = cup;
        state.game.partner.kind = static_cast<std::uint8_t>(data.partner_type);
        state.game.partner.max_hp = state.game.partner.hp = 500;
        state.game.partner.brains = 200;
        // Sets trigger 200 + entrant in a bit field of 8 to a byte. For entrant 5 that is trigger
        // 205: byte 25, bit 5.
        state.triggers[(200 + entrant) / 8] |= static_cast<std::uint8_t>(1u << ((200 + entrant) % 8));
        // The script just appended is the last one, so its index is the size less one. This must
        // come after the push.
        scene.script_machine.script = static_cast<std::uint16_t>(data.dg_scripts.size() - 1);
        // The machine stands waiting on the cup's routine; released() turns true only when the run
        // sets it going again.
        scene.script_machine.wait = vm::WaitState::HostRoutine;
        scene.script_machine.wait_arg = kCupRoutine;
        map.tournament_start = 1;
    }
    // Puts `data` back as it was, since the appended scripts and a cached arena would otherwise
    // outlive this cup.
    ~Cup() {
        data.dg_scripts.resize(data.dg_scripts.size() - added_scripts);
        data.arena_cache.reset();
    }

    // One frame of the run, then the stand-in battle.
    void frame() {
        scene_view::ActorQuery query = actors();
        // The run reports by printing, so the step's output is caught and added to `out`, where
        // the tests count lines. Capture ends before the assertion, so a failing step still leaves
        // its text.
        testing::internal::CaptureStdout();
        const Status s = tournament_step(scene, map, data, query, tournament);
        out += testing::internal::GetCapturedStdout();
        // A failed assertion leaves only this frame(), not the test, and run() would go on with
        // the next frame.
        ASSERT_TRUE(s) << s.error().message;
        apply_visibility(world, tournament);
        // The visibility changes are applied here, before the partner's visibility is read for the
        // fight below.
        world.apply_commands();
        play_animations();
        if (scene.battle) {
            const scene_view::SceneBattle& b = *scene.battle;
            // Copied now, because `b` refers into the battle that is reset a few lines on.
            handed.push_back({b.fighter_list, b.start_countdown, b.versus == scene_view::Versus{}});
            partner_shown_in_fights.push_back(visibility(partner) != engine::Visibility::Hidden);
            scene.battle.reset();
            // Past the end of the list the partner loses, so a cup that plays more matches than
            // scripted still comes to an end, and the count of fights shows it.
            scene.match_outcome = fights < results.size() ? results[fights] : rounds::kLost;
            ++fights;
        }
    }
    // Frames until the run ends (at most `limit`).
    void run(std::size_t limit = 5000) {
        // The first frame is outside the loop because there is no run until it has started one.
        // With the default limit at most 5001 frames are played.
        frame();
        for (std::size_t i = 0; i < limit && tournament.run; ++i) frame();
    }
    bool released() const { return scene.script_machine.wait == vm::WaitState::Running; }
};

TEST(TournamentRun, TheRoundsACupRecordsByItsResults) {
    using rounds::kDraw;
    using rounds::kLost;
    using rounds::kWon;
    // `won` is the number of rounds the cup must record, which need not be the number of fights:
    // won, won, lost is 3 fights and 2 rounds.
    struct Case {
        const char* name;
        std::uint8_t cup;
        std::vector<std::uint8_t> results;
        std::uint8_t won;
    };
    const std::vector<Case> cases = {
        {"lost first", 0, {kLost}, 0},
        {"won, lost", 0, {kWon, kLost}, 1},
        {"won, won, lost", 0, {kWon, kWon, kLost}, 2},
        {"three wins", 0, {kWon, kWon, kWon}, 3},
        {"cup 5 in two wins", 5, {kWon, kWon}, 2},
        {"a draw ends it", 0, {kWon, kDraw}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cup t(c.cup, static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type), c.results);
        // This one frame starts the cup, which allows a look at the state while it is on.
        t.frame();
        ASSERT_TRUE(t.tournament.run);
        EXPECT_EQ(count_of(t.out, fmt::format("Tournament: cup {} (list ", c.cup)), 1u) << t.out;
        EXPECT_FALSE(t.released()) << "the script waits while the cup runs";
        t.run();
        ASSERT_FALSE(t.tournament.run) << t.out;
        // Equal counts mean that the cup stopped at its last scripted result and did not fall back
        // on the default loss.
        EXPECT_EQ(t.fights, c.results.size());
        // Matches and rounds are numbered from 1 in the output, and each line must be there
        // exactly once.
        for (std::size_t m = 1; m <= c.results.size(); ++m) {
            EXPECT_EQ(count_of(t.out, fmt::format("Tournament: match {} begins\n", m)), 1u) << t.out;
            EXPECT_EQ(count_of(t.out, fmt::format("Tournament: round {} against type ", m)), 1u);
        }
        EXPECT_EQ(count_of(t.out, "Tournament: match "), c.results.size()) << "no further match";
        EXPECT_EQ(count_of(t.out, fmt::format("Tournament: over, {} rounds won\n", c.won)), 1u) << t.out;
        // The script reads its cup's outcome here, so it must be set by the time the script is
        // released.
        EXPECT_EQ(t.scene.script_machine.state.pstats[255], c.won);
        EXPECT_TRUE(t.released());
        EXPECT_EQ(t.scene.match_outcome, scene_view::kNoMatchResult) << "the result was taken";
    }
}

TEST(TournamentRun, ARoundThatCannotBeSetUpEndsTheCupWithNoRoundsWon) {
    // The cup itself is found, so the run starts and fails only when it sets up the opponent.
    // frame() still sees a good status: the error is printed and the script goes on with 0 rounds
    // won.
    Cup t(0, 250, {});  // a kind past the kind table
    t.run();
    ASSERT_FALSE(t.tournament.run);
    EXPECT_EQ(count_of(t.out, "kq-game: tournament: no type 250\n"), 1u) << t.out;
    EXPECT_EQ(count_of(t.out, "Tournament: over, 0 rounds won\n"), 1u);
    EXPECT_EQ(t.fights, 0u);
    EXPECT_TRUE(t.released());
}

TEST(TournamentRun, ACupThatIsNotInTheScriptIsLostAtOnce) {
    // The script lists cups 0 to 5 only.
    Cup t(9, static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type), {});
    t.frame();
    EXPECT_FALSE(t.tournament.run);
    // The whole output is compared, so nothing else may be printed, not even the line for the end
    // of a cup.
    EXPECT_EQ(t.out, fmt::format("Tournament: cup 9 is not in script {}\n", t.scene.script_machine.script));
    EXPECT_EQ(t.scene.script_machine.state.pstats[255], 0);
    EXPECT_TRUE(t.released());
}

TEST(TournamentRun, TheFightersFaceEachOtherWhenTheirMatchBegins) {
    Cup t(0, static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type), {rounds::kLost});
    // Stops at the first match; the limit of 400 frames keeps a run that never gets there from
    // hanging the test.
    for (int i = 0; i < 400 && count_of(t.out, "begins") == 0; ++i) t.frame();
    ASSERT_EQ(count_of(t.out, "Tournament: match 1 begins\n"), 1u) << t.out;
    ASSERT_EQ(t.handed.size(), 1u);
    // Key 1 is the partner and key 9 the actor in slot 7, in that order.
    EXPECT_EQ(t.handed[0].keys, (std::vector<std::uint8_t>{1, 9}));
    EXPECT_EQ(t.handed[0].countdown, scene_view::kStartCountdown);
    EXPECT_TRUE(t.handed[0].fresh_match);
    scene_view::ActorQuery query = t.actors();
    const auto partner = scene_view::find_actor(query, kPartnerKey);
    const auto opponent = scene_view::find_actor(query, kOpponentKey);
    ASSERT_TRUE(partner && opponent);
    // Both walked in to within 50 of 500 off the centre, facing each other.
    const anim::AnimPlayer& p = scene_view::actor_puppet(std::as_const(*partner)).model.player;
    const anim::AnimPlayer& o = scene_view::actor_puppet(std::as_const(*opponent)).model.player;
    EXPECT_NEAR(scene_view::root_position(p)[0], 500, 50);
    EXPECT_NEAR(scene_view::root_position(o)[0], -500, 50);
    // The headings 1024 and 3072 lie 2048 apart, half a turn, which is what facing each other
    // means here.
    EXPECT_EQ(overworld::heading_of(p), 1024);
    EXPECT_EQ(overworld::heading_of(o), 3072);
    EXPECT_EQ(count_of(t.out,
                       "Tournament: the partner's intro over\nTournament: the opponent's intro over\n"
                       "Tournament: match 1 begins\n"),
              1u)
        << t.out;
}

TEST(TournamentRun, TheArenaHidesTheOtherActorsUntilTheFieldIsBack) {
    Cup t(0, static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type), {rounds::kWon, rounds::kLost});
    // Two actors that take no part in the cup, with keys 0 and 4.
    const engine::Entity tamer = t.spawn(0, {-900, 0, 0});
    const engine::Entity bystander = t.spawn(4, {900, 0, 900});
    scene_view::ActorQuery query = t.actors();
    const engine::Entity opponent = std::get<0>(*scene_view::find_actor(query, kOpponentKey));
    // Shown of its own: any rule of the others' would change it.
    t.world.commands().insert(opponent, engine::Visibility::Visible);
    t.world.apply_commands();
    // The arena in the cache: nothing is read from the disc.
    arena::ArenaCache cache;
    // The cache already names arena 0, the one the cup is played in.
    cache.arena = 0;
    cache.atr.assign(10000, 1);
    t.data.arena_cache = std::move(cache);

    t.frame();
    ASSERT_TRUE(t.tournament.run && t.tournament.run->arena) << t.out;
    EXPECT_EQ(t.visibility(t.partner), engine::Visibility::Hidden) << "under the cup's title";
    EXPECT_EQ(t.visibility(tamer), engine::Visibility::Hidden);
    EXPECT_EQ(t.visibility(bystander), engine::Visibility::Hidden);
    EXPECT_EQ(t.visibility(opponent), engine::Visibility::Visible) << "the opponent is left alone";
    // The keys the arena hid for itself: neither the partner, key 1, nor the opponent, key 9, is
    // among them.
    EXPECT_EQ(t.tournament.run->arena->hidden, (std::vector<std::uint64_t>{0, 4}));
    // Still hidden on the bracket screen, shown in each fight.
    bool hidden_on_the_board = false;
    // Plays up to the first fight. The flag is written again in each frame of the bracket screen,
    // so it ends with the state of the last such frame, and stays false if the screen never came.
    while (t.tournament.run && t.fights == 0) {
        t.frame();
        if (t.tournament.run && t.tournament.run->bracket_running != 0)
            hidden_on_the_board = t.visibility(t.partner) == engine::Visibility::Hidden;
    }
    EXPECT_TRUE(hidden_on_the_board);
    t.run();
    ASSERT_FALSE(t.tournament.run) << t.out;
    // One entry for each of the two fights, so the partner is brought back for the second as well.
    EXPECT_EQ(t.partner_shown_in_fights, (std::vector<bool>{true, true}));
    // The hidden actors return to Inherited, not to Visible. The opponent still has the Visible
    // this test gave it, which shows that the run did not write to it.
    EXPECT_EQ(t.visibility(tamer), engine::Visibility::Inherited);
    EXPECT_EQ(t.visibility(bystander), engine::Visibility::Inherited);
    EXPECT_EQ(t.visibility(t.partner), engine::Visibility::Inherited);
    EXPECT_EQ(t.visibility(opponent), engine::Visibility::Visible);
}

}  // namespace
}  // namespace kq::tournament_view
